/*
 * Builds each log line whole in memory and writes it, newline included, under one lock that every
 * line shares.
 */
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
        // Error, and any value outside the enum, falls through to the ERROR prefix below.
        break;
    }
    return "TamselUI: ERROR: ";
}

PlainLine::~PlainLine() {
    Text << '\n';
    static std::mutex Writing;
    const std::lock_guard<std::mutex> Lock(Writing);
    Out << Text.str() << std::flush;
}

Line::Line(Level L, const char* File, const char* Function, int LineNumber)
    : PlainLine(L == Level::Debug ? std::cout : std::cerr) {
    *this << Prefix(L) << File << ' ' << Function << ':' << LineNumber << ": ";
}

} // namespace Log
