// Test-only module: control of the simulated units (network, clock, faults,
// events) for the pytamsel tests. Every call runs with the interpreter lock
// released, since waiting for events needs the callbacks to get the lock.

#include "TamselSim.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>

namespace py = pybind11;

PYBIND11_MODULE(_tamselsim, m) {
    // The enumerations taken here are registered by pytamsel.
    py::module_::import("pytamsel");
    using Unlocked = py::call_guard<py::gil_scoped_release>;

    m.def("LoadDemo", &TamselSim::LoadDemo, Unlocked());
    m.def("LoadNetworkJson", [](const std::string& json) {
        std::string error;
        bool loaded;
        {
            py::gil_scoped_release unlocked;
            loaded = TamselSim::LoadNetworkJson(json, error);
        }
        return py::make_tuple(loaded, error);
    });
    m.def("UnitGUIDs", &TamselSim::UnitGUIDs, Unlocked());
    m.def("SetOnline", &TamselSim::SetOnline, Unlocked());
    m.def("SetManualClock", &TamselSim::SetManualClock, Unlocked());
    m.def("Advance", &TamselSim::Advance, Unlocked());
    m.def("FailNextCalls", &TamselSim::FailNextCalls, Unlocked());
    m.def("CallCount", &TamselSim::CallCount, Unlocked());
    m.def("ResetCallCounts", &TamselSim::ResetCallCounts, Unlocked());
    m.def("SetRoundTripDelay", &TamselSim::SetRoundTripDelay, Unlocked());
    m.def("SelectPresets", &TamselSim::SelectPresets, Unlocked());
    m.def("FireStateEvent", &TamselSim::FireStateEvent, Unlocked());
    m.def("FirePlaybackEvent", &TamselSim::FirePlaybackEvent, Unlocked());
    m.def("FlushEvents", &TamselSim::FlushEvents, Unlocked());
}
