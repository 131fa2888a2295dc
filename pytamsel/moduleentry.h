#pragma once
// The entry point both Python modules share: the interpreter version check,
// then the module object, then its contents, with every failure turned into
// an ImportError.

#include "versioncheck.h"

#include <pybind11/pybind11.h>

#include <exception>
#include <string>

#define PYTAMSEL_TEXT(x) #x
#define PYTAMSEL_VERSION_TEXT(major, minor) PYTAMSEL_TEXT(major) "." PYTAMSEL_TEXT(minor)

namespace PyTamsel {

// The Python version the including module is built for, such as "3.11".
constexpr const char* BuiltForPython = PYTAMSEL_VERSION_TEXT(PY_MAJOR_VERSION, PY_MINOR_VERSION);

// Creates the module of Definition and fills it with Register. Returns the new
// module, or null with an ImportError set: the version mismatch text, or the
// text of whatever Register raised (the half-built module is released).
template <class RegisterContents> PyObject* CreateModule(PyModuleDef& Definition, RegisterContents&& Register) {
    namespace py = pybind11;
    const std::string mismatch = VersionMismatchMessage(BuiltForPython, Py_GetVersion());
    if (!mismatch.empty()) {
        PyErr_SetString(PyExc_ImportError, mismatch.c_str());
        return nullptr;
    }
    py::detail::get_internals();

    PyObject* created = PyModule_Create(&Definition);
    if (created == nullptr) {
        return nullptr; // the interpreter's error stays pending
    }
    auto module = py::reinterpret_steal<py::module_>(created);
    try {
        Register(module);
    } catch (py::error_already_set& error) {
        std::string message;
        try {
            message = py::str(error.value());
        } catch (const std::exception&) {
            message = error.what();
        }
        PyErr_SetString(PyExc_ImportError, message.c_str());
        return nullptr;
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_ImportError, error.what());
        return nullptr;
    }
    return module.release().ptr();
}

} // namespace PyTamsel
