#pragma once
// The simulated units' clock: a thread of the library that ticks every 100 ms,
// or, in manual mode, only when stepped.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace Tamsel::Standin {

class Clock {
public:
    static constexpr int32_t TickMs = 100;
    using TickFunc = std::function<void(int32_t ElapsedMs)>;

    explicit Clock(TickFunc OnTick);
    ~Clock();
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    void SetManual(bool Manual);
    bool IsManual();
    // Steps the clock by Milliseconds in ticks of at most TickMs, on the caller's thread.
    void Advance(int32_t Milliseconds);
    void Stop();

private:
    void Run();
    // Whether the thread may take its next tick (checked once it holds StepMutex).
    bool Ticking();

    TickFunc OnTick;
    std::mutex Mutex;
    std::mutex StepMutex; // one step at a time, from the thread or from Advance
    std::condition_variable Changed;
    bool Manual = false;
    bool Stopping = false;
    std::thread Worker;
};

} // namespace Tamsel::Standin
