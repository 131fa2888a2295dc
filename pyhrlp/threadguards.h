#pragma once
// The interpreter lock around library calls, in place of SWIG's own guards
// (the wrapper is built with -threads; libhrlp.i includes this first).
//
// While the interpreter finalizes, CPython ends every other thread that tries
// to take the lock back, from inside PyEval_RestoreThread, by unwinding its
// stack. SWIG's guard then takes the lock a second time in its destructor,
// and a thread ending inside a destructor ends the process: a daemon thread
// whose call returned at that moment aborted the program instead of letting it
// exit with its own status. This guard takes the lock back at most once, so
// the unwinding passes. The wrapper never takes the lock inside a released
// region (libhrlp.i keeps it for the iterator class), so no other guard can
// meet the end of the thread.

#ifndef PY_SSIZE_T_CLEAN
#define PY_SSIZE_T_CLEAN
#endif
#include <Python.h>

#include <utility>

namespace PyHrlp {

// Gives the lock up for its scope.
class LockReleased {
public:
    LockReleased() : Saved(PyEval_SaveThread()) {}
    ~LockReleased() { Retake(); }
    LockReleased(const LockReleased&) = delete;
    LockReleased& operator=(const LockReleased&) = delete;

    void Retake() {
        if (PyThreadState* State = std::exchange(Saved, nullptr))
            PyEval_RestoreThread(State);
    }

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

// SWIG uses these instead of its own guards.
#define SWIG_PYTHON_NO_USE_GIL
#define SWIG_PYTHON_THREAD_BEGIN_ALLOW PyHrlp::LockReleased _swig_thread_allow
#define SWIG_PYTHON_THREAD_END_ALLOW _swig_thread_allow.Retake()
#define SWIG_PYTHON_THREAD_BEGIN_BLOCK PyHrlp::LockTaken _swig_thread_block
#define SWIG_PYTHON_THREAD_END_BLOCK _swig_thread_block.Release()
