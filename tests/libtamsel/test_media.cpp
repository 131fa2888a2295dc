// Drives backed by real folders, folder listings, ingest, metadata and
// watch paths.
#include "simfixture.h"

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

using namespace Tamsel;

class Media : public SimFixture {
protected:
    // Lists one folder of a drive as a set of names, with "/" appended to directories. Order is
    // ignored and a folder cannot pass for a file of the same name. A failed listing is only an
    // EXPECT, so the set comes back empty and the caller's comparison fails too.
    std::set<std::string> Names(Session& S, const std::string& Drive, const std::string& Sub) {
        std::vector<ExternalAsset> Entries;
        EXPECT_EQ(S.GetDiskAssets(Entries, Drive, Sub), TAMSEL_STATUS_OK) << Drive << " " << Sub;
        std::set<std::string> Out;
        for (const auto& E : Entries)
            Out.insert(E.Filename + (E.IsDirectory ? "/" : ""));
        return Out;
    }
    // Linear search of the asset list by full path. With no match, it records a non-fatal failure
    // and returns a value-initialised Asset, so the caller's checks fail instead of crashing.
    Asset AssetAt(const std::string& Path) {
        std::vector<Asset> Assets;
        EXPECT_EQ(Unit->GetAssets(Assets), TAMSEL_STATUS_OK);
        for (const auto& A : Assets)
            if (A.FullPath == Path)
                return A;
        ADD_FAILURE() << "no asset " << Path;
        return {};
    }
};

TEST_F(Media, DrivesOfBothKindsOfUnit) {
    std::vector<Drive> Drives;
    ASSERT_EQ(Unit->GetDisks(Drives), TAMSEL_STATUS_OK);
    ASSERT_EQ(Drives.size(), 2u);
    EXPECT_EQ(Drives[0].Mountpoint, "/mnt/Assets");
    EXPECT_FALSE(Drives[0].IsExternal);
    EXPECT_EQ(Drives[1].Mountpoint, "/media/USB1");
    EXPECT_TRUE(Drives[1].IsExternal);
    EXPECT_GT(Drives[0].Used, 0);
    // Used and Free must add up exactly to Total.
    EXPECT_EQ(Drives[0].Used + Drives[0].Free, Drives[0].Total);
    EXPECT_EQ(Unit->GetHostOS(), "LINUX");

    Session Windows("127.0.0.2");
    EXPECT_EQ(Windows.GetHostOS(), "WINDOWS");
    ASSERT_EQ(Windows.GetDisks(Drives), TAMSEL_STATUS_OK);
    ASSERT_EQ(Drives.size(), 2u);
    EXPECT_EQ(Drives[0].Mountpoint, "D:\\");
    EXPECT_EQ(Drives[1].Mountpoint, "E:\\");
    std::vector<ExternalAsset> Entries;
    ASSERT_EQ(Windows.GetDiskAssets(Entries, "D:\\", "Media"), TAMSEL_STATUS_OK);
    ASSERT_EQ(Entries.size(), 2u);
    EXPECT_EQ(Entries[1].FullPath, "D:\\Media\\Welcome.mp4");
    std::vector<std::string> Watch;
    ASSERT_EQ(Windows.GetWatchPaths(Watch), TAMSEL_STATUS_OK);
    EXPECT_EQ(Watch, std::vector<std::string>{"D:\\Media"});
    EXPECT_NE(Windows.GetDiskAssets(Entries, "D:\\", "Media\\..\\.."), TAMSEL_STATUS_OK);

    // A target with a trailing backslash is accepted. After five ticks the copy is listed last,
    // under the target folder without the doubled separator, and is ready.
    ASSERT_EQ(Windows.InstallAsset("E:\\Import\\Sponsor.mp4", "D:\\Media\\"), TAMSEL_STATUS_OK);
    TamselSim::Advance(500);
    std::vector<Asset> Assets;
    ASSERT_EQ(Windows.GetAssets(Assets), TAMSEL_STATUS_OK);
    ASSERT_EQ(Assets.size(), 3u);
    EXPECT_EQ(Assets.back().FullPath, "D:\\Media\\Sponsor.mp4");
    EXPECT_EQ(Assets.back().Status, TAMSEL_ASSETSTATE_READY);
}

TEST_F(Media, FolderListingsAcceptAnySpellingAndNeverLeaveTheDrive) {
    const std::set<std::string> Incoming = {"Ident.mov", "Trailer.mp4"};
    // Leading, trailing and doubled slashes, "./" and a "x/../" detour must all list the same two
    // files.
    for (const std::string Sub : {"Incoming", "/Incoming", "//Incoming/", "Incoming//", "./Incoming", "x/../Incoming"})
        EXPECT_EQ(Names(*Unit, "/media/USB1", Sub), Incoming) << Sub;
    EXPECT_EQ(Names(*Unit, "/media/USB1", ""), (std::set<std::string>{"Incoming/", "Readme.txt"}));
    // A mount point given with a trailing slash, and "/" as the folder, both mean the drive's
    // root.
    EXPECT_EQ(Names(*Unit, "/media/USB1/", "/"), (std::set<std::string>{"Incoming/", "Readme.txt"}));

    std::vector<ExternalAsset> Entries;
    ExternalAsset Marker{};
    Marker.Filename = "untouched";
    // Each spelling either leaves the drive, names no folder, or names a file. Entries is
    // pre-filled with a marker, so a failing call must leave the output vector untouched.
    for (const std::string Sub : {"..", "../..", "Incoming/../..", "Missing", "Readme.txt"}) {
        Entries = {Marker};
        EXPECT_NE(Unit->GetDiskAssets(Entries, "/media/USB1", Sub), TAMSEL_STATUS_OK) << Sub;
        ASSERT_EQ(Entries.size(), 1u);
        EXPECT_EQ(Entries[0].Filename, "untouched");
    }
    EXPECT_NE(Unit->GetDiskAssets(Entries, "/media/USB2", ""), TAMSEL_STATUS_OK);
    // Only a mount point is accepted as a drive, not a folder inside one.
    EXPECT_NE(Unit->GetDiskAssets(Entries, "/media/USB1/Incoming", ""), TAMSEL_STATUS_OK); // not a mount point

    ASSERT_EQ(Unit->GetDiskAssets(Entries, "/media/USB1", "Incoming"), TAMSEL_STATUS_OK);
    for (const auto& E : Entries) {
        EXPECT_EQ(E.FullPath, "/media/USB1/Incoming/" + E.Filename);
        EXPECT_GT(E.FileSize, 0);
    }
}

// The 16 KiB copy starts at 0 bytes, grows on each of four 100 ms ticks while staying below the
// total, and is ready on the fifth.
TEST_F(Media, IngestGrowsOverTicksThenIsReadyWithAChecksum) {
    const std::string Target = "/mnt/Assets/Trailer.mp4";
    ASSERT_EQ(Unit->InstallAsset("/media/USB1/Incoming/Trailer.mp4", "/mnt/Assets"), TAMSEL_STATUS_OK);
    Asset A = AssetAt(Target);
    EXPECT_EQ(A.Status, TAMSEL_ASSETSTATE_INGESTING);
    EXPECT_EQ(A.CurrentSize, 0);
    EXPECT_EQ(A.TotalSize, 16 * 1024);
    int64_t Last = 0;
    for (int Tick = 0; Tick < 4; ++Tick) {
        TamselSim::Advance(100);
        A = AssetAt(Target);
        EXPECT_EQ(A.Status, TAMSEL_ASSETSTATE_INGESTING);
        EXPECT_GT(A.CurrentSize, Last);
        EXPECT_LT(A.CurrentSize, A.TotalSize);
        Last = A.CurrentSize;
    }
    TamselSim::Advance(100);
    A = AssetAt(Target);
    EXPECT_EQ(A.Status, TAMSEL_ASSETSTATE_READY);
    EXPECT_EQ(A.CurrentSize, A.TotalSize);
    EXPECT_FALSE(A.Checksum.empty());
    // The checksum must differ from that of another file, not merely be non-empty.
    EXPECT_NE(A.Checksum, AssetAt("/mnt/Assets/Opening.mp4").Checksum);

    // The file and its metadata arrived on the internal drive.
    AssetMetadata M{};
    ASSERT_EQ(Unit->ReadAssetMetadata(Target, M), TAMSEL_STATUS_OK);
    EXPECT_EQ(M.Resolution.Width, 3840);
    EXPECT_EQ(M.Duration, 45000);
    EXPECT_EQ(Names(*Unit, "/mnt/Assets", "").count("Trailer.mp4"), 1u);

    // Fails both for a missing source file and for a target that is not a drive.
    EXPECT_NE(Unit->InstallAsset("/media/USB1/Incoming/Missing.mp4", "/mnt/Assets"), TAMSEL_STATUS_OK);
    EXPECT_NE(Unit->InstallAsset("/media/USB1/Incoming/Ident.mov", "/mnt/Nowhere"), TAMSEL_STATUS_OK);
}

TEST_F(Media, MetadataFromSidecarsDefaultsAndDriveFiles) {
    AssetMetadata M{};
    ASSERT_EQ(Unit->ReadAssetMetadata("/mnt/Assets/Silent.mp4", M), TAMSEL_STATUS_OK);
    // FilePath echoes the path asked for.
    EXPECT_EQ(M.AChannels, 0u);
    EXPECT_EQ(M.FilePath, "/mnt/Assets/Silent.mp4");
    ASSERT_EQ(Unit->ReadAssetMetadata("/mnt/Assets/Square.mov", M), TAMSEL_STATUS_OK);
    EXPECT_EQ(M.Resolution.Width, 1080);
    EXPECT_EQ(M.Resolution.Height, 1080);

    AssetMetadata D{};
    // A file on the external drive that was never installed still yields full metadata.
    ASSERT_EQ(Unit->ReadAssetMetadata("/media/USB1/Incoming/Ident.mov", D), TAMSEL_STATUS_OK); // not installed
    EXPECT_EQ(D.Resolution.Width, 1920);
    EXPECT_EQ(D.Resolution.Height, 1080);
    EXPECT_EQ(D.FPS, 25u);
    EXPECT_EQ(D.AChannels, 2u);
    EXPECT_EQ(D.Duration, 30000);
    EXPECT_EQ(D.TotalSize, 3u * 1024);

    // FPS is preset to 99, so the checks below prove that failing reads leave the output
    // untouched.
    AssetMetadata Untouched{};
    Untouched.FPS = 99;
    EXPECT_NE(Unit->ReadAssetMetadata("/mnt/Assets/Nothing.mp4", Untouched), TAMSEL_STATUS_OK);
    EXPECT_NE(Unit->ReadAssetMetadata("/mnt/Assets/../../etc/passwd", Untouched), TAMSEL_STATUS_OK);
    EXPECT_EQ(Untouched.FPS, 99u);
}

// Metadata is kept between calls: each command that changes the files must
// bring the new answer, also for a path asked for before its file was there.
TEST_F(Media, MetadataFollowsEveryChangeToTheFiles) {
    // Gives -1 when the read fails, so "no file" can be listed as a before or after value.
    const auto Duration = [&](const std::string& Path) {
        AssetMetadata M{};
        return Unit->ReadAssetMetadata(Path, M) == TAMSEL_STATUS_OK ? M.Duration : -1; // -1: no file
    };
    // One named file change, with each (path, duration before, duration after) that it must
    // affect.
    struct Change {
        std::string Name;
        std::function<StatusCode()> Make;
        std::vector<std::tuple<std::string, int32_t, int32_t>> Durations; // path, before, after
    };
    const std::vector<Change> Changes = {
        {"finished ingest (with its sidecar)",
         [&] {
             const StatusCode S = Unit->InstallAsset("/media/USB1/Incoming/Trailer.mp4", "/mnt/Assets");
             TamselSim::Advance(500); // five ticks
             return S;
         },
         {{"/mnt/Assets/Trailer.mp4", -1, 45000}}},
        {"rename",
         [&] { return Unit->RenameAsset("/mnt/Assets/Loop.mov", "/mnt/Assets/Loop2.mov"); },
         {{"/mnt/Assets/Loop.mov", 10000, -1}, {"/mnt/Assets/Loop2.mov", -1, 10000}}},
        {"delete",
         [&] { return Unit->DeleteAsset("/mnt/Assets/Opening.mp4"); },
         {{"/mnt/Assets/Opening.mp4", 20000, -1}}},
        {"eject", [&] { return Unit->EjectDisk("/media/USB1"); }, {{"/media/USB1/Incoming/Ident.mov", 30000, -1}}},
    };
    // Changes run in order on one unit, so each one starts from the files the previous ones left
    // behind. A wrong "before" value stops the test, since later expectations would then be
    // meaningless.
    for (const Change& C : Changes) {
        for (const auto& [Path, Before, After] : C.Durations)
            ASSERT_EQ(Duration(Path), Before) << C.Name << ": " << Path;
        ASSERT_EQ(C.Make(), TAMSEL_STATUS_OK) << C.Name;
        for (const auto& [Path, Before, After] : C.Durations)
            EXPECT_EQ(Duration(Path), After) << C.Name << ": " << Path;
    }
}

// Callers may ask for any spelling, however long. What the unit keeps of those
// answers stays small, and each answer stays right when the unit starts over.
TEST_F(Media, KeptMetadataStaysSmallForLongOddPaths) {
    constexpr size_t Asked = 1024;
    constexpr size_t Length = 16 * 1024; // 16 MiB of path text asked in all
    for (size_t I = 0; I < Asked; ++I) {
        // Even indices name an existing file and odd ones a missing file, so both found and
        // not-found answers get kept.
        const bool Present = I % 2 == 0;
        const std::string Path =
            "/mnt/Assets/" + std::string(Length + I, '/') + (Present ? "Opening.mp4" : "Missing.mp4");
        AssetMetadata M{};
        ASSERT_EQ(Unit->ReadAssetMetadata(Path, M) == TAMSEL_STATUS_OK, Present) << I;
        if (Present) {
            // The answer must echo the exact spelling asked, even though all the present paths
            // lead to the same file.
            ASSERT_EQ(M.FilePath, Path) << I;
            ASSERT_EQ(M.Duration, 20000) << I;
        }
    }
    // What the unit keeps must stay at or below 4 MiB (4 << 20), a quarter of the text asked for.
    EXPECT_LE(TamselSim::KeptMetadataText(DemoUnits::Kona), size_t(4) << 20);
}

TEST_F(Media, WatchPathsAddAndForgetTheirFiles) {
    std::vector<Asset> Assets;
    ASSERT_EQ(Unit->GetAssets(Assets), TAMSEL_STATUS_OK);
    EXPECT_EQ(Assets.size(), 4u);
    // Forgetting the only watch path empties the asset list, and forgetting it a second time
    // fails.
    ASSERT_EQ(Unit->DeleteWatchPath("/mnt/Assets"), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->GetAssets(Assets), TAMSEL_STATUS_OK);
    EXPECT_TRUE(Assets.empty());
    EXPECT_NE(Unit->DeleteWatchPath("/mnt/Assets"), TAMSEL_STATUS_OK);

    // The trailing slash is dropped when stored. The folder's two files are listed at once and are
    // already ready.
    ASSERT_EQ(Unit->AddWatchPath("/media/USB1/Incoming/"), TAMSEL_STATUS_OK);
    std::vector<std::string> Watch;
    ASSERT_EQ(Unit->GetWatchPaths(Watch), TAMSEL_STATUS_OK);
    EXPECT_EQ(Watch, std::vector<std::string>{"/media/USB1/Incoming"});
    ASSERT_EQ(Unit->GetAssets(Assets), TAMSEL_STATUS_OK);
    ASSERT_EQ(Assets.size(), 2u);
    EXPECT_EQ(Assets[0].FullPath, "/media/USB1/Incoming/Ident.mov");
    EXPECT_EQ(Assets[0].Status, TAMSEL_ASSETSTATE_READY);
    // Adding an already-watched folder fails, and so does adding a file instead of a folder.
    EXPECT_NE(Unit->AddWatchPath("/media/USB1/Incoming"), TAMSEL_STATUS_OK); // already watched
    EXPECT_NE(Unit->AddWatchPath("/media/USB1/Readme.txt"), TAMSEL_STATUS_OK);

    Session NDI("127.0.0.3");
    ASSERT_EQ(NDI.GetWatchPaths(Watch), TAMSEL_STATUS_OK);
    EXPECT_TRUE(Watch.empty());
}

TEST_F(Media, ListingsAndDriveUsageFollowEveryChangeToTheDrive) {
    // Returns the first drive's usage, or -1 when no drive is listed.
    auto Used = [&] {
        std::vector<Drive> Drives;
        EXPECT_EQ(Unit->GetDisks(Drives), TAMSEL_STATUS_OK);
        return Drives.empty() ? int64_t(-1) : Drives[0].Used;
    };
    // Listed and measured once, then changed by each command.
    const int64_t Before = Used();
    // The listing and usage are read once before any change, so a stale kept answer would show up
    // below.
    EXPECT_EQ(Names(*Unit, "/mnt/Assets", "").count("Trailer.mp4"), 0u);
    ASSERT_EQ(Unit->InstallAsset("/media/USB1/Incoming/Trailer.mp4", "/mnt/Assets"), TAMSEL_STATUS_OK);
    TamselSim::Advance(500);
    EXPECT_EQ(Names(*Unit, "/mnt/Assets", "/").count("Trailer.mp4"), 1u);
    EXPECT_GT(Used(), Before);
    ASSERT_EQ(Unit->RenameAsset("/mnt/Assets/Trailer.mp4", "/mnt/Assets/Teaser.mp4"), TAMSEL_STATUS_OK);
    EXPECT_EQ(Names(*Unit, "/mnt/Assets", "").count("Teaser.mp4"), 1u);
    ASSERT_EQ(Unit->DeleteAsset("/mnt/Assets/Teaser.mp4"), TAMSEL_STATUS_OK);
    EXPECT_EQ(Names(*Unit, "/mnt/Assets", ""),
              std::set<std::string>({"Loop.mov", "Opening.mp4", "Silent.mp4", "Square.mov"}));
    // After the install, rename and delete, the internal drive's listing is back to its four files
    // and its usage is exactly what it was.
    EXPECT_EQ(Used(), Before);
}

TEST_F(Media, DeleteRenameManualAssetsAndEject) {
    ASSERT_EQ(Unit->RenameAsset("/mnt/Assets/Loop.mov", "/mnt/Assets/Loop2.mov"), TAMSEL_STATUS_OK);
    EXPECT_EQ(AssetAt("/mnt/Assets/Loop2.mov").Status, TAMSEL_ASSETSTATE_READY);
    AssetMetadata M{};
    ASSERT_EQ(Unit->ReadAssetMetadata("/mnt/Assets/Loop2.mov", M), TAMSEL_STATUS_OK);
    // Duration still reads 10000 after the rename.
    EXPECT_EQ(M.Duration, 10000); // the sidecar moved along
    // Renaming onto an existing name fails, and so does renaming a file that is absent.
    EXPECT_NE(Unit->RenameAsset("/mnt/Assets/Loop2.mov", "/mnt/Assets/Opening.mp4"), TAMSEL_STATUS_OK);
    EXPECT_NE(Unit->RenameAsset("/mnt/Assets/Gone.mov", "/mnt/Assets/New.mov"), TAMSEL_STATUS_OK);

    ASSERT_EQ(Unit->DeleteAsset("/mnt/Assets/Loop2.mov"), TAMSEL_STATUS_OK);
    EXPECT_EQ(Names(*Unit, "/mnt/Assets", "").count("Loop2.mov"), 0u);
    EXPECT_NE(Unit->DeleteAsset("/mnt/Assets/Loop2.mov"), TAMSEL_STATUS_OK);

    // Forgetting removes the asset but leaves its file on the drive. It can then be added back
    // once; a second add is refused.
    ASSERT_EQ(Unit->ManualForgetAsset("/mnt/Assets/Square.mov"), TAMSEL_STATUS_OK);
    EXPECT_EQ(Names(*Unit, "/mnt/Assets", "").count("Square.mov"), 1u); // the file stays
    ASSERT_EQ(Unit->ManualAddAsset("/mnt/Assets/Square.mov"), TAMSEL_STATUS_OK);
    EXPECT_NE(Unit->ManualAddAsset("/mnt/Assets/Square.mov"), TAMSEL_STATUS_OK);

    // The internal drive cannot be ejected. After the USB drive is ejected, one drive is left and
    // listing the USB drive fails.
    EXPECT_NE(Unit->EjectDisk("/mnt/Assets"), TAMSEL_STATUS_OK);
    ASSERT_EQ(Unit->EjectDisk("/media/USB1"), TAMSEL_STATUS_OK);
    std::vector<Drive> Drives;
    ASSERT_EQ(Unit->GetDisks(Drives), TAMSEL_STATUS_OK);
    ASSERT_EQ(Drives.size(), 1u);
    std::vector<ExternalAsset> Entries;
    EXPECT_NE(Unit->GetDiskAssets(Entries, "/media/USB1", ""), TAMSEL_STATUS_OK);
}

// No command that takes a unit path reaches a file outside the drive it names,
// whatever the separators.
TEST_F(Media, PathsThatLeaveTheDrivesAreRefusedByEveryCommand) {
    // The drives lie side by side in one scratch folder ("drive-0", "drive-1" of
    // "unit-0", "unit-1"): each of these would name an existing file there if
    // ".." were simply passed on. (On a Linux unit "\\" is part of a name.)
    Session Windows("127.0.0.2");
    // Each path is paired with the session it is tried on. The Linux list also includes a path
    // with no leading slash. The Windows list includes an unknown drive letter and a path that
    // starts from the root without a drive letter.
    std::vector<std::pair<Session*, std::string>> Escapes;
    for (const char* P :
         {"/mnt/Assets/../drive-1/Incoming/Trailer.mp4", "/mnt/Assets/../../unit-1/drive-0/Media/Welcome.mp4",
          "/media/USB1/Incoming/../../drive-0/Loop.mov", "/mnt/Assets/../drive-1/Incoming", "/mnt/Assets/../drive-1",
          "mnt/Assets/Opening.mp4"})
        Escapes.emplace_back(Unit.get(), P);
    for (const char* P : {"D:\\..\\drive-1\\Import\\Sponsor.mp4", "D:/Media/../../drive-1/Import/Sponsor.mp4",
                          "E:\\..\\..\\unit-0\\drive-0\\Loop.mov", "D:\\..\\drive-1\\Import", "D:\\..\\drive-1",
                          "C:\\Media\\Welcome.mp4", "\\Media\\Welcome.mp4"})
        Escapes.emplace_back(&Windows, P);

    std::vector<Asset> AssetsBefore, WindowsAssetsBefore, After;
    ASSERT_EQ(Unit->GetAssets(AssetsBefore), TAMSEL_STATUS_OK);
    ASSERT_EQ(Windows.GetAssets(WindowsAssetsBefore), TAMSEL_STATUS_OK);
    // Each path is tried in every role a command gives it: metadata source, install source,
    // install target, rename target, manual add, watch path and eject. The other arguments are
    // valid for that unit, so only the path can cause a refusal.
    for (const auto& [S, Path] : Escapes) {
        const bool IsWindows = S == &Windows;
        const std::string Media = IsWindows ? "E:\\Import\\Sponsor.mp4" : "/media/USB1/Incoming/Trailer.mp4";
        const std::string Watched = IsWindows ? "D:\\Media" : "/mnt/Assets";
        const std::string Ready = IsWindows ? "D:\\Media\\Welcome.mp4" : "/mnt/Assets/Loop.mov";
        AssetMetadata M{};
        EXPECT_NE(S->ReadAssetMetadata(Path, M), TAMSEL_STATUS_OK) << Path;
        EXPECT_NE(S->InstallAsset(Path, Watched), TAMSEL_STATUS_OK) << Path;
        EXPECT_NE(S->InstallAsset(Media, Path), TAMSEL_STATUS_OK) << Path;
        EXPECT_NE(S->RenameAsset(Ready, Path), TAMSEL_STATUS_OK) << Path;
        EXPECT_NE(S->ManualAddAsset(Path), TAMSEL_STATUS_OK) << Path;
        EXPECT_NE(S->AddWatchPath(Path), TAMSEL_STATUS_OK) << Path;
        EXPECT_NE(S->EjectDisk(Path), TAMSEL_STATUS_OK) << Path;
    }
    // After these ten ticks, the asset counts of both units must equal their counts from before
    // the loop.
    TamselSim::Advance(1000); // any ingest that was wrongly started would finish now
    ASSERT_EQ(Unit->GetAssets(After), TAMSEL_STATUS_OK);
    EXPECT_EQ(After.size(), AssetsBefore.size());
    ASSERT_EQ(Windows.GetAssets(After), TAMSEL_STATUS_OK);
    EXPECT_EQ(After.size(), WindowsAssetsBefore.size());
}
