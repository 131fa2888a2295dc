#pragma once
// Delivers state and playback events to the sessions of a unit on one thread of
// the library's own. Callbacks never run while this class's lock is held, and
// clearing a registration waits for a running callback of it to return.

#include "PendingEvent.h"
#include "TamselSession.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Tamsel::Standin {

// Which incarnation of a unit a session talks to: the network generation and
// the unit's online epoch must both match for events to reach the session.
struct UnitBinding {
    std::string GUID;
    uint64_t Generation = 0;
    uint64_t Epoch = 0;
    bool operator==(const UnitBinding& O) const {
        return GUID == O.GUID && Generation == O.Generation && Epoch == O.Epoch;
    }
};

class EventDispatcher {
public:
    using ListenerId = uint64_t;

    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    ListenerId AddListener();
    // Forgets the listener; waits for its running callback unless called from it.
    void RemoveListener(ListenerId Id);
    void Bind(ListenerId Id, const std::optional<UnitBinding>& Binding);

    void SetStateCallback(ListenerId Id, StateEventType Type, StateEventFunc Func, void* Context);
    void SetPlaybackCallback(ListenerId Id, PlaybackEventFunc Func, void* Context);

    void Post(const UnitBinding& Unit, const PendingEvent& What);
    // Waits until every event posted before the call has been delivered.
    void Flush();
    // Ends the delivery thread; later events are dropped.
    void Stop();

private:
    static constexpr int PlaybackSlot = 0; // state types use slots 1 to 5

    struct Event {
        UnitBinding Unit;
        PendingEvent What;
    };
    struct Registration {
        StateEventFunc State = nullptr;
        PlaybackEventFunc Playback = nullptr;
        void* Context = nullptr;
    };
    struct Listener {
        std::optional<UnitBinding> Binding;
        Registration Slots[TAMSEL_STATE_MAX];
    };
    struct Running {
        ListenerId Id;
        int Slot;
        std::thread::id Thread;
    };

    void Run();
    void Deliver(const Event& Item, std::unique_lock<std::mutex>& Lock);
    // Waits while a callback of the listener (and slot, when given) runs on
    // another thread.
    void WaitForCallback(std::unique_lock<std::mutex>& Lock, ListenerId Id, std::optional<int> Slot);

    std::mutex Mutex;
    std::condition_variable WorkReady;
    std::condition_variable Progress;
    std::deque<Event> Queue;
    std::map<ListenerId, Listener> Listeners;
    std::optional<Running> Current;
    ListenerId NextId = 1;
    uint64_t Posted = 0;
    uint64_t Delivered = 0;
    bool Stopping = false;
    bool WorkerGone = false; // the delivery thread was ended inside a callback
    std::thread Worker;
};

} // namespace Tamsel::Standin
