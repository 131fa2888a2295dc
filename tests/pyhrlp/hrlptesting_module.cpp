// Test-only module for the _libhrlp tests: the port a listening connection
// was given, and how many calls are inside a connection, found through the
// address _libhrlp reports for it.
#include "HRLPTesting.h"

#include <pybind11/pybind11.h>

#include <cstdint>

PYBIND11_MODULE(_hrlptesting, m) {
    m.def("listening_port", [](uintptr_t Address) {
        return HRLP::Testing::ListeningPort(*reinterpret_cast<const HRLP::Connection*>(Address));
    });
    m.def("calls_inside", [](uintptr_t Address) {
        return HRLP::Testing::CallsInside(*reinterpret_cast<const HRLP::Connection*>(Address));
    });
}
