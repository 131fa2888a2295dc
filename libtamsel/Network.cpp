/*
 * Runs the process-wide simulated network as a singleton created on first use. Its units come from
 * the JSON file named by TAMSEL_SIM_NETWORK, or otherwise from the demo folder. Lock guards the
 * unit list, the generation, the reboot length and the scratch folder. CallLock guards the
 * per-name failure table and the call counters, so call bookkeeping does not take Lock. Changes to
 * units queue events in each unit's Outbox, and FlushOutboxesLocked posts them to the dispatcher
 * while Lock is held, each stamped with a GUID, generation and epoch binding. The clock thread
 * drives Tick, and methods ending in Locked expect the caller to hold Lock.
 */
#include "Network.h"

#include "NetworkJson.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <unistd.h>

#ifndef TAMSEL_SIM_DEMO_DIR
// With no build-time folder, the demo network is read from network.json in the working directory.
#define TAMSEL_SIM_DEMO_DIR "."
#endif

namespace Tamsel::Standin {

namespace fs = std::filesystem;

namespace {
constexpr const char* NetworkVariable = "TAMSEL_SIM_NETWORK";
} // namespace

// The local static is initialised once, even with concurrent first calls. The atexit lambda
// captures nothing, so it converts to the plain function pointer atexit needs, and it reaches the
// same object through Instance.
Network& Network::Instance() {
    // Never destroyed: sessions may outlive static destruction. The threads are
    // stopped and the scratch folder removed at exit.
    static Network* const Net = [] {
        auto* N = new Network();
        std::atexit([] { Network::Instance().Shutdown(); });
        return N;
    }();
    return *Net;
}

// The clock callback calls Tick on this object. The network is loaded in the body, after both
// members exist.
Network::Network()
    : Dispatcher(std::make_unique<EventDispatcher>()),
      Ticker(std::make_unique<Clock>([this](int32_t Ms) { Tick(Ms); })) {
    // An unset or empty variable falls back to the demo. A named file that fails to load leaves an
    // empty network, because every failing load path replaces the units with none.
    if (const char* File = std::getenv(NetworkVariable); File && *File) {
        std::string Error;
        if (!LoadJsonFile(File, Error))
            std::cerr << "tamsel: cannot load the simulated network from " << File << ": " << Error
                      << "; the network is empty" << std::endl;
    } else {
        LoadDemo();
    }
}

void Network::Shutdown() {
    if (::getpid() != Owner)
        return; // a forked child: the threads and the drive folders are its parent's
    // Tick runs under Lock, so the threads are stopped before Lock is taken.
    Ticker->Stop();
    Dispatcher->Stop();
    std::lock_guard<std::mutex> Guard(Lock);
    // Scratch is only touched under Lock, so no load can create a new folder while it is being
    // removed.
    Scratch.RemoveAll();
}

// --- Configuration -----------------------------------------------------------

void Network::Replace(std::vector<std::unique_ptr<Unit>> NewUnits) {
    // The caller holds Lock, and the old units are destroyed here. The generation bump makes every
    // earlier UnitBinding fail in BoundLocked, even when a new unit reuses the same GUID.
    Units = std::move(NewUnits);
    ++Generation;
    // Faults asked for the old network and not yet hit are not the new one's.
    std::lock_guard<std::mutex> Guard(CallLock);
    // This is taken inside Lock, so the order is Lock then CallLock. The call bookkeeping below
    // takes CallLock alone.
    Faults.clear();
}

bool Network::LoadJsonText(const std::string& Text, const std::string& BaseDir, std::string& Error) {
    std::lock_guard<std::mutex> Guard(Lock);
    // An empty BaseDir resolves relative drive sources against the working directory. Every load
    // gets a fresh scratch folder, even one whose parse then fails.
    auto Parsed = NetworkJson::Parse(Text, BaseDir.empty() ? fs::current_path() : fs::path(BaseDir),
                                     Scratch.NewNetworkFolder(), Error);
    // A failed parse empties the network instead of keeping the previous units.
    Replace(Parsed ? std::move(*Parsed) : std::vector<std::unique_ptr<Unit>>());
    return Parsed.has_value();
}

bool Network::LoadJsonFile(const std::string& Path, std::string& Error) {
    std::ifstream In(Path, std::ios::binary);
    if (!In) {
        Error = "cannot read the file";
        std::lock_guard<std::mutex> Guard(Lock);
        Replace({});
        return false;
    }
    std::ostringstream Text;
    Text << In.rdbuf();
    std::error_code Ec;
    // absolute returns an empty path on error, so the parent is empty and LoadJsonText falls back
    // to the working directory.
    const fs::path Folder = fs::absolute(Path, Ec).parent_path();
    return LoadJsonText(Text.str(), Folder.string(), Error);
}

void Network::LoadDemo() {
    std::string Error;
    const std::string File = std::string(TAMSEL_SIM_DEMO_DIR) + "/network.json";
    if (!LoadJsonFile(File, Error))
        std::cerr << "tamsel: cannot load the demo network from " << File << ": " << Error << std::endl;
}

// Lists units in configuration order, offline ones included.
std::vector<std::string> Network::UnitGUIDs() {
    std::lock_guard<std::mutex> Guard(Lock);
    std::vector<std::string> GUIDs;
    for (const auto& U : Units)
        GUIDs.push_back(U->GUID);
    return GUIDs;
}

// An unknown GUID is ignored.
void Network::SetOnline(const std::string& GUID, bool Online) {
    std::lock_guard<std::mutex> Guard(Lock);
    Unit* U = FindByGUIDLocked(GUID);
    if (!U)
        return;
    if (!Online) {
        // Only a change from online to offline bumps the epoch, so a repeated offline call or a
        // return to online leaves existing bindings as they were.
        if (U->Online)
            ++U->Epoch; // its sessions lose the connection at once
        U->Online = false;
    } else {
        U->Online = true;
    }
    // Cancels any pending reboot either way, so Tick never brings back a unit that was switched
    // off here.
    U->RebootRemainingMs = 0;
}

void Network::SetRebootDuration(int32_t Milliseconds) {
    std::lock_guard<std::mutex> Guard(Lock);
    // Clamped to at least 1 ms. Tick counts down only positive times, and a remaining time of 0
    // means offline until brought back.
    RebootMs = std::max(Milliseconds, 1);
}

void Network::SelectPresets(const std::string& GUID, const std::vector<int32_t>& PKs) {
    std::lock_guard<std::mutex> Guard(Lock);
    if (Unit* U = FindByGUIDLocked(GUID)) {
        U->SelectSeveral(PKs);
        // Flushed at once, so the events do not wait for the next clock tick.
        FlushOutboxesLocked();
    }
}

// Replaces the whole set, and duplicate keys collapse. Nothing is queued, so there is nothing to
// flush.
void Network::SetTakenTogether(const std::string& GUID, const std::vector<int32_t>& PKs) {
    std::lock_guard<std::mutex> Guard(Lock);
    if (Unit* U = FindByGUIDLocked(GUID))
        U->TakenTogether = std::set<int32_t>(PKs.begin(), PKs.end());
}

// An unknown GUID reports 0.
size_t Network::KeptMetadataText(const std::string& GUID) {
    std::lock_guard<std::mutex> Guard(Lock);
    const Unit* U = FindByGUIDLocked(GUID);
    return U ? U->KeptMetadataText() : 0;
}

void Network::FireState(const std::string& GUID, StateEventType Type) {
    std::lock_guard<std::mutex> Guard(Lock);
    if (Unit* U = FindByGUIDLocked(GUID)) {
        U->QueueState(Type);
        FlushOutboxesLocked();
    }
}

void Network::FirePlayback(const std::string& GUID, PlaybackEventType Event, int32_t PK, int32_t Position) {
    std::lock_guard<std::mutex> Guard(Lock);
    if (Unit* U = FindByGUIDLocked(GUID)) {
        U->QueuePlayback(Event, PK, Position);
        FlushOutboxesLocked();
    }
}

bool Network::SetAssetState(const std::string& GUID, const std::string& Path, AssetState Status,
                            const std::string& Checksum) {
    std::lock_guard<std::mutex> Guard(Lock);
    Unit* U = FindByGUIDLocked(GUID);
    // Nothing is flushed when the GUID is unknown or the unit rejects the change.
    if (!U || !U->SetAssetState(Path, Status, Checksum))
        return false;
    FlushOutboxesLocked();
    return true;
}

bool Network::PutAsset(const std::string& GUID, const Asset& Record) {
    std::lock_guard<std::mutex> Guard(Lock);
    Unit* U = FindByGUIDLocked(GUID);
    if (!U)
        return false;
    U->PutAsset(Record);
    FlushOutboxesLocked();
    return true;
}

bool Network::FailNextIngests(const std::string& GUID, int32_t Count) {
    std::lock_guard<std::mutex> Guard(Lock);
    Unit* U = FindByGUIDLocked(GUID);
    if (!U)
        return false;
    // This only arms the unit's counter. No event is queued, so there is no flush.
    U->FailNextIngests(Count);
    return true;
}

// --- Calls -------------------------------------------------------------------

std::optional<StatusCode> Network::BeginCall(const char* Name, int64_t TimeoutSecs) {
    {
        // Every call is counted, including those that then fail. With Skip 1 and Count 2, the
        // first call proceeds, the next two fail with Status, the entry is erased, and later calls
        // proceed.
        std::lock_guard<std::mutex> Guard(CallLock);
        ++Counts[Name];
        auto It = Faults.find(Name);
        if (It != Faults.end() && It->second.Skip > 0) {
            --It->second.Skip;
        } else if (It != Faults.end() && It->second.Count > 0) {
            const StatusCode Status = It->second.Status;
            if (--It->second.Count == 0)
                Faults.erase(It);
            // A failing call returns at once, without the round-trip delay.
            return Status;
        }
    }
    // The delay is read atomically, after CallLock is released, so a sleeping call blocks no one
    // else.
    int64_t Delay = DelayMs.load();
    // A negative timeout means no cap. A 1500 ms delay with a 1 s timeout sleeps 1000 ms, and a 0
    // s timeout does not sleep.
    if (TimeoutSecs >= 0)
        Delay = std::min<int64_t>(Delay, TimeoutSecs * 1000);
    if (Delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(Delay));
    return std::nullopt;
}

void Network::CountCall(const char* Name) {
    std::lock_guard<std::mutex> Guard(CallLock);
    ++Counts[Name];
}

void Network::FailNextCalls(const std::string& Name, int32_t Count, StatusCode Status, int32_t Skip) {
    std::lock_guard<std::mutex> Guard(CallLock);
    // A count of 0 or less removes the entry. Otherwise the entry replaces any earlier one for
    // that name, remaining skips included, and a negative Skip becomes 0.
    if (Count <= 0)
        Faults.erase(Name);
    else
        Faults[Name] = {std::max(Skip, 0), Count, Status};
}

int32_t Network::CallCount(const std::string& Name) {
    std::lock_guard<std::mutex> Guard(CallLock);
    auto It = Counts.find(Name);
    return It == Counts.end() ? 0 : It->second;
}

void Network::ResetCallCounts() {
    std::lock_guard<std::mutex> Guard(CallLock);
    Counts.clear();
    // Only the counters and the timing are reset. Armed failures stay.
    CallNanos = 0;
}

void Network::SetRoundTripDelay(int32_t Milliseconds) {
    // Negative delays become 0.
    DelayMs = std::max(Milliseconds, 0);
}

// --- With the lock held ------------------------------------------------------

Unit* Network::FindByAddressLocked(const std::string& IP) {
    // Only online units are found. If two units share an address, the first in configuration order
    // wins.
    for (auto& U : Units)
        if (U->Online && U->HasAddress(IP))
            return U.get();
    return nullptr;
}

// Offline units are found as well.
Unit* Network::FindByGUIDLocked(const std::string& GUID) {
    for (auto& U : Units)
        if (U->GUID == GUID)
            return U.get();
    return nullptr;
}

Unit* Network::BoundLocked(const std::optional<UnitBinding>& Binding) {
    // A binding from before the last load, or no binding at all, resolves to nothing.
    if (!Binding || Binding->Generation != Generation)
        return nullptr;
    Unit* U = FindByGUIDLocked(Binding->GUID);
    // An epoch mismatch means the unit went offline after binding. A session bound at epoch 3
    // stays unbound after the unit goes down (epoch 4) and comes back.
    return U && U->Online && U->Epoch == Binding->Epoch ? U : nullptr;
}

UnitBinding Network::BindingOfLocked(const Unit& U) const {
    return UnitBinding{U.GUID, Generation, U.Epoch};
}

void Network::FlushOutboxesLocked() {
    for (auto& U : Units) {
        if (U->Outbox.empty())
            continue;
        // The binding is taken at flush time, so events carry the epoch current now. Units are
        // posted in configuration order and events in queue order.
        const UnitBinding Binding = BindingOfLocked(*U);
        for (const PendingEvent& E : U->Outbox)
            Dispatcher->Post(Binding, E);
        // Cleared so that each event is posted once.
        U->Outbox.clear();
    }
}

// Offline units are omitted, and each unit appears once, under its primary IP.
std::vector<LANTamsel> Network::LANTamselsLocked() {
    std::vector<LANTamsel> List;
    for (const auto& U : Units) {
        if (!U->Online)
            continue;
        LANTamsel T{};
        T.APIVersion = U->APIVersion;
        T.CommunicatorVersion = U->CommunicatorVersion;
        T.GUID = U->GUID;
        T.Nickname = U->DisplayNickname();
        T.IP = U->PrimaryIP();
        T.CurrentRole = U->Role;
        T.Type = U->Type;
        List.push_back(T);
    }
    return List;
}

void Network::TakeOfflineLocked(Unit& U, int32_t ForMs) {
    // The Outbox is cleared after StopAll, so nothing queued before or during it is delivered.
    U.StopAll();
    U.Outbox.clear(); // nobody hears a unit that is going down
    // As in SetOnline, only a unit that was online gets a new epoch.
    if (U.Online)
        ++U.Epoch;
    U.Online = false;
    // A value of 0 keeps the unit down until SetOnline. A positive value lets Tick bring it back.
    U.RebootRemainingMs = ForMs;
}

void Network::Tick(int32_t ElapsedMs) {
    std::lock_guard<std::mutex> Guard(Lock);
    for (auto& U : Units) {
        // A rebooting unit does not run its own Tick. With 300 ms left and a 500 ms tick, the time
        // goes to -200, is set to 0 and the unit is online. Its epoch is unchanged, so bindings
        // from before the reboot stay dead.
        if (U->RebootRemainingMs > 0) {
            U->RebootRemainingMs -= ElapsedMs;
            if (U->RebootRemainingMs <= 0) {
                U->RebootRemainingMs = 0;
                U->Online = true;
            }
            continue;
        }
        // Every unit without a reboot countdown advances, online or not.
        U->Tick(ElapsedMs);
    }
    // One flush after all units posts everything this tick queued.
    FlushOutboxesLocked();
}

// --- Mirrors -------------------------------------------------------------------

Mirror Network::RecordOf(const Unit& U) const {
    // Busy is always false here, and IsAlive mirrors the unit's online flag.
    Mirror M{};
    M.UnitID = U.GUID;
    M.IP = U.PrimaryIP();
    M.Type = U.Type;
    M.Busy = false;
    M.IsAlive = U.Online;
    return M;
}

void Network::DeconfigureSyncLocked(Unit& Self) {
    // If P has mirrors [A, B], deconfiguring A leaves P primary with [B]. Deconfiguring B
    // afterwards makes P single.
    if (Self.Role == TAMSEL_ROLE_MIRROR) {
        if (Unit* Primary = FindByGUIDLocked(Self.PrimaryGUID)) {
            auto& List = Primary->MirrorGUIDs;
            List.erase(std::remove(List.begin(), List.end(), Self.GUID), List.end());
            if (List.empty())
                Primary->Role = TAMSEL_ROLE_SINGLE;
        }
    }
    // The unit's own mirrors become singles, and whatever role it had, it ends single.
    for (const std::string& GUID : Self.MirrorGUIDs)
        if (Unit* M = FindByGUIDLocked(GUID)) {
            M->Role = TAMSEL_ROLE_SINGLE;
            M->PrimaryGUID.clear();
        }
    Self.MirrorGUIDs.clear();
    Self.PrimaryGUID.clear();
    Self.Role = TAMSEL_ROLE_SINGLE;
}

StatusCode Network::AddMirrorLocked(Unit& Self, const std::string& Address) {
    // A leading "!" pulls: Self takes the target's presets. Without it Self pushes its presets to
    // the target, and an empty address or a lone "!" fails.
    const bool Pull = !Address.empty() && Address.front() == '!';
    const std::string IP = Pull ? Address.substr(1) : Address;
    Unit* Target = IP.empty() ? nullptr : FindByAddressLocked(IP);
    // The target must be online, since FindByAddressLocked skips offline units, and it must not be
    // Self.
    if (!Target || Target == &Self)
        return TAMSEL_STATUS_FAILED;
    // Only a mirror role is dropped, so a unit that is already primary keeps its other mirrors.
    if (Self.Role == TAMSEL_ROLE_MIRROR)
        DeconfigureSyncLocked(Self);
    // If the target is already Self's mirror, this removes it from Self's list and may make Self
    // single, and the lines below make Self primary again. Because the target is detached first,
    // its GUID is never listed twice.
    if (Target->Role != TAMSEL_ROLE_SINGLE)
        DeconfigureSyncLocked(*Target);
    if (Pull)
        Self.ReplacePresets(Target->PresetList());
    else
        Target->ReplacePresets(Self.PresetList());
    Self.Role = TAMSEL_ROLE_PRIMARY;
    Self.MirrorGUIDs.push_back(Target->GUID);
    Target->Role = TAMSEL_ROLE_MIRROR;
    Target->PrimaryGUID = Self.GUID;
    return TAMSEL_STATUS_OK;
}

// A mirror lists its primary first, then any mirrors of its own. GUIDs that match no unit are
// skipped.
std::vector<Mirror> Network::MirrorsLocked(const Unit& Self) {
    std::vector<Mirror> List;
    if (Self.Role == TAMSEL_ROLE_MIRROR) {
        if (Unit* Primary = FindByGUIDLocked(Self.PrimaryGUID))
            List.push_back(RecordOf(*Primary));
    }
    for (const std::string& GUID : Self.MirrorGUIDs)
        if (Unit* M = FindByGUIDLocked(GUID))
            List.push_back(RecordOf(*M));
    return List;
}

// Self is returned when it is not a mirror, or when its primary GUID matches no unit.
Mirror Network::DesignatedPrimaryLocked(Unit& Self) {
    if (Self.Role == TAMSEL_ROLE_MIRROR)
        if (Unit* Primary = FindByGUIDLocked(Self.PrimaryGUID))
            return RecordOf(*Primary);
    return RecordOf(Self);
}

// For a single or primary unit the designated primary is Self, so an offline Self still reports
// itself.
Mirror Network::EffectivePrimaryLocked(Unit& Self) {
    Mirror Designated = DesignatedPrimaryLocked(Self);
    // A mirror whose primary is down plays in its place.
    return Designated.IsAlive ? Designated : RecordOf(Self);
}

} // namespace Tamsel::Standin
