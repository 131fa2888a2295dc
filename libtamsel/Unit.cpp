/*
 * Simulates one playback unit: its presets, the runs of presets being played, the selection, and
 * memos of media metadata and running times. Each change queues events in Outbox instead of
 * delivering them, so callers flush the outbox after acting. Many methods compare preset states
 * before and after a change and queue a preset-states event only when one differs. Tick advances
 * every unpaused run, whose position counts down from In toward Out, then loops, freezes or ends
 * it, and takes linked presets afterwards. TRT and metadata are memoised, so anything that changes
 * a preset or its media must drop the matching memo.
 */
#include "Unit.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Tamsel::Standin {

// SetWindows also sets HostOS, which keeps it and the path rules in step from construction on.
Unit::Unit(bool Windows) : PathRules(Windows) {
    SetWindows(Windows);
}

void Unit::SetWindows(bool Windows) {
    HostOS = Windows ? "WINDOWS" : "LINUX";
    PathRules = DrivePaths(Windows);
}

bool Unit::HasSink(const std::string& Name) const {
    return std::find(Sinks.begin(), Sinks.end(), Name) != Sinks.end();
}

std::string Unit::PrimaryIP() const {
    return Adapters.empty() ? std::string() : Adapters.front().IP;
}

bool Unit::HasAddress(const std::string& IP) const {
    return std::any_of(Adapters.begin(), Adapters.end(), [&](const NetworkInfo& A) { return A.IP == IP; });
}

void Unit::QueueState(StateEventType Type) {
    PendingEvent E;
    E.State = Type;
    Outbox.push_back(E);
}

void Unit::QueuePlayback(PlaybackEventType Event, int32_t PK, int32_t Position) {
    PendingEvent E;
    E.IsPlayback = true;
    E.Playback = Event;
    E.PK = PK;
    E.Position = Position;
    Outbox.push_back(E);
}

// Returns the first preset with the key, or null; the const overload shares this lookup.
Preset* Unit::Find(int32_t PK) {
    auto It = std::find_if(Presets.begin(), Presets.end(), [&](const Preset& P) { return P.PK == PK; });
    return It == Presets.end() ? nullptr : &*It;
}

const Preset* Unit::Find(int32_t PK) const {
    return const_cast<Unit*>(this)->Find(PK);
}

// --- Presets -------------------------------------------------------------

StatusCode Unit::GetPresets(std::vector<Preset>& Out) const {
    Out = Presets;
    return TAMSEL_STATUS_OK;
}

// Builds P's visible state. A preset that is not running reports loop 0 and not paused.
PresetState Unit::StateOf(const Preset& P) const {
    PresetState S{};
    S.PK = P.PK;
    S.TRT = TRT(P);
    auto It = Runs.find(P.PK);
    S.IsPlaying = It != Runs.end();
    S.IsPaused = S.IsPlaying && It->second.Paused;
    S.CurrentLoop = S.IsPlaying ? It->second.Loop : 0;
    S.IsSelected = Selected.count(P.PK) > 0;
    return S;
}

namespace {
bool SameState(const PresetState& A, const PresetState& B) {
    return A.PK == B.PK && A.TRT == B.TRT && A.IsPlaying == B.IsPlaying && A.IsPaused == B.IsPaused &&
           A.CurrentLoop == B.CurrentLoop && A.IsSelected == B.IsSelected;
}
} // namespace

void Unit::QueueIfChanged(const PresetState& Before, const Preset& P) {
    if (!SameState(Before, StateOf(P)))
        QueueState(TAMSEL_STATE_PRESETSTATES);
}

std::vector<PresetState> Unit::AllStates() const {
    std::vector<PresetState> States;
    States.reserve(Presets.size());
    for (const Preset& P : Presets)
        States.push_back(StateOf(P));
    return States;
}

// The four-iterator std::equal also compares lengths, so adding or removing a preset counts as a
// change.
void Unit::QueueIfAnyChanged(const std::vector<PresetState>& Before) {
    const std::vector<PresetState> After = AllStates();
    if (!std::equal(Before.begin(), Before.end(), After.begin(), After.end(), SameState))
        QueueState(TAMSEL_STATE_PRESETSTATES);
}

StatusCode Unit::GetPresetStates(std::vector<PresetState>& Out) const {
    Out = AllStates();
    return TAMSEL_STATUS_OK;
}

// A key of 0 asks for one above the largest existing key. With keys 3 and 7 the new preset gets 8,
// and an empty list gives 1. Negative keys and taken positive keys fail, as does an automatic key
// that would pass INT32_MAX.
StatusCode Unit::CreatePreset(const Preset& P) {
    if (P.PK < 0 || (P.PK > 0 && Find(P.PK)))
        return TAMSEL_STATUS_FAILED;
    Preset Stored = P;
    if (Stored.PK == 0) {
        int32_t Max = 0;
        for (const Preset& E : Presets)
            Max = std::max(Max, E.PK);
        if (Max == INT32_MAX)
            return TAMSEL_STATUS_FAILED;
        Stored.PK = Max + 1;
    }
    // Drops any running time kept under this key, so TRT is worked out from the new preset's
    // canvases.
    KnownTRT.erase(Stored.PK);
    Presets.push_back(std::move(Stored));
    QueueState(TAMSEL_STATE_PRESETS);
    QueueState(TAMSEL_STATE_PRESETSTATES);
    return TAMSEL_STATUS_OK;
}

StatusCode Unit::UpdatePreset(const Preset& P) {
    Preset* Stored = Find(P.PK);
    if (!Stored)
        return TAMSEL_STATUS_FAILED;
    // The state is captured before the overwrite so that QueueIfChanged can compare TRT, playing
    // and selection state afterwards.
    const PresetState Before = StateOf(*Stored);
    *Stored = P;
    KnownTRT.erase(P.PK);
    QueueState(TAMSEL_STATE_PRESETS);
    auto It = Runs.find(P.PK);
    if (It != Runs.end()) {
        // A playing preset follows its new trims at once.
        Run& R = It->second;
        // Positions run downward from In to Out. If the new trims leave no playable range, the run
        // ends with an END event at its current position; otherwise the position is pulled back
        // inside [Out, In].
        if (!PlayRange(*Stored, R.In, R.Out)) {
            const int32_t Position = R.Position;
            Runs.erase(It);
            QueuePlayback(TAMSEL_PBEVENT_END, P.PK, Position);
        } else {
            R.Position = std::clamp(R.Position, R.Out, R.In);
        }
    }
    QueueIfChanged(Before, *Stored);
    return TAMSEL_STATUS_OK;
}

StatusCode Unit::DeletePreset(int32_t PK) {
    auto It = std::find_if(Presets.begin(), Presets.end(), [&](const Preset& P) { return P.PK == PK; });
    if (It == Presets.end())
        return TAMSEL_STATUS_FAILED;
    // A running preset gets an END event at its current position before the preset, its selection
    // and its memo are removed.
    auto R = Runs.find(PK);
    if (R != Runs.end()) {
        QueuePlayback(TAMSEL_PBEVENT_END, PK, R->second.Position);
        Runs.erase(R);
    }
    Presets.erase(It);
    Selected.erase(PK);
    KnownTRT.erase(PK);
    QueueState(TAMSEL_STATE_PRESETS);
    QueueState(TAMSEL_STATE_PRESETSTATES);
    return TAMSEL_STATUS_OK;
}

StatusCode Unit::MovePreset(int32_t PK, const std::string& TabID, uint32_t Index) {
    Preset* P = Find(PK);
    // Index is stored as int32, so values above INT32_MAX fail instead of wrapping to a negative
    // number.
    if (!P || Index > static_cast<uint32_t>(INT32_MAX))
        return TAMSEL_STATUS_FAILED;
    TabOrdering Place{};
    Place.TabID = TabID;
    Place.Index = static_cast<int32_t>(Index);
    P->TabDisplayOrder[TabID] = Place;
    QueueState(TAMSEL_STATE_PRESETS);
    return TAMSEL_STATUS_OK;
}

StatusCode Unit::ReorderPresets(int32_t PK, int32_t Index) {
    Preset* P = Find(PK);
    if (!P || Index < 0)
        return TAMSEL_STATUS_FAILED;
    TabOrdering Place{};
    Place.Index = Index;
    // The empty tab ID names the main tab, which is how MainTabOrder reads it.
    P->TabDisplayOrder[""] = Place;
    QueueState(TAMSEL_STATE_PRESETS);
    return TAMSEL_STATUS_OK;
}

std::vector<int32_t> Unit::MainTabOrder() const {
    // Presets of the main tab by their index there; presets without any tab
    // entry count as main-tab presets placed last.
    std::vector<std::pair<int64_t, int32_t>> Keyed;
    for (const Preset& P : Presets) {
        auto It = P.TabDisplayOrder.find("");
        if (It != P.TabDisplayOrder.end())
            Keyed.emplace_back(It->second.Index, P.PK);
        else if (P.TabDisplayOrder.empty())
            Keyed.emplace_back(INT64_MAX, P.PK);
    }
    // Sorting the pairs orders by index, then by key for ties, so presets with no entry come last
    // in key order. Presets with entries only in other tabs are left out.
    std::sort(Keyed.begin(), Keyed.end());
    std::vector<int32_t> Order;
    for (const auto& K : Keyed)
        Order.push_back(K.second);
    return Order;
}

// Selecting one preset collapses any multi-selection to it; an event is queued only when the set
// actually changes.
StatusCode Unit::SelectPreset(int32_t PK) {
    if (!Find(PK))
        return TAMSEL_STATUS_FAILED;
    if (Selected != std::set<int32_t>{PK}) {
        Selected = {PK};
        QueueState(TAMSEL_STATE_PRESETSTATES);
    }
    return TAMSEL_STATUS_OK;
}

// Unknown keys are dropped silently and duplicates merge, so the new set may be smaller than PKs.
void Unit::SelectSeveral(const std::vector<int32_t>& PKs) {
    std::set<int32_t> Wanted;
    for (int32_t PK : PKs)
        if (Find(PK))
            Wanted.insert(PK);
    if (Wanted != Selected) {
        Selected = Wanted;
        QueueState(TAMSEL_STATE_PRESETSTATES);
    }
}

// Moves the selection along MainTabOrder, starting from the first selected preset found there.
// With nothing selected there, a positive Direction selects the first preset and any other
// Direction the last. Stepping past either end fails instead of wrapping.
StatusCode Unit::SelectStep(int Direction) {
    const std::vector<int32_t> Order = MainTabOrder();
    if (Order.empty())
        return TAMSEL_STATUS_FAILED;
    auto Current = std::find_if(Order.begin(), Order.end(), [&](int32_t PK) { return Selected.count(PK) > 0; });
    if (Current == Order.end())
        return SelectPreset(Direction > 0 ? Order.front() : Order.back());
    const auto Index = Current - Order.begin() + Direction;
    if (Index < 0 || Index >= static_cast<std::ptrdiff_t>(Order.size()))
        return TAMSEL_STATUS_FAILED;
    return SelectPreset(Order[static_cast<size_t>(Index)]);
}

StatusCode Unit::TakeStep(int Direction) {
    // Takes the neighbour without moving the selection when it cannot play.
    const std::set<int32_t> Before = Selected;
    // The outbox length is recorded so that, if the take fails, the selection events queued by
    // SelectStep are cut off along with the selection change.
    const size_t Queued = Outbox.size();
    if (SelectStep(Direction) != TAMSEL_STATUS_OK)
        return TAMSEL_STATUS_FAILED;
    // After a successful SelectStep the selection holds exactly one key.
    const int32_t PK = *Selected.begin();
    if (Take(PK) != TAMSEL_STATUS_OK) {
        Selected = Before;
        Outbox.resize(Queued);
        return TAMSEL_STATUS_FAILED;
    }
    return TAMSEL_STATUS_OK;
}

// Runs, selection and the running-time memo are cleared because they refer to the old list. A
// presets event is always queued, and a preset-states event only when some state differs.
void Unit::ReplacePresets(const std::vector<Preset>& List) {
    const std::vector<PresetState> Before = AllStates();
    Runs.clear();
    Presets = List;
    Selected.clear();
    KnownTRT.clear();
    QueueState(TAMSEL_STATE_PRESETS);
    QueueIfAnyChanged(Before);
}

// --- Playback --------------------------------------------------------------

std::optional<AssetMetadata> Unit::ReadMetadata(const std::string& UnitPath) const {
    // An override is looked up by the canonical host path when the unit path resolves to a host
    // file, and by the unit path otherwise. The override's FilePath becomes the path that was
    // asked for, and a zero size is filled in from the file when it is a regular file. Without an
    // override, a path with no host file has no metadata.
    std::string Canonical;
    auto File = HostFile(UnitPath, &Canonical);
    auto Override = MetadataOverrides.find(File ? Canonical : UnitPath);
    if (Override != MetadataOverrides.end()) {
        AssetMetadata M = Override->second;
        M.FilePath = UnitPath;
        std::error_code Ec;
        if (M.TotalSize == 0 && File && std::filesystem::is_regular_file(*File, Ec))
            M.TotalSize = std::filesystem::file_size(*File, Ec);
        return M;
    }
    if (!File)
        return std::nullopt;
    return MediaFiles::Read(*File, UnitPath);
}

const std::optional<AssetMetadata>& Unit::LookupMetadata(const std::string& UnitPath) const {
    // Callers may ask for any path, however long; bounds on the number of paths
    // and on their text keep odd ones from growing the memo without end.
    constexpr size_t MaxKnownPaths = 4096;
    constexpr size_t MaxKnownPathText = size_t(1) << 20;
    auto It = KnownMetadata.find(UnitPath);
    if (It == KnownMetadata.end()) {
        // When adding this path would pass either bound, the whole memo is dropped, not just one
        // entry. For example, the 4097th distinct path empties the memo and starts it again with
        // that path alone. The returned reference points into the memo, so callers use it before
        // the next lookup.
        if (KnownMetadata.size() >= MaxKnownPaths || KnownPathText + UnitPath.size() > MaxKnownPathText) {
            KnownMetadata.clear();
            KnownPathText = 0;
        }
        It = KnownMetadata.emplace(UnitPath, ReadMetadata(UnitPath)).first;
        KnownPathText += UnitPath.size();
    }
    return It->second;
}

// Counts path bytes both as memo keys and as the FilePath of each stored record.
size_t Unit::KeptMetadataText() const {
    size_t Bytes = 0;
    for (const auto& [Path, M] : KnownMetadata)
        Bytes += Path.size() + (M ? M->FilePath.size() : 0);
    return Bytes;
}

// Drops every media memo, so the next TRT and metadata reads go back to the files.
void Unit::ForgetMedia() {
    KnownMetadata.clear();
    KnownPathText = 0;
    KnownTRT.clear();
    KnownUsed.clear();
    KnownListings.clear();
}

int32_t Unit::TRT(const Preset& P) const {
    // P is the stored preset of its key: every change to it drops the kept TRT.
    auto It = KnownTRT.find(P.PK);
    if (It == KnownTRT.end())
        It = KnownTRT.emplace(P.PK, ComputeTRT(P)).first;
    return It->second;
}

// The running time is the longest duration among pinned assets whose metadata can be read. A
// preset with none gives 0, which PlayRange treats as unplayable.
int32_t Unit::ComputeTRT(const Preset& P) const {
    int32_t Longest = 0;
    for (const CanvasInfo& C : P.Canvases)
        for (const PinnedAsset& A : C.Assets)
            if (const auto& M = LookupMetadata(A.FullPath))
                Longest = std::max(Longest, M->Duration);
    return Longest;
}

// In is InPosition capped at TRT, or TRT itself when InPosition is not positive; Out is
// OutPosition floored at 0. With TRT 10000, InPosition 0 and OutPosition 2000, In is 10000 and Out
// is 2000. An OutPosition of 10000 or more returns false.
bool Unit::PlayRange(const Preset& P, int32_t& In, int32_t& Out) const {
    const int32_t Total = TRT(P);
    In = P.InPosition > 0 ? std::min(P.InPosition, Total) : Total;
    Out = std::max(P.OutPosition, 0);
    return Total > 0 && In > Out;
}

// Companions in TakenTogether start only when PK itself is in that set and its own start
// succeeded. Companions that are already running are left alone, their failures are ignored, and
// the result is PK's status.
StatusCode Unit::Take(int32_t PK) {
    const StatusCode Status = StartRun(PK);
    if (Status == TAMSEL_STATUS_OK && TakenTogether.count(PK))
        for (int32_t Other : TakenTogether)
            if (Other != PK && !Runs.count(Other))
                StartRun(Other);
    return Status;
}

StatusCode Unit::StartRun(int32_t PK) {
    const Preset* P = Find(PK);
    Run R;
    if (!P || !PlayRange(*P, R.In, R.Out))
        return TAMSEL_STATUS_FAILED;
    const PresetState Before = StateOf(*P);
    R.Position = R.In;
    // Assigning Runs[PK] replaces any current run, so taking a playing preset restarts it from In
    // as a new Run.
    Runs[PK] = R;
    QueuePlayback(TAMSEL_PBEVENT_TAKE, PK, R.Position);
    QueueIfChanged(Before, *P);
    QueueState(TAMSEL_STATE_TIMECODE);
    return TAMSEL_STATUS_OK;
}

StatusCode Unit::End(int32_t PK) {
    auto It = Runs.find(PK);
    if (It == Runs.end())
        return TAMSEL_STATUS_FAILED;
    const int32_t Position = It->second.Position;
    Runs.erase(It);
    QueuePlayback(TAMSEL_PBEVENT_END, PK, Position);
    // Unlike StartRun, this queues the preset-states event without comparing states.
    QueueState(TAMSEL_STATE_PRESETSTATES);
    return TAMSEL_STATUS_OK;
}

StatusCode Unit::TogglePause(int32_t PK) {
    auto It = Runs.find(PK);
    if (It == Runs.end())
        return TAMSEL_STATUS_FAILED;
    return SetPaused(PK, !It->second.Paused);
}

StatusCode Unit::SetPaused(int32_t PK, bool Paused) {
    auto It = Runs.find(PK);
    if (It == Runs.end())
        return TAMSEL_STATUS_FAILED;
    Run& R = It->second;
    // Setting the paused state the run already has succeeds without queuing any event.
    if (R.Paused != Paused) {
        R.Paused = Paused;
        QueuePlayback(Paused ? TAMSEL_PBEVENT_PAUSE : TAMSEL_PBEVENT_UNPAUSE, PK, R.Position);
        QueueState(TAMSEL_STATE_PRESETSTATES);
    }
    return TAMSEL_STATUS_OK;
}

StatusCode Unit::SeekTo(int32_t PK, uint32_t Position) {
    auto It = Runs.find(PK);
    if (It == Runs.end())
        return TAMSEL_STATUS_FAILED;
    Run& R = It->second;
    // The clamp is done in 64 bits because Position may exceed INT32_MAX; for example, 3000000000
    // is clamped to In before the narrowing cast.
    const int64_t Wanted = std::clamp<int64_t>(Position, R.Out, R.In);
    R.Position = static_cast<int32_t>(Wanted);
    QueuePlayback(TAMSEL_PBEVENT_SEEK, PK, R.Position);
    return TAMSEL_STATUS_OK;
}

StatusCode Unit::GetTimeCode(int32_t PK, TimeCode& Code) const {
    auto It = Runs.find(PK);
    if (It == Runs.end())
        return TAMSEL_STATUS_FAILED;
    const Run& R = It->second;
    Code.PK = PK;
    Code.Time = R.Position;
    if (R.Paused) {
        Code.VUData = {0, 0};
    } else {
        // Two synthetic, position-driven levels in 0..255.
        const double T = R.Position;
        const auto Level = [](double V) { return static_cast<int32_t>(std::lround(std::clamp(V, 0.0, 255.0))); };
        // At position 0 the levels are 140 and 230, from sin 0 = 0 and cos 0 = 1.
        Code.VUData = {Level(140 + 100 * std::sin(T / 230.0)), Level(130 + 100 * std::cos(T / 310.0))};
    }
    return TAMSEL_STATUS_OK;
}

// Clears runs without END playback events. Only a preset-states event is queued, and none at all
// when nothing was running.
void Unit::StopAll() {
    if (Runs.empty())
        return;
    Runs.clear();
    QueueState(TAMSEL_STATE_PRESETSTATES);
}

// Once the position reaches Out, a run repeats while its loop count is below the preset's Loop, or
// forever when Loop is negative. A repeat restarts exactly at In and discards any overshoot. Each
// repeat adds one to the count, so with Loop 2 a count that starts at 0 repeats twice. Otherwise
// the run freezes paused at Out if FreezeAtEnd is set, or ends and hands its Link to the caller.
void Unit::StepPreset(int32_t PK, int32_t ElapsedMs, std::vector<int32_t>& Links) {
    auto It = Runs.find(PK);
    if (It == Runs.end() || It->second.Paused)
        return;
    Run& R = It->second;
    R.Position -= ElapsedMs;
    if (R.Position > R.Out)
        return;
    const Preset* P = Find(PK);
    // A missing preset is treated as Loop 0, with no freeze and no link.
    const int32_t Loop = P ? P->Loop : 0;
    if (Loop < 0 || R.Loop < static_cast<uint32_t>(Loop)) {
        ++R.Loop;
        R.Position = R.In;
        QueueState(TAMSEL_STATE_PRESETSTATES);
    } else if (P && P->FreezeAtEnd) {
        R.Position = R.Out;
        R.Paused = true;
        QueuePlayback(TAMSEL_PBEVENT_PAUSE, PK, R.Position);
        QueueState(TAMSEL_STATE_PRESETSTATES);
    } else {
        const int32_t Position = R.Out;
        Runs.erase(It);
        QueuePlayback(TAMSEL_PBEVENT_END, PK, Position);
        QueueState(TAMSEL_STATE_PRESETSTATES);
        if (P && P->Link != 0)
            Links.push_back(P->Link);
    }
}

// Keys are copied first because StepPreset erases finished runs. Links are taken only after every
// run has stepped, so a newly started run is not advanced in the same tick. The time-code event
// depends on whether any run was unpaused at the start.
void Unit::Tick(int32_t ElapsedMs) {
    bool Running = false;
    std::vector<int32_t> Playing;
    for (const auto& [PK, R] : Runs) {
        Playing.push_back(PK);
        Running = Running || !R.Paused;
    }
    std::vector<int32_t> Links;
    for (int32_t PK : Playing)
        StepPreset(PK, ElapsedMs, Links);
    for (int32_t PK : Links)
        Take(PK); // a link that cannot play simply does not start
    if (Running)
        QueueState(TAMSEL_STATE_TIMECODE);
    StepIngest();
}

// --- Marks -----------------------------------------------------------------

StatusCode Unit::CreateMark(int32_t PK, bool Countdown, int32_t TimeMS, const std::string& Name) {
    Preset* P = Find(PK);
    if (!P || TimeMS < 0)
        return TAMSEL_STATUS_FAILED;
    // A new ID is one above the largest key or ID in both gotos and countdowns, which keeps IDs
    // unique across the two maps. With IDs 1 and 4 the next is 5, and the mark is stored under its
    // ID.
    int32_t Max = 0;
    for (const auto* Marks : {&P->Gotos, &P->Countdowns})
        for (const auto& [Id, Mark] : *Marks)
            Max = std::max({Max, Id, Mark.ID});
    if (Max == INT32_MAX)
        return TAMSEL_STATUS_FAILED;
    PresetMark Mark{};
    Mark.ID = Max + 1;
    Mark.TimeMS = TimeMS;
    Mark.Name = Name;
    (Countdown ? P->Countdowns : P->Gotos)[Mark.ID] = Mark;
    QueueState(TAMSEL_STATE_PRESETS);
    return TAMSEL_STATUS_OK;
}

namespace {
// Several marks may share a time. The lowest ID is chosen so that the result does not depend on
// the map's iteration order.
PresetMark* MarkAt(std::unordered_map<int32_t, PresetMark>& Marks, int32_t TimeMS) {
    PresetMark* Found = nullptr;
    for (auto& [Id, Mark] : Marks)
        if (Mark.TimeMS == TimeMS && (!Found || Mark.ID < Found->ID))
            Found = &Mark;
    return Found;
}
} // namespace

StatusCode Unit::RenameMark(int32_t PK, bool Countdown, int32_t TimeMS, const std::string& Name) {
    Preset* P = Find(PK);
    PresetMark* Mark = P ? MarkAt(Countdown ? P->Countdowns : P->Gotos, TimeMS) : nullptr;
    if (!Mark)
        return TAMSEL_STATUS_FAILED;
    Mark->Name = Name;
    QueueState(TAMSEL_STATE_PRESETS);
    return TAMSEL_STATUS_OK;
}

StatusCode Unit::DeleteMark(int32_t PK, bool Countdown, int32_t TimeMS) {
    Preset* P = Find(PK);
    if (!P)
        return TAMSEL_STATUS_FAILED;
    auto& Marks = Countdown ? P->Countdowns : P->Gotos;
    PresetMark* Mark = MarkAt(Marks, TimeMS);
    if (!Mark)
        return TAMSEL_STATUS_FAILED;
    // MarkAt returns a pointer, so the entry is found again by address in order to erase it
    // through an iterator.
    for (auto It = Marks.begin(); It != Marks.end(); ++It)
        if (&It->second == Mark) {
            Marks.erase(It);
            break;
        }
    QueueState(TAMSEL_STATE_PRESETS);
    return TAMSEL_STATUS_OK;
}

} // namespace Tamsel::Standin
