#pragma once

#include <string>

namespace PyTamsel {

// A module built for Python CompiledFor ("3.11") loads only into an interpreter
// whose version string (as Py_GetVersion gives it) starts with that version and
// does not go on with another digit: "3.11.2" matches, "3.110" does not.
// Returns the import error's text, or an empty string when the versions match.
std::string VersionMismatchMessage(const std::string& CompiledFor, const std::string& InterpreterVersion);

} // namespace PyTamsel
