#include "core/log.h"

#include <iostream>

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
    Out << Prefix(L) << File << ' ' << Function << ':' << LineNumber << ": ";
}

Line::~Line() {
    Out << '\n' << std::flush;
}

} // namespace Log
