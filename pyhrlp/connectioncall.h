#pragma once
// One library call on a connection, set up while the interpreter lock is
// still held (libhrlp.i puts each connection call that gives the lock up in
// one):
// - the call goes through a pin of the connection, so another thread may
//   delete or move the Python object's connection meanwhile: the call goes on
//   with the state it found and never reaches a connection made later, at the
//   same address or not (a delete also clears the object's pointer, under the
//   lock, so later calls on it raise);
// - in the main thread, the only one where the interpreter runs signal
//   handlers, a call that waits runs them every SignalInterval, as Python's
//   own blocking calls do, and ends with what a handler raised.

#include "HRLP.h"
#include "threadguards.h"

#include <chrono>
#include <optional>

namespace PyHrlp {

class ConnectionCall {
public:
    explicit ConnectionCall(const HRLP::Connection& Called) : Pinned(Called) {
        if (_PyOS_IsMainThread())
            Signals.emplace(SignalInterval, [this] { return RunSignalHandlers(); });
    }
    ConnectionCall(const ConnectionCall&) = delete;
    ConnectionCall& operator=(const ConnectionCall&) = delete;

    HRLP::Connection* Connection() { return Pinned.Get(); }
    // A signal handler raised while the call waited: the exception is set.
    bool Raised() const { return HandlerRaised; }

private:
    static constexpr std::chrono::milliseconds SignalInterval{50};

    bool RunSignalHandlers() {
        LockTaken Held;
        HandlerRaised = PyErr_CheckSignals() != 0;
        return HandlerRaised;
    }

    HRLP::Connection::Pin Pinned;
    std::optional<HRLP::WaitCheck> Signals;
    bool HandlerRaised = false;
};

} // namespace PyHrlp
