// Entry point of the Kelvane module: a preferences window for the Stream Deck
// add-on, run on a GUI thread of the module's own because the add-on has no
// Qt event loop.

#include "guithread.h"
#include "moduledata.h"
#include "moduleentry.h"

#include <pybind11/pybind11.h>

#include <utility>

namespace py = pybind11;

namespace {

// At interpreter exit, while other threads can still take the lock: ends the
// GUI thread (it may be waiting for the lock, so it is released meanwhile),
// then drops the preferences object before the interpreter goes. Running it
// again does nothing more.
void EndAtInterpreterExit() {
    {
        py::gil_scoped_release unlocked;
        Kelvane::EndGuiThread();
    }
    Kelvane::Prefs() = py::object();
}

// Python's Init: hands over the preferences object and starts the GUI thread.
// Once the thread runs, later calls change nothing; once it could not start,
// they raise its error again.
bool InitGUI(py::object NewPrefs) {
    if (Kelvane::GuiThreadStarted()) {
        Kelvane::ThrowIfGuiThreadFailed();
        return true;
    }
    Kelvane::Prefs() = NewPrefs;
    // Fails early, with the attribute error, for an object without defaults.
    const py::object defaults = NewPrefs.attr("DefaultValues");
    py::module_::import("atexit").attr("register")(py::cpp_function(&EndAtInterpreterExit));
    // Both steps above run Python code, which lets other Init calls in (other
    // threads, or DefaultValues itself). One that got through has started the
    // thread; one that failed has left its own object behind. No Python code
    // runs from here until the thread is started.
    if (Kelvane::GuiThreadStarted()) {
        Kelvane::ThrowIfGuiThreadFailed();
        return true;
    }
    // What a failed call left goes once the thread runs: its release may run Python code.
    const py::object replaced = std::exchange(Kelvane::Prefs(), NewPrefs);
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
