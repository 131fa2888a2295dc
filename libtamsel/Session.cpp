// Tamsel::Session over the simulated network: every command checks the
// connection, applies the test controls and runs on the bound unit under the
// network lock.
#include "LogsArchive.h"
#include "Network.h"
#include "StateCodec.h"
#include "TamselSession.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <fstream>
#include <tuple>

namespace Tamsel {

using Standin::Network;
using Standin::Unit;

namespace {

// Adds the time from its making to its end to the network's time inside
// commands (measured for benchmarks).
class CommandTimer {
public:
    // Runs on every exit from the enclosing command, including early fault returns and thrown
    // exceptions, so those calls are timed too.
    ~CommandTimer() {
        const auto Spent = std::chrono::steady_clock::now() - Start;
        Network::Instance().AddCallTime(std::chrono::duration_cast<std::chrono::nanoseconds>(Spent).count());
    }

private:
    // Set at construction, so a timer declared first also counts the wait for the network lock.
    const std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
};

} // namespace

struct Session::Impl {
    std::string Host;
    // Empty until a connection succeeds; Call treats an unresolvable binding as a network error.
    std::optional<Standin::UnitBinding> Binding; // guarded by the network lock
    std::string HostOS;                          // guarded by the network lock
    // Atomic so the timeout can be read and set without taking the network lock.
    std::atomic<int64_t> TimeoutSecs{10};
    // Registered with the event dispatcher in the constructor and removed in the destructor.
    Standin::EventDispatcher::ListenerId Listener = 0;

    // Binds to the online unit at Host; false when there is none.
    bool ConnectLocked(Network& Net) {
        // Needs the network mutex held. When no unit is found, the earlier Binding and HostOS are
        // left as they were.
        Unit* U = Net.FindByAddressLocked(Host);
        if (!U)
            return false;
        Binding = Net.BindingOfLocked(*U);
        HostOS = U->HostOS;
        // Points this session's listener at the new binding so the unit's events reach its
        // callbacks.
        Net.Events().Bind(Listener, Binding);
        return true;
    }

    // Every command follows the same order: time it, let BeginCall end it early with a status,
    // take the network lock, resolve the bound unit or return NETWORKERROR, run the body, then
    // flush the outboxes while still holding the lock.
    template <class Body> StatusCode Call(const char* Name, Body&& Run) {
        const CommandTimer Timer;
        Network& Net = Network::Instance();
        // BeginCall runs before the lock is taken, and a returned status ends the command without
        // touching the unit.
        if (auto Fault = Net.BeginCall(Name, TimeoutSecs.load()))
            return *Fault;
        std::lock_guard<std::mutex> Guard(Net.Mutex());
        Unit* U = Net.BoundLocked(Binding);
        if (!U)
            return TAMSEL_STATUS_NETWORKERROR;
        // Preset so that a std::exception thrown by the body is reported as an internal error;
        // other exception types propagate.
        StatusCode Status = TAMSEL_STATUS_INTERNALERROR;
        try {
            Status = Run(Net, *U);
        } catch (const std::exception&) {
            // A failing file operation on a simulated drive; the unit reports an internal error.
        }
        // Runs whether the body returned or threw.
        Net.FlushOutboxesLocked();
        return Status;
    }
};

// NumAttempts is ignored and the host is tried once. If that fails the session stays unbound, and
// commands return NETWORKERROR until Reconnect succeeds.
Session::Session(const std::string& IP, int32_t /*NumAttempts*/) : P(std::make_unique<Impl>()) {
    Network& Net = Network::Instance();
    P->Host = IP;
    P->Listener = Net.Events().AddListener();
    std::lock_guard<std::mutex> Guard(Net.Mutex());
    P->ConnectLocked(Net);
}

Session::~Session() {
    // Only the listener is released; the binding dies with Impl.
    Network::Instance().Events().RemoveListener(P->Listener);
}

bool Session::Connected() {
    const CommandTimer Timer;
    Network& Net = Network::Instance();
    // Counted, but BeginCall is skipped, so injected faults and the timeout never apply to this
    // check.
    Net.CountCall("Connected");
    std::lock_guard<std::mutex> Guard(Net.Mutex());
    return Net.BoundLocked(P->Binding) != nullptr;
}

bool Session::HasConnectionError() {
    const CommandTimer Timer;
    Network& Net = Network::Instance();
    Net.CountCall("HasConnectionError");
    std::lock_guard<std::mutex> Guard(Net.Mutex());
    return Net.BoundLocked(P->Binding) == nullptr;
}

std::string Session::GetHost() {
    Network& Net = Network::Instance();
    // Locked because Reconnect can change Host under the same lock.
    std::lock_guard<std::mutex> Guard(Net.Mutex());
    return P->Host;
}

std::string Session::GetHostOS() {
    Network& Net = Network::Instance();
    std::lock_guard<std::mutex> Guard(Net.Mutex());
    return P->HostOS;
}

bool Session::Reconnect(const std::string& Host) {
    const CommandTimer Timer;
    Network& Net = Network::Instance();
    // A fault from BeginCall makes the reconnect fail without changing the host.
    if (Net.BeginCall("Reconnect", P->TimeoutSecs.load()))
        return false;
    std::lock_guard<std::mutex> Guard(Net.Mutex());
    // An empty host or the current host keeps the old target and only retries the connection.
    if (!Host.empty() && Host != P->Host) {
        // A new host: the session no longer talks to the old unit, whatever happens next.
        P->Host = Host;
        // The binding is dropped and the listener unbound before connecting, so a failed connect
        // to a new host leaves the session unbound.
        P->Binding.reset();
        Net.Events().Bind(P->Listener, P->Binding);
    }
    if (P->ConnectLocked(Net))
        return true;
    // For the same host, a failed lookup still counts as connected when the existing binding
    // resolves.
    return Net.BoundLocked(P->Binding) != nullptr;
}

int64_t Session::GetCommandTimeoutSecs() {
    return P->TimeoutSecs.load();
}

void Session::SetCommandTimeoutSecs(int64_t Seconds) {
    // Not validated; later commands pass it to BeginCall.
    P->TimeoutSecs = Seconds;
}

void Session::SetStateEventCallback(StateEventType Type, StateEventFunc Func, void* Context) {
    // Stored per listener in the dispatcher, without the network lock or call counting.
    Network::Instance().Events().SetStateCallback(P->Listener, Type, Func, Context);
}

void Session::SetPlaybackEventCallback(PlaybackEventFunc Func, void* Context) {
    Network::Instance().Events().SetPlaybackCallback(P->Listener, Func, Context);
}

// --- Unit state ----------------------------------------------------------------

StatusCode Session::SynchronizerBusy(bool& Busy) {
    return P->Call("SynchronizerBusy", [&](Network&, Unit&) {
        // The simulated synchronizer always reports idle.
        Busy = false;
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::ReadLog(const std::string& Name, int32_t A, int32_t B, int32_t C, std::string& Text) {
    // A: first line, B: number of lines (0 or less: to the end), C: unused level filter.
    (void)C;
    return P->Call("ReadLog", [&](Network&, Unit& U) {
        // Unknown log names and negative A fail, leaving Text unchanged.
        auto It = U.Logs.find(Name);
        if (It == U.Logs.end() || A < 0)
            return TAMSEL_STATUS_FAILED;
        std::string Out;
        const auto& Lines = It->second;
        for (size_t I = static_cast<size_t>(A); I < Lines.size() && (B <= 0 || I < static_cast<size_t>(A) + B); ++I)
            Out += Lines[I] + "\n";
        Text = Out;
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::GetLogsZip(std::vector<uint8_t>& Zip) {
    return P->Call("GetLogsZip", [&](Network&, Unit& U) {
        // Built from the unit's in-memory logs; nothing is read from disk.
        Zip = Standin::LogsArchive::Zip(U.Logs);
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::ExportLogsZip(const std::string& Path) {
    return P->Call("ExportLogsZip", [&](Network&, Unit& U) {
        const std::vector<uint8_t> Zip = Standin::LogsArchive::Zip(U.Logs);
        // Truncates an existing file at Path before anything is written.
        std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
        if (!Out || Path.empty())
            return TAMSEL_STATUS_FAILED;
        Out.write(reinterpret_cast<const char*>(Zip.data()), static_cast<std::streamsize>(Zip.size()));
        // FAILED when the write leaves the stream in a failed state.
        return Out ? TAMSEL_STATUS_OK : TAMSEL_STATUS_FAILED;
    });
}

StatusCode Session::IsMirror(bool& IsMirrorUnit) {
    return P->Call("IsMirror", [&](Network&, Unit& U) {
        IsMirrorUnit = U.Role == TAMSEL_ROLE_MIRROR;
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::GetSupportsLumar(bool& Supports) {
    return P->Call("GetSupportsLumar", [&](Network&, Unit& U) {
        Supports = U.SupportsLumar;
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::GetIsServerUnit(bool& IsServer) {
    return P->Call("GetIsServerUnit", [&](Network&, Unit& U) {
        // Every unit type other than ZIREL counts as a server.
        IsServer = U.Type != TAMSEL_UTYPE_ZIREL;
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::DetectUpdate(bool& Available, std::string& Version) {
    return P->Call("DetectUpdate", [&](Network&, Unit& U) {
        // Available is true exactly when AvailableUpdate is non-empty, and Version is copied
        // either way.
        Available = !U.AvailableUpdate.empty();
        Version = U.AvailableUpdate;
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::BeginUpdate() {
    // The update takes effect at once: the version is replaced and the pending update cleared, so
    // DetectUpdate then reports none.
    return P->Call("BeginUpdate", [&](Network&, Unit& U) {
        if (U.AvailableUpdate.empty())
            return TAMSEL_STATUS_FAILED;
        U.ServerVersion = U.AvailableUpdate;
        U.AvailableUpdate.clear();
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::GetServerVersion(std::string& Version) {
    return P->Call("GetServerVersion", [&](Network&, Unit& U) {
        Version = U.ServerVersion;
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::GetUnitType(UnitType& Type) {
    return P->Call("GetUnitType", [&](Network&, Unit& U) {
        Type = U.Type;
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::GetUnitID(std::string& GUID, std::string& Nickname) {
    return P->Call("GetUnitID", [&](Network&, Unit& U) {
        GUID = U.GUID;
        Nickname = U.DisplayNickname();
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::SetUnitNickname(const std::string& Name) {
    return P->Call("SetUnitNickname", [&](Network&, Unit& U) {
        // A nickname equal to the GUID is stored as empty.
        U.Nickname = Name == U.GUID ? std::string() : Name;
        return TAMSEL_STATUS_OK;
    });
}

// --- Mirrors -------------------------------------------------------------------

StatusCode Session::GetDesignatedPrimary(Mirror& Primary) {
    return P->Call("GetDesignatedPrimary", [&](Network& Net, Unit& U) {
        // Primary is computed by the network from the mirror setup, not stored on the unit.
        Primary = Net.DesignatedPrimaryLocked(U);
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::GetEffectivePrimary(Mirror& Primary) {
    return P->Call("GetEffectivePrimary", [&](Network& Net, Unit& U) {
        Primary = Net.EffectivePrimaryLocked(U);
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::GetCurrentRole(UnitRole& Role) {
    return P->Call("GetCurrentRole", [&](Network&, Unit& U) {
        Role = U.Role;
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::GetMirrors(std::vector<Mirror>& Mirrors) {
    return P->Call("GetMirrors", [&](Network& Net, Unit& U) {
        Mirrors = Net.MirrorsLocked(U);
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::AddMirror(const std::string& Address) {
    // The status comes from the network's own check of the address.
    return P->Call("AddMirror", [&](Network& Net, Unit& U) { return Net.AddMirrorLocked(U, Address); });
}

StatusCode Session::DeconfigureSync() {
    return P->Call("DeconfigureSync", [&](Network& Net, Unit& U) {
        Net.DeconfigureSyncLocked(U);
        return TAMSEL_STATUS_OK;
    });
}

// --- Outputs -------------------------------------------------------------------

StatusCode Session::GetKonaHardwareState(KonaHardwareState& State) {
    return P->Call("GetKonaHardwareState", [&](Network&, Unit& U) { return U.GetKonaHardwareState(State); });
}

StatusCode Session::SetKonaHardwareMode(const std::array<ResolutionMode, 4>& Resolutions, RefreshMode RefreshRate,
                                        Tamsel::HDRMode HDRMode, EOTFMode EOTFSetting, bool ConstLumin,
                                        KonaAudioConfig AudioConfig) {
    return P->Call("SetKonaHardwareMode", [&](Network&, Unit& U) {
        // All settings go to the unit, which does its own validation.
        return U.SetKonaHardwareMode(Resolutions, RefreshRate, HDRMode, EOTFSetting, ConstLumin, AudioConfig);
    });
}

StatusCode Session::GetBMDResolution(uint32_t Index, ResolutionMode& Mode, RefreshMode& Rate) {
    return P->Call("GetBMDResolution", [&](Network&, Unit& U) { return U.GetBMDResolution(Index, Mode, Rate); });
}

StatusCode Session::SetBMDResolution(uint32_t Index, ResolutionMode Mode, RefreshMode Rate) {
    return P->Call("SetBMDResolution", [&](Network&, Unit& U) { return U.SetBMDResolution(Index, Mode, Rate); });
}

StatusCode Session::GetSupportedSinks(std::vector<std::string>& Sinks) {
    return P->Call("GetSupportedSinks", [&](Network&, Unit& U) {
        Sinks = U.Sinks;
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::GetGenlockSettings(GenlockSettings& Settings) {
    return P->Call("GetGenlockSettings", [&](Network&, Unit& U) {
        Settings = U.Genlock;
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::SetHorzGenlock(int32_t Value) {
    return P->Call("SetHorzGenlock", [&](Network&, Unit& U) {
        // Stored without a range check, and a hardware-state event is queued for the unit's
        // sessions.
        U.Genlock.HorzValue = Value;
        U.QueueState(TAMSEL_STATE_HWSTATE);
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::SetVertGenlock(int32_t Value) {
    return P->Call("SetVertGenlock", [&](Network&, Unit& U) {
        U.Genlock.VertValue = Value;
        U.QueueState(TAMSEL_STATE_HWSTATE);
        return TAMSEL_STATUS_OK;
    });
}

// --- Network -------------------------------------------------------------------

StatusCode Session::GetIP(int32_t AdapterID, NetworkInfo& Info) {
    return P->Call("GetIP", [&](Network&, Unit& U) {
        // AdapterID indexes Adapters directly; out-of-range ids fail and leave Info unchanged.
        if (AdapterID < 0 || static_cast<size_t>(AdapterID) >= U.Adapters.size())
            return TAMSEL_STATUS_FAILED;
        Info = U.Adapters[static_cast<size_t>(AdapterID)];
        return TAMSEL_STATUS_OK;
    });
}

namespace {
bool IsDottedQuad(const std::string& Text) {
    int Parts = 0, Digits = 0, Value = 0;
    for (size_t I = 0; I <= Text.size(); ++I) {
        if (I == Text.size() || Text[I] == '.') {
            if (Digits == 0 || Value > 255)
                return false;
            ++Parts;
            Digits = Value = 0;
        } else if (Text[I] >= '0' && Text[I] <= '9' && Digits < 3) {
            Value = Value * 10 + (Text[I] - '0');
            ++Digits;
        } else {
            return false;
        }
    }
    return Parts == 4;
}
} // namespace

StatusCode Session::SetIP(const NetworkInfo& Info) {
    return P->Call("SetIP", [&](Network&, Unit& U) {
        // Both addresses are checked before any change, so a bad subnet leaves the IP untouched
        // too.
        if (Info.AdapterID < 0 || static_cast<size_t>(Info.AdapterID) >= U.Adapters.size() || !IsDottedQuad(Info.IP) ||
            !IsDottedQuad(Info.Subnet))
            return TAMSEL_STATUS_FAILED;
        NetworkInfo& A = U.Adapters[static_cast<size_t>(Info.AdapterID)];
        // Only IP and Subnet are copied; the adapter's other fields keep their values.
        A.IP = Info.IP;
        A.Subnet = Info.Subnet;
        return TAMSEL_STATUS_OK;
    });
}

// --- Presets and playback ----------------------------------------------------------

StatusCode Session::GetPresets(std::vector<Preset>& Presets) {
    return P->Call("GetPresets", [&](Network&, Unit& U) { return U.GetPresets(Presets); });
}

StatusCode Session::GetPresetStates(std::vector<PresetState>& States) {
    return P->Call("GetPresetStates", [&](Network&, Unit& U) { return U.GetPresetStates(States); });
}

StatusCode Session::GetTimeCode(int32_t PK, TimeCode& Code) {
    return P->Call("GetTimeCode", [&](Network&, Unit& U) { return U.GetTimeCode(PK, Code); });
}

StatusCode Session::CreatePreset(const Preset& Preset) {
    return P->Call("CreatePreset", [&](Network&, Unit& U) { return U.CreatePreset(Preset); });
}

StatusCode Session::UpdatePreset(const Preset& Preset) {
    return P->Call("UpdatePreset", [&](Network&, Unit& U) { return U.UpdatePreset(Preset); });
}

StatusCode Session::DeletePreset(int32_t PK) {
    return P->Call("DeletePreset", [&](Network&, Unit& U) { return U.DeletePreset(PK); });
}

StatusCode Session::MovePreset(int32_t PK, const std::string& TabID, uint32_t Index) {
    return P->Call("MovePreset", [&](Network&, Unit& U) { return U.MovePreset(PK, TabID, Index); });
}

StatusCode Session::ReorderPresets(int32_t PK, int32_t Index) {
    return P->Call("ReorderPresets", [&](Network&, Unit& U) { return U.ReorderPresets(PK, Index); });
}

StatusCode Session::SelectPreset(int32_t PK) {
    return P->Call("SelectPreset", [&](Network&, Unit& U) { return U.SelectPreset(PK); });
}

StatusCode Session::SelectNext() {
    // Next and previous map to steps of +1 and -1.
    return P->Call("SelectNext", [&](Network&, Unit& U) { return U.SelectStep(+1); });
}

StatusCode Session::SelectPrev() {
    return P->Call("SelectPrev", [&](Network&, Unit& U) { return U.SelectStep(-1); });
}

StatusCode Session::Take(int32_t PK) {
    return P->Call("Take", [&](Network&, Unit& U) { return U.Take(PK); });
}

StatusCode Session::TakeNext() {
    return P->Call("TakeNext", [&](Network&, Unit& U) { return U.TakeStep(+1); });
}

StatusCode Session::TakePrev() {
    return P->Call("TakePrev", [&](Network&, Unit& U) { return U.TakeStep(-1); });
}

StatusCode Session::End(int32_t PK) {
    return P->Call("End", [&](Network&, Unit& U) { return U.End(PK); });
}

StatusCode Session::Pause(int32_t PK) {
    // Pause toggles the paused state, while SetPause and UnsetPause force it.
    return P->Call("Pause", [&](Network&, Unit& U) { return U.TogglePause(PK); });
}

StatusCode Session::SetPause(int32_t PK) {
    return P->Call("SetPause", [&](Network&, Unit& U) { return U.SetPaused(PK, true); });
}

StatusCode Session::UnsetPause(int32_t PK) {
    return P->Call("UnsetPause", [&](Network&, Unit& U) { return U.SetPaused(PK, false); });
}

StatusCode Session::SetPausedState(int32_t PK, bool Paused) {
    return P->Call("SetPausedState", [&](Network&, Unit& U) { return U.SetPaused(PK, Paused); });
}

StatusCode Session::SeekTo(int32_t PK, uint32_t Position) {
    return P->Call("SeekTo", [&](Network&, Unit& U) { return U.SeekTo(PK, Position); });
}

// --- Marks -----------------------------------------------------------------------

StatusCode Session::CreateGoto(int32_t PK, int32_t TimeMS, const std::string& Name) {
    // Gotos and countdowns share the unit's mark functions; the bool is true for countdowns.
    return P->Call("CreateGoto", [&](Network&, Unit& U) { return U.CreateMark(PK, false, TimeMS, Name); });
}

StatusCode Session::RenameGoto(int32_t PK, int32_t TimeMS, const std::string& Name) {
    return P->Call("RenameGoto", [&](Network&, Unit& U) { return U.RenameMark(PK, false, TimeMS, Name); });
}

StatusCode Session::DeleteGoto(int32_t PK, int32_t TimeMS) {
    return P->Call("DeleteGoto", [&](Network&, Unit& U) { return U.DeleteMark(PK, false, TimeMS); });
}

StatusCode Session::CreateCountdown(int32_t PK, int32_t TimeMS, const std::string& Name) {
    return P->Call("CreateCountdown", [&](Network&, Unit& U) { return U.CreateMark(PK, true, TimeMS, Name); });
}

StatusCode Session::RenameCountdown(int32_t PK, int32_t TimeMS, const std::string& Name) {
    return P->Call("RenameCountdown", [&](Network&, Unit& U) { return U.RenameMark(PK, true, TimeMS, Name); });
}

StatusCode Session::DeleteCountdown(int32_t PK, int32_t TimeMS) {
    return P->Call("DeleteCountdown", [&](Network&, Unit& U) { return U.DeleteMark(PK, true, TimeMS); });
}

// --- Assets and drives ---------------------------------------------------------------

StatusCode Session::GetAssets(std::vector<Asset>& Assets) {
    return P->Call("GetAssets", [&](Network&, Unit& U) { return U.GetAssets(Assets); });
}

StatusCode Session::ReadAssetMetadata(const std::string& Path, AssetMetadata& Metadata) {
    return P->Call("ReadAssetMetadata", [&](Network&, Unit& U) { return U.ReadAssetMetadata(Path, Metadata); });
}

StatusCode Session::InstallAsset(const std::string& Source, const std::string& WatchPath) {
    return P->Call("InstallAsset", [&](Network&, Unit& U) { return U.InstallAsset(Source, WatchPath); });
}

StatusCode Session::DeleteAsset(const std::string& Path) {
    return P->Call("DeleteAsset", [&](Network&, Unit& U) { return U.DeleteAsset(Path); });
}

StatusCode Session::RenameAsset(const std::string& From, const std::string& To) {
    return P->Call("RenameAsset", [&](Network&, Unit& U) { return U.RenameAsset(From, To); });
}

StatusCode Session::ManualAddAsset(const std::string& Path) {
    return P->Call("ManualAddAsset", [&](Network&, Unit& U) { return U.ManualAddAsset(Path); });
}

StatusCode Session::ManualForgetAsset(const std::string& Path) {
    return P->Call("ManualForgetAsset", [&](Network&, Unit& U) { return U.ManualForgetAsset(Path); });
}

StatusCode Session::GetWatchPaths(std::vector<std::string>& Paths) {
    return P->Call("GetWatchPaths", [&](Network&, Unit& U) {
        Paths = U.WatchPaths;
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::AddWatchPath(const std::string& Path) {
    return P->Call("AddWatchPath", [&](Network&, Unit& U) { return U.AddWatchPath(Path); });
}

StatusCode Session::DeleteWatchPath(const std::string& Path) {
    return P->Call("DeleteWatchPath", [&](Network&, Unit& U) { return U.DeleteWatchPath(Path); });
}

StatusCode Session::GetDisks(std::vector<Drive>& Drives) {
    return P->Call("GetDisks", [&](Network&, Unit& U) { return U.GetDisks(Drives); });
}

StatusCode Session::GetDiskAssets(std::vector<ExternalAsset>& Entries, const std::string& DriveName,
                                  const std::string& Subpath) {
    return P->Call("GetDiskAssets", [&](Network&, Unit& U) { return U.GetDiskAssets(Entries, DriveName, Subpath); });
}

StatusCode Session::EjectDisk(const std::string& Mountpoint) {
    return P->Call("EjectDisk", [&](Network&, Unit& U) { return U.EjectDisk(Mountpoint); });
}

// --- Whole state -----------------------------------------------------------------------

StatusCode Session::DownloadState(std::string& Presets, std::string& Configuration) {
    return P->Call("DownloadState", [&](Network&, Unit& U) {
        // A queued NextDownload is returned once and then cleared; later calls encode the unit's
        // current state.
        if (U.NextDownload) {
            std::tie(Presets, Configuration) = *U.NextDownload;
            U.NextDownload.reset();
            return TAMSEL_STATUS_OK;
        }
        Presets = Standin::StateCodec::EncodePresets(U.PresetList());
        Configuration = Standin::StateCodec::EncodeConfiguration(U);
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::UploadState(const std::string& Presets, const std::string& Configuration) {
    return P->Call("UploadState", [&](Network&, Unit& U) {
        // Recorded before restoring, so LastUpload holds the upload even when Restore fails.
        U.LastUpload.emplace(Presets, Configuration);
        return Standin::StateCodec::Restore(U, Presets, Configuration) ? TAMSEL_STATUS_OK : TAMSEL_STATUS_FAILED;
    });
}

// --- Power and services ------------------------------------------------------------------

StatusCode Session::RebootTamsel() {
    return P->Call("RebootTamsel", [&](Network& Net, Unit& U) {
        // Takes the unit offline for the network's reboot duration; the soft reboot below does the
        // same.
        Net.TakeOfflineLocked(U, Net.RebootDurationMs());
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::SoftRebootTamsel() {
    return P->Call("SoftRebootTamsel", [&](Network& Net, Unit& U) {
        Net.TakeOfflineLocked(U, Net.RebootDurationMs());
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::ShutdownTamsel() {
    return P->Call("ShutdownTamsel", [&](Network& Net, Unit& U) {
        // Passes a duration of 0 instead of the reboot duration.
        Net.TakeOfflineLocked(U, 0);
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::ExitSupervisor() {
    return P->Call("ExitSupervisor", [&](Network&, Unit& U) {
        // Every spoke is marked stopped, and the call succeeds even when the unit has none.
        for (auto& [Name, Running] : U.Spokes)
            Running = false;
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::StartSpoke(const std::string& Name) {
    return P->Call("StartSpoke", [&](Network&, Unit& U) {
        auto It = U.Spokes.find(Name);
        // Fails for an unknown spoke or one already running.
        if (It == U.Spokes.end() || It->second)
            return TAMSEL_STATUS_FAILED;
        It->second = true;
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::RestartSpoke(const std::string& Name) {
    return P->Call("RestartSpoke", [&](Network&, Unit& U) {
        auto It = U.Spokes.find(Name);
        // Unlike StartSpoke, a running spoke is accepted and stays running.
        if (It == U.Spokes.end())
            return TAMSEL_STATUS_FAILED;
        It->second = true;
        return TAMSEL_STATUS_OK;
    });
}

StatusCode Session::KillSpoke(const std::string& Name) {
    return P->Call("KillSpoke", [&](Network&, Unit& U) {
        auto It = U.Spokes.find(Name);
        // Fails for an unknown spoke or one already stopped.
        if (It == U.Spokes.end() || !It->second)
            return TAMSEL_STATUS_FAILED;
        It->second = false;
        return TAMSEL_STATUS_OK;
    });
}

// --- Free functions --------------------------------------------------------------------------

std::vector<LANTamsel> GetLANTamsels() {
    Network& Net = Network::Instance();
    // Counted, but BeginCall is skipped and the call is not timed, so injected faults never apply.
    Net.CountCall("GetLANTamsels");
    std::lock_guard<std::mutex> Guard(Net.Mutex());
    return Net.LANTamselsLocked();
}

} // namespace Tamsel
