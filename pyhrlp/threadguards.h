#pragma once
// The interpreter lock around library calls, in place of SWIG's own guards
// (the wrapper is built with -threads; libhrlp.i includes this first).
//
// While the interpreter finalizes, CPython ends every other thread that tries
// to take the lock back, from inside PyEval_RestoreThread, by unwinding its
// stack (abi::__forced_unwind). That unwinding ends the process instead when
// it starts in a destructor or while an exception unwinds, and when a
// catch (...) keeps it. So the lock is taken back in the ordinary course of
// the wrapper only: what the released work throws is caught in the released
// scope and thrown on from the handler once the lock is back (an exception
// being handled no longer unwinds); and a released scope is never left early.
// Only connection calls release the lock (libhrlp.i), and nothing inside them
// takes it but the signal check of the main thread (connectioncall.h), a
// thread the finalizing interpreter never ends.

#ifndef PY_SSIZE_T_CLEAN
#define PY_SSIZE_T_CLEAN
#endif
#include <Python.h>

#include <cxxabi.h>
#include <utility>

namespace PyHrlp {

// Gives the lock up until Retake.
class LockReleased {
public:
    LockReleased() : Saved(PyEval_SaveThread()) {}
    // Nothing is left to do here on every path the macros below allow.
    ~LockReleased() noexcept(false) { Retake(); }
    LockReleased(const LockReleased&) = delete;
    LockReleased& operator=(const LockReleased&) = delete;

    // May end the thread (see above), which this frame lets pass.
    void Retake() {
        if (PyThreadState* State = std::exchange(Saved, nullptr))
            PyEval_RestoreThread(State);
    }

    // The thread is ending without the lock: nothing is taken back.
    void Abandon() { Saved = nullptr; }

private:
    PyThreadState* Saved;
};

// Holds the lock for its scope, taking it if this thread does not hold it.
class LockTaken {
public:
    LockTaken() : State(PyGILState_Ensure()) {}
    ~LockTaken() { Release(); }
    LockTaken(const LockTaken&) = delete;
    LockTaken& operator=(const LockTaken&) = delete;

    void Release() {
        if (std::exchange(Held, false))
            PyGILState_Release(State);
    }

private:
    PyGILState_STATE State;
    bool Held = true;
};

} // namespace PyHrlp

// SWIG uses these instead of its own guards, always as a pair around one
// action: BEGIN opens a try block that END closes.
#define SWIG_PYTHON_NO_USE_GIL
#define SWIG_PYTHON_THREAD_BEGIN_ALLOW                                                                                 \
    PyHrlp::LockReleased _swig_thread_allow;                                                                           \
    try {
#define SWIG_PYTHON_THREAD_END_ALLOW                                                                                   \
    }                                                                                                                  \
    catch (abi::__forced_unwind&) {                                                                                    \
        _swig_thread_allow.Abandon();                                                                                  \
        throw;                                                                                                         \
    }                                                                                                                  \
    catch (...) {                                                                                                      \
        _swig_thread_allow.Retake();                                                                                   \
        throw;                                                                                                         \
    }                                                                                                                  \
    _swig_thread_allow.Retake()
#define SWIG_PYTHON_THREAD_BEGIN_BLOCK PyHrlp::LockTaken _swig_thread_block
#define SWIG_PYTHON_THREAD_END_BLOCK _swig_thread_block.Release()
