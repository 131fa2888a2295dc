// Entry point of the Kelvane module: a preferences window for the Stream Deck
// add-on, run on a GUI thread of the module's own because the add-on has no
// Qt event loop.

#include "guithread.h"
#include "moduledata.h"
#include "moduleentry.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace {

// At interpreter exit, while other threads can still take the lock: ends the
// GUI thread (it may be waiting for the lock, so it is released meanwhile),
// then drops the preferences object before the interpreter goes.
void EndAtInterpreterExit() {
    {
        py::gil_scoped_release unlocked;
        Kelvane::EndGuiThread();
    }
    Kelvane::Prefs() = py::object();
}

// Python's Init: hands over the preferences object and starts the GUI thread.
// Once the thread runs, later calls change nothing.
bool InitGUI(py::object NewPrefs) {
    if (Kelvane::GuiThreadStarted()) {
        return true;
    }
    Kelvane::Prefs() = std::move(NewPrefs);
    // Fails early, with the attribute error, for an object without defaults.
    const py::object defaults = Kelvane::Prefs().attr("DefaultValues");
    py::module_::import("atexit").attr("register")(py::cpp_function(&EndAtInterpreterExit));
    // Reading the defaults can run Python code, letting another thread's Init
    // start the GUI thread meanwhile; that thread and its object stay.
    if (Kelvane::GuiThreadStarted()) {
        return true;
    }
    Kelvane::StartGuiThread();
    return true;
}

// Python's Toggle: flips whether the window is wanted and returns the new value.
bool ToggleGUI() {
    const bool wanted = !Kelvane::ShowDialog.load();
    Kelvane::ShowDialog.exchange(wanted);
    return wanted;
}

PyModuleDef ModuleDefinition = {
    PyModuleDef_HEAD_INIT, "Kelvane", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr};

void RegisterContents(py::module_& m) {
    m.def("Init", &InitGUI);
    m.def("Toggle", &ToggleGUI);
}

} // namespace

extern "C" PYBIND11_EXPORT PyObject* PyInit_Kelvane() {
    return PyTamsel::CreateModule(ModuleDefinition, RegisterContents);
}
