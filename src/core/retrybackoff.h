#pragma once
// When to try again a round trip to a unit that failed: the first retry after
// 0.5 s, each further one after twice the delay before, up to 8 s, so that a
// unit that cannot answer is not asked again and again. Stop starts the
// delays over.

#include <QTimer>

#include <functional>

class RetryBackOff {
public:
    static constexpr int FirstDelayMS = 500;
    static constexpr int LongestDelayMS = 8000;

    // Retry runs when a retry's time comes; without it, the owner asks
    // Waiting() before it tries again.
    explicit RetryBackOff(std::function<void()> Retry = {});
    RetryBackOff(const RetryBackOff&) = delete;
    RetryBackOff& operator=(const RetryBackOff&) = delete;

    // An attempt failed: a retry waits for the current delay, unless one
    // waits already.
    void Failed();
    // Nothing is left to retry (an attempt succeeded, or what failed is
    // gone): no retry waits, and the next failure waits the first delay.
    void Stop();
    // A retry waits for its time.
    bool Waiting() const { return Timer.isActive(); }

private:
    QTimer Timer;
    std::function<void()> Retry;
};
