/*
 * Decides whether the interpreter's version string continues the version the module was built for,
 * returning the import error text or an empty string.
 */
#include "versioncheck.h"

#include <cctype>

namespace PyTamsel {

std::string VersionMismatchMessage(const std::string& CompiledFor, const std::string& InterpreterVersion) {
    const bool samePrefix = InterpreterVersion.compare(0, CompiledFor.size(), CompiledFor) == 0;
    const bool longerNumber = samePrefix && InterpreterVersion.size() > CompiledFor.size() &&
                              std::isdigit(static_cast<unsigned char>(InterpreterVersion[CompiledFor.size()]));
    if (samePrefix && !longerNumber) {
        return {};
    }
    return "Python version mismatch: module was compiled for Python " + CompiledFor +
           ", but the interpreter version is incompatible: " + InterpreterVersion + ".";
}

} // namespace PyTamsel
