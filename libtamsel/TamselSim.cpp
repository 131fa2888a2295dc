// The test-only controls of the simulated network.
#include "testing/TamselSim.h"

#include "Network.h"

#include <mutex>
#include <tuple>

namespace TamselSim {

using Tamsel::Standin::Network;

void LoadDemo() {
    Network::Instance().LoadDemo();
}

bool LoadNetworkJson(const std::string& JsonText, std::string& Error) {
    return Network::Instance().LoadJsonText(JsonText, "", Error);
}

std::vector<std::string> UnitGUIDs() {
    return Network::Instance().UnitGUIDs();
}

void SetOnline(const std::string& GUID, bool Online) {
    Network::Instance().SetOnline(GUID, Online);
}

void SetManualClock(bool Manual) {
    Network::Instance().TheClock().SetManual(Manual);
}

void Advance(int32_t Milliseconds) {
    Network::Instance().TheClock().Advance(Milliseconds);
}

void FailNextCalls(const std::string& Command, int32_t Count, Tamsel::StatusCode Status) {
    Network::Instance().FailNextCalls(Command, Count, Status);
}

// Works like FailNextCalls, except that the first Skip matching calls still succeed before Count
// calls fail with Status.
void FailCallsAfter(const std::string& Command, int32_t Skip, int32_t Count, Tamsel::StatusCode Status) {
    Network::Instance().FailNextCalls(Command, Count, Status, Skip);
}

int32_t CallCount(const std::string& Command) {
    return Network::Instance().CallCount(Command);
}

void ResetCallCounts() {
    Network::Instance().ResetCallCounts();
}

int64_t TimeInCalls() {
    return Network::Instance().CallTime();
}

void SetRoundTripDelay(int32_t Milliseconds) {
    Network::Instance().SetRoundTripDelay(Milliseconds);
}

void SelectPresets(const std::string& GUID, const std::vector<int32_t>& PKs) {
    Network::Instance().SelectPresets(GUID, PKs);
}

void SetTakenTogether(const std::string& GUID, const std::vector<int32_t>& PKs) {
    Network::Instance().SetTakenTogether(GUID, PKs);
}

size_t KeptMetadataText(const std::string& GUID) {
    return Network::Instance().KeptMetadataText(GUID);
}

void FireStateEvent(const std::string& GUID, Tamsel::StateEventType Type) {
    Network::Instance().FireState(GUID, Type);
}

void FirePlaybackEvent(const std::string& GUID, Tamsel::PlaybackEventType Event, int32_t PK, int32_t Position) {
    Network::Instance().FirePlayback(GUID, Event, PK, Position);
}

void FlushEvents() {
    Network::Instance().Events().Flush();
}

void SetRebootDuration(int32_t Milliseconds) {
    Network::Instance().SetRebootDuration(Milliseconds);
}

bool SetAssetState(const std::string& GUID, const std::string& Path, Tamsel::AssetState Status,
                   const std::string& Checksum) {
    return Network::Instance().SetAssetState(GUID, Path, Status, Checksum);
}

// Reads the texts the unit last received by upload, under the network's mutex. Returns false when
// the GUID is unknown or nothing has been uploaded, and leaves both out parameters untouched in
// that case.
bool LastUploadState(const std::string& GUID, std::string& Presets, std::string& Configuration) {
    Network& Net = Network::Instance();
    std::lock_guard<std::mutex> Guard(Net.Mutex());
    // Uses the Locked lookup because the mutex is already held here.
    const Tamsel::Standin::Unit* U = Net.FindByGUIDLocked(GUID);
    if (!U || !U->LastUpload)
        return false;
    std::tie(Presets, Configuration) = *U->LastUpload;
    return true;
}

// Stores the pair of texts for the unit's next download, replacing any pair already waiting. An
// unknown GUID is ignored.
void SetNextDownloadState(const std::string& GUID, const std::string& Presets, const std::string& Configuration) {
    Network& Net = Network::Instance();
    std::lock_guard<std::mutex> Guard(Net.Mutex());
    if (Tamsel::Standin::Unit* U = Net.FindByGUIDLocked(GUID))
        U->NextDownload.emplace(Presets, Configuration);
}

namespace {

// Changes one unit under the network's lock and reports its new outputs.
template <typename Change> void ChangeOutputs(const std::string& GUID, Change&& Apply) {
    // The change, the queued hardware-state event and the flush of all outboxes happen under one
    // hold of the network's mutex. An unknown GUID does nothing, not even a flush.
    Network& Net = Network::Instance();
    std::lock_guard<std::mutex> Guard(Net.Mutex());
    if (Tamsel::Standin::Unit* U = Net.FindByGUIDLocked(GUID)) {
        Apply(*U);
        U->QueueState(Tamsel::TAMSEL_STATE_HWSTATE);
        Net.FlushOutboxesLocked();
    }
}

} // namespace

// Assigns the Kona state exactly as given, without the model and rate checks that Restore applies.
void SetKonaStateVerbatim(const std::string& GUID, const Tamsel::KonaHardwareState& State) {
    ChangeOutputs(GUID, [&](Tamsel::Standin::Unit& U) { U.Kona = State; });
}

void SetBMDOutputsVerbatim(const std::string& GUID,
                           const std::vector<std::pair<Tamsel::ResolutionMode, Tamsel::RefreshMode>>& Outputs) {
    // Replaces the whole BMD list, so its length sets how many outputs later restores and encodes
    // see.
    ChangeOutputs(GUID, [&](Tamsel::Standin::Unit& U) { U.BMDOutputs = Outputs; });
}

bool PutAsset(const std::string& GUID, const Tamsel::Asset& Record) {
    return Network::Instance().PutAsset(GUID, Record);
}

bool FailNextIngests(const std::string& GUID, int32_t Count) {
    return Network::Instance().FailNextIngests(GUID, Count);
}

} // namespace TamselSim
