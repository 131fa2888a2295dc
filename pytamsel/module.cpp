// Entry point of the pytamsel module. It is written out rather than made with
// pybind11's module macro so that the interpreter check and the failure
// handling are our own (shared with the other modules in moduleentry.h).

#include "bindings.h"
#include "moduleentry.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace {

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
    return PyTamsel::CreateModule(ModuleDefinition, RegisterContents);
}
