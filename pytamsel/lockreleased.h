#pragma once
// Releasing the interpreter lock around work that does not need it.

#include <pybind11/pybind11.h>

namespace PyTamsel {

// Releases the interpreter lock for its scope and takes it back at the end.
// pybind11's own guard takes the lock back in a noexcept destructor. When the
// interpreter finalises while a daemon thread works without the lock, Python
// ends that thread by unwinding it from inside the step that takes the lock
// back, and an unwind that meets a noexcept frame aborts the whole process:
// this destructor lets the unwind pass.
class LockReleased {
public:
    LockReleased() : State(PyEval_SaveThread()) {}
    ~LockReleased() noexcept(false) { PyEval_RestoreThread(State); }
    LockReleased(const LockReleased&) = delete;
    LockReleased& operator=(const LockReleased&) = delete;

private:
    PyThreadState* State;
};

// Takes the lock back where the unwind described above cannot pass: inside
// pybind11's deallocation of an object, which touches the interpreter while
// it unwinds. A daemon thread that the interpreter ends there is parked for
// the rest of the process instead; it holds no lock, and the process is
// ending.
void TakeLockBackOrPark(PyThreadState* State) noexcept;

} // namespace PyTamsel
