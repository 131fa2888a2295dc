#pragma once
// State of the Kelvane module shared by the caller's thread and the GUI thread.

#include <pybind11/pybind11.h>

#include <atomic>
#include <string>

namespace Kelvane {

namespace py = pybind11;

// The add-on's preferences object (empty until the first Init). Touch it only
// while holding the interpreter lock. It is never destroyed with the module's
// static storage: the interpreter is gone by then.
py::object& Prefs();

// True while the preferences window is wanted on screen; the GUI thread's poll
// follows it.
extern std::atomic<bool> ShowDialog;

// The UTF-8 text of a Python str. Anything else, or a str that cannot be
// encoded, raises a Python error (TypeError or UnicodeEncodeError) naming What.
std::string Utf8Text(py::handle Value, const char* What);

} // namespace Kelvane
