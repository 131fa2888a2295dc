#pragma once
// The registration functions of the pytamsel module, one per source file,
// called in this order by the module's entry point.

#include "TamselRecords.h"
#include "TamselSession.h"

#include <pybind11/pybind11.h>

#include <memory>

namespace PyTamsel {

namespace py = pybind11;

// Deletes a library session with the interpreter lock released: the library
// waits for callbacks that are still running, and those need the lock.
struct SessionDeleter {
    void operator()(Tamsel::Session* Session) const;
};
using SessionClass = py::class_<Tamsel::Session, std::unique_ptr<Tamsel::Session, SessionDeleter>>;
using PresetClass = py::class_<Tamsel::Preset, Tamsel::Object>;

void init_object(py::module_& m);                 // records.cpp
void init_enums(py::module_& m);                  // enums.cpp
void init_records(py::module_& m);                // records.cpp
void init_preset_operations(PresetClass& preset); // session.cpp
void init_session(py::module_& m);                // session.cpp
void init_functions(py::module_& m);              // session.cpp
void init_callbacks(SessionClass& session);       // callbacks.cpp

// Drops the callback entries of a library session that no longer exists.
void forget_callbacks(const Tamsel::Session* Session); // callbacks.cpp
// Bracket the deletion of a library session, which runs with the lock
// released: the first with the lock held, the second once the session is
// gone and before the lock is taken back.
void begin_deletion(const Tamsel::Session* Session); // callbacks.cpp
void end_deletion(const Tamsel::Session* Session);   // callbacks.cpp

} // namespace PyTamsel
