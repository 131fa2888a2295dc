#include "lockreleased.h"

#include <chrono>
#include <cxxabi.h>
#include <thread>

namespace PyTamsel {

void TakeLockBackOrPark(PyThreadState* State) noexcept {
    try {
        PyEval_RestoreThread(State);
    } catch (abi::__forced_unwind&) {
        // Leaving this handler would end the process: stay.
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    }
}

} // namespace PyTamsel
