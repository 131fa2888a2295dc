#pragma once
// Unit time positions: milliseconds remaining to the end of a clip (0 is the
// very end). The helpers here turn them into the texts the program shows and
// read the times an operator types.

#include <QString>

#include <cstdint>
#include <string>

namespace TimePositions {

constexpr int64_t MSecsPerDay = 86400000;

// "hh:mm:ss" of MSecs, milliseconds dropped; the hours count on past a day
// ("99:59:59", "100:00:00"). A negative count counts back from midnight
// (-1000 gives "23:59:59"): times are never shown with a sign.
QString ClockText(int64_t MSecs);

// The same text, but empty for MSecs below 0.
QString StrictClockText(int64_t MSecs);

// Result of reading a typed time.
struct TypedTime {
    int MSecs = 0;      // what the reader yields; 0 for anything it cannot read
    bool Valid = false; // the text really is a time ("s", "m:s" or "h:m:s", fields in range)
};

// Reads "s", "m:s" or "h:m:s" (form chosen by the number of colons). A field
// out of range, three or more colons or an empty text yield 0. Valid is false
// for those and also for texts whose 0 comes from garbage (no digits in the
// seconds form, a separator other than a colon), so that callers can refuse
// them instead of acting on 0.
TypedTime ReadTypedTime(const std::string& Text);

// The same forms, typed over a clock text that counts its hours on past a day
// (a long clip's "25:01:01"): the hours are not limited; Valid is false also
// for a time beyond the longest time position (INT32_MAX milliseconds).
TypedTime ReadLongTypedTime(const std::string& Text);

// In point as a unit time position: InPosition, or TRT when there is no in trim.
inline int64_t InPoint(int32_t InPosition, int64_t TRT) {
    return InPosition != 0 ? InPosition : TRT;
}

// Running time between the in point and the out point.
inline int64_t TrimmedRunningTime(int32_t InPosition, int32_t OutPosition, int64_t TRT) {
    return InPoint(InPosition, TRT) - OutPosition;
}

} // namespace TimePositions
