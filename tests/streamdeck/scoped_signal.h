#pragma once
// A signal's disposition replaced while this lives. Without SA_RESTART, so a
// handler interrupts a blocking call.

#include <signal.h>

class ScopedSignal {
public:
    ScopedSignal(int Signal, void (*Handler)(int)) : Signal(Signal) {
        struct sigaction Action = {};
        Action.sa_handler = Handler;
        sigemptyset(&Action.sa_mask);
        sigaction(Signal, &Action, &Old);
    }
    ~ScopedSignal() { sigaction(Signal, &Old, nullptr); }
    ScopedSignal(const ScopedSignal&) = delete;
    ScopedSignal& operator=(const ScopedSignal&) = delete;

private:
    int Signal;
    struct sigaction Old = {};
};
