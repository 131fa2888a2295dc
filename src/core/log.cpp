#include "core/log.h"

#include <iostream>
#include <mutex>

namespace Log {

static const char* Prefix(Level L) {
    switch (L) {
    case Level::Debug:
        return "TamselUI: DEBUG: ";
    case Level::Warning:
        return "TamselUI: WARNING: ";
    case Level::Error:
        break;
    }
    return "TamselUI: ERROR: ";
}

Line::Line(Level L, const char* File, const char* Function, int LineNumber)
    : Out(L == Level::Debug ? std::cout : std::cerr) {
    Text << Prefix(L) << File << ' ' << Function << ':' << LineNumber << ": ";
}

Line::~Line() {
    Text << '\n';
    static std::mutex Writing;
    const std::lock_guard<std::mutex> Lock(Writing);
    Out << Text.str() << std::flush;
}

} // namespace Log
