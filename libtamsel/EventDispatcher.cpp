/*
 * One worker thread takes posted events off Queue in order and hands each to the callbacks of
 * listeners whose binding equals the event's unit. Mutex guards everything, and Deliver drops it
 * only while a callback runs. During that time Current names the listener, slot and thread of the
 * callback, and WaitForCallback waits on Progress until it is over. Posted and Delivered count
 * events in and out so Flush can wait for a snapshot; after Stop, or once the worker is ended
 * inside a callback, new posts are dropped.
 */
#include "EventDispatcher.h"

#include <vector>

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

namespace Tamsel::Standin {

// Worker is the last member, so the thread starts after the queue, maps and lock exist.
EventDispatcher::EventDispatcher() : Worker([this] { Run(); }) {}

EventDispatcher::~EventDispatcher() {
    Stop();
}

void EventDispatcher::Stop() {
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        // A second Stop returns at once; clearing Queue drops the events not yet delivered.
        if (Stopping)
            return;
        Stopping = true;
        Queue.clear();
    }
    WorkReady.notify_all();
    Progress.notify_all();
    // The worker is not joined when Stop runs inside a callback on the worker itself.
    if (Worker.joinable() && Worker.get_id() != std::this_thread::get_id())
        Worker.join();
}

EventDispatcher::ListenerId EventDispatcher::AddListener() {
    std::lock_guard<std::mutex> Lock(Mutex);
    ListenerId Id = NextId++;
    // Creates an entry with no binding and empty slots, so it receives nothing until Bind and a
    // callback are set.
    Listeners[Id];
    return Id;
}

void EventDispatcher::RemoveListener(ListenerId Id) {
    std::unique_lock<std::mutex> Lock(Mutex);
    Listeners.erase(Id);
    // The listener is erased first, so Deliver's second lookup skips it; then this waits for any
    // running slot of it.
    WaitForCallback(Lock, Id, std::nullopt);
}

void EventDispatcher::Bind(ListenerId Id, const std::optional<UnitBinding>& Binding) {
    std::lock_guard<std::mutex> Lock(Mutex);
    auto It = Listeners.find(Id);
    if (It != Listeners.end())
        It->second.Binding = Binding;
}

void EventDispatcher::SetStateCallback(ListenerId Id, StateEventType Type, StateEventFunc Func, void* Context) {
    // Only types strictly between INVALID and MAX name a slot in Listener::Slots; other types are
    // ignored.
    if (Type <= TAMSEL_STATE_INVALID || Type >= TAMSEL_STATE_MAX)
        return;
    std::unique_lock<std::mutex> Lock(Mutex);
    auto It = Listeners.find(Id);
    if (It == Listeners.end())
        return;
    It->second.Slots[Type] = Registration{Func, nullptr, Func ? Context : nullptr};
    // Only clearing waits: once this returns, the old callback of this slot is not running on
    // another thread and is not started again. Replacing it with another function does not wait.
    if (!Func)
        WaitForCallback(Lock, Id, static_cast<int>(Type));
}

void EventDispatcher::SetPlaybackCallback(ListenerId Id, PlaybackEventFunc Func, void* Context) {
    std::unique_lock<std::mutex> Lock(Mutex);
    auto It = Listeners.find(Id);
    if (It == Listeners.end())
        return;
    It->second.Slots[PlaybackSlot] = Registration{nullptr, Func, Func ? Context : nullptr};
    if (!Func)
        WaitForCallback(Lock, Id, PlaybackSlot);
}

void EventDispatcher::WaitForCallback(std::unique_lock<std::mutex>& Lock, ListenerId Id, std::optional<int> Slot) {
    Progress.wait(Lock, [&] {
        // A running callback on this thread is the caller itself, and waiting for it would
        // deadlock, so a callback may clear its own registration.
        return !Current || Current->Id != Id || (Slot && Current->Slot != *Slot) ||
               Current->Thread == std::this_thread::get_id();
    });
}

void EventDispatcher::Post(const UnitBinding& Unit, const PendingEvent& What) {
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        // Dropped events do not count in Posted, so Flush never waits for them.
        if (Stopping || WorkerGone)
            return;
        Queue.push_back(Event{Unit, What});
        ++Posted;
    }
    WorkReady.notify_one();
}

void EventDispatcher::Flush() {
    std::unique_lock<std::mutex> Lock(Mutex);
    if (Worker.get_id() == std::this_thread::get_id())
        return; // from inside a callback: the queue cannot drain while we wait
    // Only events posted before this point are awaited: with Posted at 7 and Delivered at 5, it
    // waits for two more deliveries.
    const uint64_t Target = Posted;
    Progress.wait(Lock, [&] { return Stopping || WorkerGone || Delivered >= Target; });
}

void EventDispatcher::Run() {
    std::unique_lock<std::mutex> Lock(Mutex);
    for (;;) {
        // Stopping ends the loop even with events queued, since Stop has already cleared them.
        WorkReady.wait(Lock, [&] { return Stopping || !Queue.empty(); });
        if (Stopping)
            break;
        // The event is moved out before Deliver, which unlocks and lets other threads push to
        // Queue.
        Event E = std::move(Queue.front());
        Queue.pop_front();
        Deliver(E, Lock);
        // An event is counted only after its callbacks returned, so a finished Flush means they
        // all ran.
        ++Delivered;
        Progress.notify_all();
    }
}

void EventDispatcher::Deliver(const Event& Item, std::unique_lock<std::mutex>& Lock) {
    const PendingEvent& E = Item.What;
    if (!E.IsPlayback && (E.State <= TAMSEL_STATE_INVALID || E.State >= TAMSEL_STATE_MAX))
        return;
    const int Slot = E.IsPlayback ? PlaybackSlot : static_cast<int>(E.State);
    // Targets are collected first because the map may change while each callback runs unlocked.
    std::vector<ListenerId> Targets;
    for (const auto& [Id, L] : Listeners)
        if (L.Binding && *L.Binding == Item.Unit)
            Targets.push_back(Id);
    for (ListenerId Id : Targets) {
        auto It = Listeners.find(Id); // may have gone while a callback ran
        if (It == Listeners.end() || !(It->second.Binding && *It->second.Binding == Item.Unit))
            continue;
        // The registration is copied, so a concurrent change to the callbacks affects the next
        // delivery, not this one.
        const Registration Reg = It->second.Slots[Slot];
        if (!Reg.State && !Reg.Playback)
            continue;
        // Current is set before unlocking, so a clearing call sees this callback as running.
        Current = Running{Id, Slot, std::this_thread::get_id()};
        Lock.unlock();
        try {
            if (E.IsPlayback)
                Reg.Playback(E.Playback, E.PK, E.Position, Reg.Context);
            else
                Reg.State(E.State, Reg.Context);
        }
#if defined(__GLIBCXX__)
        catch (abi::__forced_unwind&) {
            // The thread is being ended under the callback (pthread_exit, or an
            // interpreter ending foreign threads at its exit). The unwinding
            // must go on, or the runtime aborts; waiters must not wait for it.
            Lock.lock();
            Current.reset();
            // WorkerGone makes Post drop events and Flush return, since no thread will deliver any
            // more.
            WorkerGone = true;
            Queue.clear();
            Progress.notify_all();
            throw;
        }
#endif
        catch (...) {
            // A throwing callback must not end event delivery for everyone.
        }
        Lock.lock();
        // Waiters in WaitForCallback and Flush check again once the callback is done.
        Current.reset();
        Progress.notify_all();
    }
}

} // namespace Tamsel::Standin
