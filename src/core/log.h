#pragma once
// The program's log lines:
//   "TamselUI: <LEVEL>: <source path> <function>:<line>: <message>\n", flushed.
// DEBUG goes to standard output, WARNING and ERROR to standard error. A line is
// gathered whole and written in one go under a lock, so lines of two threads
// (the Stream Deck bridge's and the GUI thread's) never cut into each other.
//
//   TLOG_DEBUG << "Connected to " << Host;

#include <ostream>
#include <sstream>

namespace Log {

enum class Level { Debug, Warning, Error };

class Line {
public:
    Line(Level L, const char* File, const char* Function, int LineNumber);
    ~Line();
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    template <typename T> Line& operator<<(const T& Value) {
        Text << Value;
        return *this;
    }

private:
    std::ostream& Out;
    std::ostringstream Text;
};

} // namespace Log

#define TLOG_DEBUG ::Log::Line(::Log::Level::Debug, __FILE__, __func__, __LINE__)
#define TLOG_WARNING ::Log::Line(::Log::Level::Warning, __FILE__, __func__, __LINE__)
#define TLOG_ERROR ::Log::Line(::Log::Level::Error, __FILE__, __func__, __LINE__)
