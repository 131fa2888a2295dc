// Test-only module for the _libhrlp tests: the port a listening connection
// was given and how many calls are inside a connection, found through the
// address _libhrlp reports for it, and a call held at its entry into the
// library.
#include "HRLPTesting.h"

#include <pybind11/pybind11.h>

#include <chrono>
#include <cstdint>

namespace py = pybind11;

PYBIND11_MODULE(_hrlptesting, m) {
    m.def("listening_port", [](uintptr_t Address) {
        return HRLP::Testing::ListeningPort(*reinterpret_cast<const HRLP::Connection*>(Address));
    });
    m.def("calls_inside", [](uintptr_t Address) {
        return HRLP::Testing::CallsInside(*reinterpret_cast<const HRLP::Connection*>(Address));
    });
    m.def("hold_next_call", &HRLP::Testing::HoldNextCall);
    m.def(
        "wait_for_held_call",
        [](double Seconds) {
            return HRLP::Testing::WaitForHeldCall(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(Seconds)));
        },
        py::call_guard<py::gil_scoped_release>());
    m.def("release_held_call", &HRLP::Testing::ReleaseHeldCall);
}
