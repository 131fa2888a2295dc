/*
 * Runs the retry callback from a single-shot QTimer whose interval doubles after each timeout, up
 * to LongestDelayMS, while Stop sets it back to FirstDelayMS.
 */
#include "core/retrybackoff.h"

#include <algorithm>
#include <utility>

RetryBackOff::RetryBackOff(std::function<void()> Retry) : Retry(std::move(Retry)) {
    Timer.setSingleShot(true);
    Timer.setInterval(FirstDelayMS);
    QObject::connect(&Timer, &QTimer::timeout, &Timer, [this] {
        // The interval doubles before Retry runs, so a Failed() called from Retry waits 500, 1000,
        // 2000, 4000, 8000, 8000 ms.
        Timer.setInterval(std::min(Timer.interval() * 2, LongestDelayMS));
        if (this->Retry)
            this->Retry();
    });
}

void RetryBackOff::Failed() {
    if (!Timer.isActive())
        Timer.start();
}

void RetryBackOff::Stop() {
    Timer.stop();
    Timer.setInterval(FirstDelayMS);
}
