#pragma once
// The program's log lines:
//   "TamselUI: <LEVEL>: <source path> <function>:<line>: <message>\n", flushed.
// DEBUG goes to standard output, WARNING and ERROR to standard error. A line is
// gathered whole and written in one go under a lock, so lines of two threads
// (the Stream Deck bridge's and the GUI thread's) never cut into each other.
//
//   TLOG_DEBUG << "Connected to " << Host;
//
// The few lines the program writes plain, without the prefix, go through the
// same writer:
//
//   Log::PlainLine(std::cerr) << "No preset " << PK << " in Items";

#include <ostream>
#include <sstream>

namespace Log {

enum class Level { Debug, Warning, Error };

// Text gathered whole and written to Out with its newline in one go, under the
// lock every line of the program takes, then flushed.
class PlainLine {
public:
    explicit PlainLine(std::ostream& Out) : Out(Out) {}
    ~PlainLine();
    PlainLine(const PlainLine&) = delete;
    PlainLine& operator=(const PlainLine&) = delete;

    template <typename T> PlainLine& operator<<(const T& Value) {
        Text << Value;
        return *this;
    }

private:
    std::ostream& Out;
    std::ostringstream Text;
};

// A log line: a plain line that begins with the level's prefix and where it
// was written.
class Line : public PlainLine {
public:
    Line(Level L, const char* File, const char* Function, int LineNumber);
};

} // namespace Log

#define TLOG_DEBUG ::Log::Line(::Log::Level::Debug, __FILE__, __func__, __LINE__)
#define TLOG_WARNING ::Log::Line(::Log::Level::Warning, __FILE__, __func__, __LINE__)
#define TLOG_ERROR ::Log::Line(::Log::Level::Error, __FILE__, __func__, __LINE__)
