#include "core/timepositions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace TimePositions {

namespace {

// "hh:mm:ss", digit by digit, the hours as many digits as they take (two at
// least): tables fill thousands of these per refill, and a printf-style
// format costs ten times as much.
QString FormatClock(int64_t MSecs) {
    const int64_t Seconds = MSecs / 1000;
    const QString Hours = QString::number(Seconds / 3600).rightJustified(2, '0');
    const int Rest[] = {int(Seconds / 60 % 60), int(Seconds % 60)};
    QString Text = Hours + QStringLiteral(":00:00");
    for (int Part = 0; Part < 2; ++Part) {
        Text[Hours.size() + 1 + Part * 3] = QChar('0' + Rest[Part] / 10);
        Text[Hours.size() + 2 + Part * 3] = QChar('0' + Rest[Part] % 10);
    }
    return Text;
}

// A run of decimal digits starting at Pos (possibly empty, which reads as 0).
// Saturates instead of overflowing: any saturated value is out of range anyway.
int64_t ReadDigits(const std::string& Text, size_t& Pos) {
    int64_t Value = 0;
    while (Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9') {
        Value = std::min<int64_t>(Value * 10 + (Text[Pos] - '0'), 1000000000);
        ++Pos;
    }
    return Value;
}

} // namespace

QString ClockText(int64_t MSecs) {
    if (MSecs >= 0)
        return FormatClock(MSecs);
    // Counted back from midnight.
    int64_t OfDay = MSecs % MSecsPerDay;
    if (OfDay < 0)
        OfDay += MSecsPerDay;
    return FormatClock(OfDay);
}

QString StrictClockText(int64_t MSecs) {
    return MSecs < 0 ? QString() : FormatClock(MSecs);
}

namespace {

// Both readers; Longest: the longest time read (milliseconds), and with it
// the hours' range.
TypedTime ReadTime(const std::string& Text, int64_t Longest) {
    TypedTime Result;
    if (Text.empty())
        return Result;
    const auto Colons = std::count(Text.begin(), Text.end(), ':');
    int64_t Hours = 0, Minutes = 0, Seconds = 0;
    bool Readable = true;
    if (Colons == 0) {
        // Decimal integer as strtol reads it: leading blanks, sign, digits.
        errno = 0;
        char* End = nullptr;
        const long Value = std::strtol(Text.c_str(), &End, 10);
        Readable = End != Text.c_str() && errno == 0;
        Seconds = Value;
    } else if (Colons <= 2) {
        int64_t* Fields[3] = {&Hours, &Minutes, &Seconds};
        const int First = Colons == 1 ? 1 : 0;
        size_t Pos = 0;
        for (int F = First; F < 3; ++F) {
            *Fields[F] = ReadDigits(Text, Pos);
            if (F < 2) {
                // Exactly one character is skipped, whatever it is.
                if (Pos >= Text.size() || Text[Pos] != ':')
                    Readable = false;
                if (Pos < Text.size())
                    ++Pos;
            }
        }
    } else {
        return Result;
    }
    // Hours saturate when read: their product cannot overflow.
    if (Hours < 0 || Minutes < 0 || Minutes > 59 || Seconds < 0 || Seconds > 59)
        return Result;
    const int64_t MSecs = Hours * 3600000 + Minutes * 60000 + Seconds * 1000;
    if (MSecs > Longest)
        return Result;
    Result.MSecs = int(MSecs);
    Result.Valid = Readable;
    return Result;
}

} // namespace

TypedTime ReadTypedTime(const std::string& Text) {
    return ReadTime(Text, MSecsPerDay - 1); // hours 0 to 23
}

TypedTime ReadLongTypedTime(const std::string& Text) {
    return ReadTime(Text, INT32_MAX);
}

} // namespace TimePositions
