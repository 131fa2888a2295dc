#pragma once
// The process-wide simulated network: the units in configuration order, their
// online state, the clock and the event thread, and the test controls (faults,
// call counts, round-trip delay). One lock guards every unit.

#include "Clock.h"
#include "EventDispatcher.h"
#include "ScratchSpace.h"
#include "Unit.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace Tamsel::Standin {

class Network {
public:
    static Network& Instance();

    std::mutex& Mutex() { return Lock; }
    EventDispatcher& Events() { return *Dispatcher; }
    Clock& TheClock() { return *Ticker; }

    // --- Configuration ---
    void LoadDemo();
    bool LoadJsonText(const std::string& Text, const std::string& BaseDir, std::string& Error);
    bool LoadJsonFile(const std::string& Path, std::string& Error);
    std::vector<std::string> UnitGUIDs();
    void SetOnline(const std::string& GUID, bool Online);
    void SetRebootDuration(int32_t Milliseconds);
    void SelectPresets(const std::string& GUID, const std::vector<int32_t>& PKs);
    void SetTakenTogether(const std::string& GUID, const std::vector<int32_t>& PKs);
    size_t KeptMetadataText(const std::string& GUID);
    void FireState(const std::string& GUID, StateEventType Type);
    void FirePlayback(const std::string& GUID, PlaybackEventType Event, int32_t PK, int32_t Position);
    bool SetAssetState(const std::string& GUID, const std::string& Path, AssetState Status,
                       const std::string& Checksum);
    bool PutAsset(const std::string& GUID, const Asset& Record);
    bool FailNextIngests(const std::string& GUID, int32_t Count);

    // --- Calls ---
    // Counts the call, applies a pending fault and the round-trip delay. A
    // status means the call fails with it.
    std::optional<StatusCode> BeginCall(const char* Name, int64_t TimeoutSecs);
    // Counts a call that neither fails on demand nor waits.
    void CountCall(const char* Name);
    void FailNextCalls(const std::string& Name, int32_t Count, StatusCode Status, int32_t Skip = 0);
    int32_t CallCount(const std::string& Name);
    void ResetCallCounts();
    // Time spent inside Session commands since the last ResetCallCounts.
    void AddCallTime(int64_t Nanoseconds) { CallNanos += Nanoseconds; }
    int64_t CallTime() const { return CallNanos.load(); }
    void SetRoundTripDelay(int32_t Milliseconds);

    // --- With the lock held ---
    Unit* FindByAddressLocked(const std::string& IP);
    Unit* FindByGUIDLocked(const std::string& GUID);
    Unit* BoundLocked(const std::optional<UnitBinding>& Binding);
    UnitBinding BindingOfLocked(const Unit& U) const;
    // Hands every unit's queued events to the dispatcher.
    void FlushOutboxesLocked();
    std::vector<LANTamsel> LANTamselsLocked();
    void TakeOfflineLocked(Unit& U, int32_t ForMs); // ForMs 0: until brought back
    StatusCode AddMirrorLocked(Unit& Self, const std::string& Address);
    void DeconfigureSyncLocked(Unit& Self);
    std::vector<Mirror> MirrorsLocked(const Unit& Self);
    Mirror DesignatedPrimaryLocked(Unit& Self);
    Mirror EffectivePrimaryLocked(Unit& Self);
    int32_t RebootDurationMs() const { return RebootMs; }

private:
    Network();
    void Replace(std::vector<std::unique_ptr<Unit>> NewUnits);
    void Tick(int32_t ElapsedMs);
    void Shutdown();
    Mirror RecordOf(const Unit& U) const;

    const pid_t Owner = ::getpid(); // the process whose exit ends the threads
    std::mutex Lock;
    std::vector<std::unique_ptr<Unit>> Units;
    uint64_t Generation = 0;
    ScratchSpace Scratch;
    int32_t RebootMs = 2000;

    std::mutex CallLock; // faults and counters
    struct Fault {
        int32_t Skip;  // calls that still succeed first
        int32_t Count; // calls that then fail
        StatusCode Status;
    };
    std::map<std::string, Fault> Faults;
    std::map<std::string, int32_t> Counts;
    std::atomic<int32_t> DelayMs{0};
    std::atomic<int64_t> CallNanos{0};

    std::unique_ptr<EventDispatcher> Dispatcher;
    std::unique_ptr<Clock> Ticker;
};

} // namespace Tamsel::Standin
