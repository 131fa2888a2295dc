// Entry point of the pytamsel module. It is written out rather than made with
// pybind11's module macro so that the interpreter check and the failure
// handling are our own.

#include "bindings.h"
#include "versioncheck.h"

#include <pybind11/pybind11.h>

#include <exception>
#include <string>

namespace py = pybind11;

namespace {

#define PYTAMSEL_TEXT(x) #x
#define PYTAMSEL_VERSION_TEXT(major, minor) PYTAMSEL_TEXT(major) "." PYTAMSEL_TEXT(minor)

// The Python version the module is built for, such as "3.11".
constexpr const char* BuiltForPython = PYTAMSEL_VERSION_TEXT(PY_MAJOR_VERSION, PY_MINOR_VERSION);

PyModuleDef ModuleDefinition = {
    PyModuleDef_HEAD_INIT, "pytamsel", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr};

void RegisterContents(py::module_& m) {
    PyTamsel::init_object(m);
    PyTamsel::init_enums(m);
    PyTamsel::init_records(m);
    PyTamsel::init_session(m);
    PyTamsel::init_functions(m);
    m.doc() = "Interface for controlling Orvalis' Tamsel playback products";
}

} // namespace

extern "C" PYBIND11_EXPORT PyObject* PyInit_pytamsel() {
    const std::string mismatch = PyTamsel::VersionMismatchMessage(BuiltForPython, Py_GetVersion());
    if (!mismatch.empty()) {
        PyErr_SetString(PyExc_ImportError, mismatch.c_str());
        return nullptr;
    }
    py::detail::get_internals();

    PyObject* created = PyModule_Create(&ModuleDefinition);
    if (created == nullptr) {
        return nullptr; // the interpreter's error stays pending
    }
    auto module = py::reinterpret_steal<py::module_>(created);
    try {
        RegisterContents(module);
    } catch (py::error_already_set& error) {
        std::string message;
        try {
            message = py::str(error.value());
        } catch (const std::exception&) {
            message = error.what();
        }
        PyErr_SetString(PyExc_ImportError, message.c_str());
        return nullptr; // releases the half-built module
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_ImportError, error.what());
        return nullptr;
    }
    return module.release().ptr();
}
