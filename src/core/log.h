#pragma once
// The program's log lines:
//   "TamselUI: <LEVEL>: <source path> <function>:<line>: <message>\n", flushed.
// DEBUG goes to standard output, WARNING and ERROR to standard error. A line is
// written piece by piece without a lock, so lines of two threads may interleave.
//
//   TLOG_DEBUG << "Connected to " << Host;

#include <ostream>

namespace Log {

enum class Level { Debug, Warning, Error };

class Line {
public:
    Line(Level L, const char* File, const char* Function, int LineNumber);
    ~Line();
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    template <typename T> Line& operator<<(const T& Value) {
        Out << Value;
        return *this;
    }

private:
    std::ostream& Out;
};

} // namespace Log

#define TLOG_DEBUG ::Log::Line(::Log::Level::Debug, __FILE__, __func__, __LINE__)
#define TLOG_WARNING ::Log::Line(::Log::Level::Warning, __FILE__, __func__, __LINE__)
#define TLOG_ERROR ::Log::Line(::Log::Level::Error, __FILE__, __func__, __LINE__)
