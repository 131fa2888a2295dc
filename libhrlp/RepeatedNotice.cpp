/*
 * Counts each occurrence before deciding, so a count of 4 in the line includes the current one; a
 * line comes back only the first time or once Interval has passed since the last line.
 */
#include "RepeatedNotice.h"

namespace HRLP {

std::optional<std::string> RepeatedNotice::Occurred(Net::Clock::time_point Now) {
    ++Unwritten;
    if (Written && Now - LastWritten < Interval)
        return std::nullopt;
    std::string Line = Text;
    if (Written)
        Line += " (" + std::to_string(Unwritten) + " times since the last report)";
    Written = true;
    LastWritten = Now;
    Unwritten = 0;
    return Line;
}

void RepeatedNotice::Log() {
    if (auto Line = Occurred(Net::Clock::now()))
        Net::LogLine(*Line);
}

} // namespace HRLP
