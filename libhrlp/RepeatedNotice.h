#pragma once
// A log line for something that may happen over and over (a refused peer
// that keeps coming back): the first time it is written at once, later ones
// at most once a minute, with how often it happened since the last line.

#include "Socket.h"

#include <cstdint>
#include <optional>
#include <string>

namespace HRLP {

class RepeatedNotice {
public:
    static constexpr std::chrono::seconds Interval{60};

    explicit RepeatedNotice(std::string Text) : Text(std::move(Text)) {}
    // The line to write for one more occurrence at Now; nullopt when it is only counted.
    std::optional<std::string> Occurred(Net::Clock::time_point Now);
    // Occurred at the clock's time, writing the line when there is one.
    void Log();

private:
    std::string Text;
    bool Written = false;
    Net::Clock::time_point LastWritten;
    uint64_t Unwritten = 0; // occurrences since the last line
};

} // namespace HRLP
