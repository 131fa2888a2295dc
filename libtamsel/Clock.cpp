/*
 * Runs OnTick on a worker thread every TickMs while not in manual mode, and lets Advance step it
 * by hand instead. Mutex guards the Manual and Stopping flags and the thread's waits; StepMutex
 * lets only one tick run at a time, whether from the thread or from Advance. Mutex is never held
 * while StepMutex is taken, because the thread drops Mutex around each tick and Ticking takes it
 * again inside StepMutex.
 */
#include "Clock.h"

#include <algorithm>
#include <chrono>

namespace Tamsel::Standin {

// Worker is the last member, so the thread starts only once OnTick and the locks exist.
Clock::Clock(TickFunc Tick) : OnTick(std::move(Tick)), Worker([this] { Run(); }) {}

Clock::~Clock() {
    Stop();
}

void Clock::Stop() {
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Stopping = true;
    }
    Changed.notify_all();
    // There is no join from the thread itself, as from inside OnTick, because a thread cannot join
    // itself.
    if (Worker.joinable() && Worker.get_id() != std::this_thread::get_id())
        Worker.join();
}

void Clock::SetManual(bool IsManual) {
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Manual = IsManual;
    }
    Changed.notify_all();
    if (IsManual && Worker.get_id() != std::this_thread::get_id()) {
        // A tick of the thread may be under way; once it is done, the thread
        // sees the manual mode before it steps again.
        std::lock_guard<std::mutex> Step(StepMutex);
    }
}

bool Clock::Ticking() {
    std::lock_guard<std::mutex> Lock(Mutex);
    return !Manual && !Stopping;
}

bool Clock::IsManual() {
    std::lock_guard<std::mutex> Lock(Mutex);
    return Manual;
}

void Clock::Advance(int32_t Milliseconds) {
    while (Milliseconds > 0) {
        // 250 ms runs as ticks of 100, 100 and 50; zero or a negative value does nothing.
        const int32_t Step = std::min(Milliseconds, TickMs);
        {
            std::lock_guard<std::mutex> Lock(StepMutex);
            OnTick(Step);
        }
        Milliseconds -= Step;
    }
}

void Clock::Run() {
    using namespace std::chrono;
    std::unique_lock<std::mutex> Lock(Mutex);
    auto Next = steady_clock::now() + milliseconds(TickMs);
    while (!Stopping) {
        if (Manual) {
            Changed.wait(Lock, [&] { return Stopping || !Manual; });
            // After manual mode the schedule restarts from now, so missed ticks are not made up.
            Next = steady_clock::now() + milliseconds(TickMs);
            continue;
        }
        // A true result means Stopping or Manual was set before Next, so the loop checks them
        // again without ticking.
        if (Changed.wait_until(Lock, Next, [&] { return Stopping || Manual; }))
            continue;
        Lock.unlock();
        {
            std::lock_guard<std::mutex> Step(StepMutex);
            // This is checked again under StepMutex, because SetManual may have switched modes
            // while this tick waited for the lock.
            if (Ticking())
                OnTick(TickMs);
        }
        Lock.lock();
        Next += milliseconds(TickMs);
        const auto Now = steady_clock::now();
        if (Next < Now) // fell behind (a slow machine): do not burst
            Next = Now + milliseconds(TickMs);
    }
}

} // namespace Tamsel::Standin
