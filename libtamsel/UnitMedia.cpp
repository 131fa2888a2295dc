// Assets, watch paths and drives of a simulated unit.
#include "Unit.h"

#include <algorithm>

namespace Tamsel::Standin {

namespace fs = std::filesystem;

// Resolves a unit path against the drives through PathRules and gives the host file behind it, or
// nothing when no drive matches. When Canonical is asked for, it receives the path rebuilt from
// drive and parts. Callers store and compare that one spelling, so two spellings of a file never
// make two asset records.
std::optional<fs::path> Unit::HostFile(const std::string& UnitPath, std::string* Canonical) const {
    auto Where = PathRules.Resolve(Drives, UnitPath);
    if (!Where)
        return std::nullopt;
    const DriveInfo& D = Drives[Where->Drive];
    if (Canonical)
        *Canonical = PathRules.UnitPath(D, Where->Parts);
    return PathRules.HostPath(D, Where->Parts);
}

// Exact text match, so callers pass the canonical spelling from HostFile or ReadyAsset.
bool Unit::AssetExists(const std::string& Path) const {
    return std::any_of(Assets.begin(), Assets.end(), [&](const Asset& A) { return A.FullPath == Path; });
}

// Builds a READY record for an existing media file; gives nothing when the path does not resolve,
// is not a regular file, or is not a media name. CurrentSize equals TotalSize, so the record reads
// as fully present.
std::optional<Asset> Unit::ReadyAsset(const std::string& UnitPath) const {
    std::string Canonical;
    auto File = HostFile(UnitPath, &Canonical);
    std::error_code Ec;
    if (!File || !fs::is_regular_file(*File, Ec) || !MediaFiles::IsMedia(File->filename().string()))
        return std::nullopt;
    Asset A{};
    A.FullPath = Canonical;
    A.Checksum = MediaFiles::Checksum(*File);
    A.LastModified = MediaFiles::ModifiedSeconds(*File);
    A.TotalSize = static_cast<int64_t>(fs::file_size(*File, Ec));
    A.CurrentSize = A.TotalSize;
    A.Status = TAMSEL_ASSETSTATE_READY;
    return A;
}

StatusCode Unit::GetAssets(std::vector<Asset>& Out) const {
    Out = Assets;
    return TAMSEL_STATUS_OK;
}

// Pending copies are dropped first, so an entry of the new list that was ingesting stays exactly
// as given instead of being finished by StepIngest.
void Unit::ReplaceAssets(const std::vector<Asset>& List) {
    Ingests.clear();
    Assets = List;
    ForgetMedia();
    QueueState(TAMSEL_STATE_ASSETS);
}

// Answers from the kept metadata; a kept null entry, meaning no file at that path, gives FAILED.
StatusCode Unit::ReadAssetMetadata(const std::string& Path, AssetMetadata& Out) {
    const auto& M = LookupMetadata(Path);
    if (!M)
        return TAMSEL_STATUS_FAILED;
    Out = *M;
    return TAMSEL_STATUS_OK;
}

// The source must be a regular file and the destination a folder, both on the unit's drives.
// Folder receives the destination's canonical spelling, which the new asset path is built on. The
// destination is not checked against WatchPaths.
StatusCode Unit::InstallAsset(const std::string& Source, const std::string& WatchPath) {
    auto From = HostFile(Source);
    std::string Folder;
    auto To = HostFile(WatchPath, &Folder);
    std::error_code Ec;
    if (!From || !To || !fs::is_regular_file(*From, Ec) || !fs::is_directory(*To, Ec))
        return TAMSEL_STATUS_FAILED;
    const std::string Name = From->filename().string();
    // Adds a separator only when the folder does not already end in one, so "folder" and "folder"
    // plus separator give the same target.
    const std::string Target =
        Folder + (Folder.back() == PathRules.Separator() ? "" : std::string(1, PathRules.Separator())) + Name;
    // A second install to the same target while the first is still copying is refused.
    for (const Ingest& I : Ingests)
        if (I.AssetPath == Target)
            return TAMSEL_STATUS_FAILED; // already on its way
    Asset A{};
    A.FullPath = Target;
    A.TotalSize = static_cast<int64_t>(fs::file_size(*From, Ec));
    A.CurrentSize = 0;
    A.Status = TAMSEL_ASSETSTATE_INGESTING;
    // An existing record at the target (an older file, or an earlier failed ingest) is
    // overwritten, so the path stays listed once and restarts at zero bytes.
    auto Existing = std::find_if(Assets.begin(), Assets.end(), [&](const Asset& E) { return E.FullPath == Target; });
    if (Existing != Assets.end())
        *Existing = A;
    else
        Assets.push_back(A);
    // Each ingest started while IngestsToFail is above zero is marked to fail and uses up one of
    // them: after FailNextIngests(2), the next two installs fail and the third succeeds.
    Ingests.push_back(Ingest{Target, *From, *To / Name, IngestTicks, IngestsToFail > 0});
    if (IngestsToFail > 0)
        --IngestsToFail;
    ForgetMedia();
    QueueState(TAMSEL_STATE_ASSETS);
    return TAMSEL_STATUS_OK;
}

// Advances every pending copy by one tick; a copy completes on its IngestTicks-th call.
void Unit::StepIngest() {
    if (Ingests.empty())
        return;
    // A finished copy may be a file that presets show.
    const bool Finishing =
        std::any_of(Ingests.begin(), Ingests.end(), [](const Ingest& I) { return I.TicksLeft <= 1; });
    // AllStates is only worked out on a tick where some copy can finish, since progress alone
    // never changes a file that presets show.
    const std::vector<PresetState> Before = Finishing ? AllStates() : std::vector<PresetState>();
    for (auto It = Ingests.begin(); It != Ingests.end();) {
        auto A =
            std::find_if(Assets.begin(), Assets.end(), [&](const Asset& E) { return E.FullPath == It->AssetPath; });
        if (A == Assets.end()) { // deleted meanwhile
            It = Ingests.erase(It);
            continue;
        }
        --It->TicksLeft;
        // With IngestTicks = 5 the limit is 5 / 2 = 2. TicksLeft goes 4, 3, then 2, so a failing
        // copy stops on its third tick at TotalSize * 3 / 5, that is 60 percent.
        if (It->FailsPartWay && It->TicksLeft <= IngestTicks / 2) {
            // Stops with the part copied so far; nothing reaches the watch folder.
            A->CurrentSize = A->TotalSize * (IngestTicks - It->TicksLeft) / IngestTicks;
            A->Status = TAMSEL_ASSETSTATE_ERROR;
            It = Ingests.erase(It);
            continue;
        }
        if (It->TicksLeft > 0) {
            // Progress in fifths: after the first tick TicksLeft is 4 and CurrentSize is TotalSize
            // * 1 / 5. The fifth tick reaches zero and falls through to the copy.
            A->CurrentSize = A->TotalSize * (IngestTicks - It->TicksLeft) / IngestTicks;
            ++It;
            continue;
        }
        std::error_code Ec;
        // When source and target are already the same file, as when installing from inside the
        // watch folder, nothing is copied and the asset simply becomes ready.
        if (!fs::equivalent(It->Source, It->Target, Ec)) {
            fs::copy_file(It->Source, It->Target, fs::copy_options::overwrite_existing, Ec);
            // The sidecar follows only a successful main copy, and its own error code keeps a
            // sidecar failure from marking the asset as ERROR.
            const fs::path Sidecar = MediaFiles::SidecarOf(It->Source);
            std::error_code SidecarEc;
            if (!Ec && fs::exists(Sidecar, SidecarEc))
                fs::copy_file(Sidecar, MediaFiles::SidecarOf(It->Target), fs::copy_options::overwrite_existing,
                              SidecarEc);
        }
        // The target is checked after the copy; a copy error or a missing file leaves the asset in
        // ERROR with its partial size.
        if (Ec || !fs::is_regular_file(It->Target, Ec)) {
            A->Status = TAMSEL_ASSETSTATE_ERROR;
        } else {
            A->Status = TAMSEL_ASSETSTATE_READY;
            A->Checksum = MediaFiles::Checksum(It->Target);
            A->LastModified = MediaFiles::ModifiedSeconds(It->Target);
            // Size, checksum and time are read from the finished target, not from the source.
            A->TotalSize = static_cast<int64_t>(fs::file_size(It->Target, Ec));
            A->CurrentSize = A->TotalSize;
        }
        It = Ingests.erase(It);
    }
    // Runs on every call while copies were pending, so each tick of progress queues an ASSETS
    // event.
    ForgetMedia(); // progress, and finished copies with their sidecars
    QueueState(TAMSEL_STATE_ASSETS);
    if (Finishing)
        QueueIfAnyChanged(Before);
}

// The path must match a listed record exactly. Before is taken ahead of the removal so that TRT
// changes of presets showing the file are announced. File and sidecar removal errors are ignored,
// and the record goes even when the path no longer resolves.
StatusCode Unit::DeleteAsset(const std::string& Path) {
    auto It = std::find_if(Assets.begin(), Assets.end(), [&](const Asset& A) { return A.FullPath == Path; });
    if (It == Assets.end())
        return TAMSEL_STATUS_FAILED;
    const std::vector<PresetState> Before = AllStates();
    if (auto File = HostFile(Path)) {
        std::error_code Ec;
        fs::remove(*File, Ec);
        fs::remove(MediaFiles::SidecarOf(*File), Ec);
    }
    Assets.erase(It);
    ForgetMedia();
    QueueState(TAMSEL_STATE_ASSETS);
    QueueIfAnyChanged(Before);
    return TAMSEL_STATUS_OK;
}

// Only a READY asset can be renamed. The new path must not already be listed under its canonical
// spelling, must not exist, and its parent folder must exist. A failed rename returns before any
// state changes or events. The sidecar moves afterwards, its failure is ignored, and the record
// keeps its checksum and sizes.
StatusCode Unit::RenameAsset(const std::string& From, const std::string& To) {
    auto It = std::find_if(Assets.begin(), Assets.end(), [&](const Asset& A) { return A.FullPath == From; });
    std::string Target;
    auto Old = HostFile(From);
    auto New = HostFile(To, &Target);
    std::error_code Ec;
    if (It == Assets.end() || It->Status != TAMSEL_ASSETSTATE_READY || !Old || !New || AssetExists(Target) ||
        fs::exists(*New, Ec) || !fs::is_directory(New->parent_path(), Ec))
        return TAMSEL_STATUS_FAILED;
    const std::vector<PresetState> Before = AllStates();
    fs::rename(*Old, *New, Ec);
    if (Ec)
        return TAMSEL_STATUS_FAILED;
    std::error_code SidecarEc;
    if (fs::exists(MediaFiles::SidecarOf(*Old), SidecarEc))
        fs::rename(MediaFiles::SidecarOf(*Old), MediaFiles::SidecarOf(*New), SidecarEc);
    It->FullPath = Target;
    ForgetMedia();
    QueueState(TAMSEL_STATE_ASSETS);
    QueueIfAnyChanged(Before);
    return TAMSEL_STATUS_OK;
}

// Lists any media file on a drive, in a watch path or not; a file already listed under its
// canonical path is refused.
StatusCode Unit::ManualAddAsset(const std::string& Path) {
    auto A = ReadyAsset(Path);
    if (!A || AssetExists(A->FullPath))
        return TAMSEL_STATUS_FAILED;
    Assets.push_back(*A);
    ForgetMedia();
    QueueState(TAMSEL_STATE_ASSETS);
    return TAMSEL_STATUS_OK;
}

// Only the record and an ASSETS event change; kept metadata and TRTs are left as they are.
bool Unit::SetAssetState(const std::string& Path, AssetState Status, const std::string& Checksum) {
    auto It = std::find_if(Assets.begin(), Assets.end(), [&](const Asset& A) { return A.FullPath == Path; });
    if (It == Assets.end())
        return false;
    It->Status = Status;
    It->Checksum = Checksum;
    QueueState(TAMSEL_STATE_ASSETS);
    return true;
}

void Unit::PutAsset(const Asset& Record) {
    auto It = std::find_if(Assets.begin(), Assets.end(), [&](const Asset& A) { return A.FullPath == Record.FullPath; });
    if (It != Assets.end())
        *It = Record;
    else
        Assets.push_back(Record);
    ForgetMedia();
    QueueState(TAMSEL_STATE_ASSETS);
}

// Unlike DeleteAsset, the file stays on the drive, and no preset state change is announced.
StatusCode Unit::ManualForgetAsset(const std::string& Path) {
    auto It = std::find_if(Assets.begin(), Assets.end(), [&](const Asset& A) { return A.FullPath == Path; });
    if (It == Assets.end())
        return TAMSEL_STATUS_FAILED;
    Assets.erase(It);
    ForgetMedia();
    QueueState(TAMSEL_STATE_ASSETS);
    return TAMSEL_STATUS_OK;
}

namespace {
// Unit paths of the files directly inside a watch folder, sorted.
std::vector<std::string> FilesIn(const DrivePaths& Rules, const DriveInfo& Drive,
                                 const std::vector<std::string>& Parts) {
    // Not recursive. A folder that cannot be opened yields an empty list, because the iterator
    // built with an error code equals the end iterator. The sort makes new assets appear in name
    // order.
    std::vector<std::string> Files;
    std::error_code Ec;
    for (const auto& Entry : fs::directory_iterator(Rules.HostPath(Drive, Parts), Ec)) {
        const std::string Name = Entry.path().filename().string();
        if (Entry.is_regular_file(Ec) && MediaFiles::IsMedia(Name)) {
            std::vector<std::string> File = Parts;
            File.push_back(Name);
            Files.push_back(Rules.UnitPath(Drive, File));
        }
    }
    std::sort(Files.begin(), Files.end());
    return Files;
}
} // namespace

// The folder must exist and is stored in canonical spelling, so a second spelling of a watched
// folder is refused. Files already listed keep their records.
StatusCode Unit::AddWatchPath(const std::string& Path) {
    auto Where = PathRules.Resolve(Drives, Path);
    std::error_code Ec;
    if (!Where || !fs::is_directory(PathRules.HostPath(Drives[Where->Drive], Where->Parts), Ec))
        return TAMSEL_STATUS_FAILED;
    const std::string Canonical = PathRules.UnitPath(Drives[Where->Drive], Where->Parts);
    if (std::find(WatchPaths.begin(), WatchPaths.end(), Canonical) != WatchPaths.end())
        return TAMSEL_STATUS_FAILED;
    WatchPaths.push_back(Canonical);
    for (const std::string& File : FilesIn(PathRules, Drives[Where->Drive], Where->Parts))
        if (!AssetExists(File))
            if (auto A = ReadyAsset(File))
                Assets.push_back(*A);
    ForgetMedia();
    QueueState(TAMSEL_STATE_ASSETS);
    return TAMSEL_STATUS_OK;
}

// Watch paths that no longer resolve are skipped, and no event is queued.
void Unit::ScanWatchPaths() {
    for (const std::string& Path : WatchPaths) {
        auto Where = PathRules.Resolve(Drives, Path);
        if (!Where)
            continue;
        for (const std::string& File : FilesIn(PathRules, Drives[Where->Drive], Where->Parts))
            if (!AssetExists(File))
                if (auto A = ReadyAsset(File))
                    Assets.push_back(*A);
    }
    ForgetMedia();
}

// An exact match is tried first, then the canonical spelling of the given path.
StatusCode Unit::DeleteWatchPath(const std::string& Path) {
    auto It = std::find(WatchPaths.begin(), WatchPaths.end(), Path);
    if (It == WatchPaths.end()) {
        // Also accept another spelling of a listed folder.
        auto Where = PathRules.Resolve(Drives, Path);
        if (Where)
            It =
                std::find(WatchPaths.begin(), WatchPaths.end(), PathRules.UnitPath(Drives[Where->Drive], Where->Parts));
    }
    if (It == WatchPaths.end())
        return TAMSEL_STATUS_FAILED;
    const std::string Folder = *It;
    WatchPaths.erase(It);
    // Forget the assets that lie directly in that folder; their files stay.
    const std::string Prefix = Folder.back() == PathRules.Separator() ? Folder : Folder + PathRules.Separator();
    Assets.erase(std::remove_if(Assets.begin(), Assets.end(),
                                [&](const Asset& A) {
                                    return A.FullPath.compare(0, Prefix.size(), Prefix) == 0 &&
                                           A.FullPath.find(PathRules.Separator(), Prefix.size()) == std::string::npos;
                                }),
                 Assets.end());
    ForgetMedia();
    QueueState(TAMSEL_STATE_ASSETS);
    return TAMSEL_STATUS_OK;
}

namespace {
// Sums regular file sizes recursively. It stops at the first iteration error and skips files whose
// size cannot be read.
int64_t BytesUnder(const fs::path& Folder) {
    int64_t Total = 0;
    std::error_code Ec;
    for (auto It = fs::recursive_directory_iterator(Folder, Ec); !Ec && It != fs::recursive_directory_iterator();
         It.increment(Ec)) {
        std::error_code SizeEc;
        if (It->is_regular_file(SizeEc)) {
            const auto Size = It->file_size(SizeEc);
            if (!SizeEc)
                Total += static_cast<int64_t>(Size);
        }
    }
    return Total;
}
} // namespace

// Ejected drives are left out. Bytes in use are walked once per drive index and then kept until
// ForgetMedia drops them; Free is simply Total minus that figure.
StatusCode Unit::GetDisks(std::vector<Drive>& Out) const {
    Out.clear();
    for (size_t Index = 0; Index < Drives.size(); ++Index) {
        const DriveInfo& D = Drives[Index];
        if (D.Ejected)
            continue;
        auto Used = KnownUsed.find(Index);
        if (Used == KnownUsed.end())
            Used = KnownUsed.emplace(Index, BytesUnder(D.HostFolder)).first;
        Drive R{};
        R.Mountpoint = D.Mountpoint;
        R.Total = D.Total;
        R.Used = Used->second;
        R.Free = R.Total - R.Used;
        R.IsExternal = D.External;
        Out.push_back(R);
    }
    return TAMSEL_STATUS_OK;
}

// DriveName must resolve to a mount point itself, with no folder parts. A kept listing is answered
// before the folder is checked, so it stands until ForgetMedia drops it.
StatusCode Unit::GetDiskAssets(std::vector<ExternalAsset>& Out, const std::string& DriveName,
                               const std::string& Subpath) const {
    auto Where = PathRules.Resolve(Drives, DriveName);
    if (!Where || !Where->Parts.empty())
        return TAMSEL_STATUS_FAILED; // not a mount point
    auto Parts = PathRules.Relative(Subpath);
    if (!Parts)
        return TAMSEL_STATUS_FAILED;
    const auto Key = std::make_pair(Where->Drive, *Parts);
    if (auto Known = KnownListings.find(Key); Known != KnownListings.end()) {
        Out = Known->second;
        return TAMSEL_STATUS_OK;
    }
    const DriveInfo& D = Drives[Where->Drive];
    const fs::path Folder = PathRules.HostPath(D, *Parts);
    std::error_code Ec;
    if (!fs::is_directory(Folder, Ec))
        return TAMSEL_STATUS_FAILED;
    std::vector<ExternalAsset> Entries;
    for (const auto& Entry : fs::directory_iterator(Folder, Ec)) {
        const std::string Name = Entry.path().filename().string();
        if (MediaFiles::IsSidecar(Name))
            continue; // metadata belongs to its file
        std::error_code EntryEc;
        ExternalAsset E{};
        E.Filename = Name;
        std::vector<std::string> Path = *Parts;
        Path.push_back(Name);
        E.FullPath = PathRules.UnitPath(D, Path);
        E.IsDirectory = Entry.is_directory(EntryEc);
        // Folders report size zero; the size read error is not checked.
        E.FileSize = E.IsDirectory ? 0 : static_cast<int64_t>(Entry.file_size(EntryEc));
        Entries.push_back(E);
    }
    // An error while iterating fails the whole listing and keeps nothing.
    if (Ec)
        return TAMSEL_STATUS_FAILED;
    std::sort(Entries.begin(), Entries.end(),
              [](const ExternalAsset& A, const ExternalAsset& B) { return A.Filename < B.Filename; });
    // Browsers ask for the same folder every few seconds; a few are kept.
    constexpr size_t MaxKnownListings = 16;
    // When sixteen listings are kept, all of them are dropped rather than only the oldest.
    if (KnownListings.size() >= MaxKnownListings)
        KnownListings.clear();
    KnownListings.emplace(Key, Entries);
    Out = std::move(Entries);
    return TAMSEL_STATUS_OK;
}

// Only an external drive, named by its mount point, can be ejected. Its assets stay listed and no
// ASSETS event is queued; only preset state changes, such as TRTs of presets showing its files,
// are announced.
StatusCode Unit::EjectDisk(const std::string& Mountpoint) {
    auto Where = PathRules.Resolve(Drives, Mountpoint);
    if (!Where || !Where->Parts.empty() || !Drives[Where->Drive].External)
        return TAMSEL_STATUS_FAILED;
    const std::vector<PresetState> Before = AllStates();
    Drives[Where->Drive].Ejected = true;
    ForgetMedia();
    QueueIfAnyChanged(Before);
    return TAMSEL_STATUS_OK;
}

} // namespace Tamsel::Standin
