#include "core/timepositions.h"

#include <gtest/gtest.h>

#include <cstdint>

using TimePositions::ClockText;
using TimePositions::ReadLongTypedTime;
using TimePositions::ReadTypedTime;
using TimePositions::StrictClockText;

TEST(TimePositions, ReadsTypedTimesAsTheReaderTableGives) {
    struct Case {
        const char* Text;
        int MSecs;
        bool Valid;
    };
    const Case Cases[] = {
        {"", 0, false},
        {"45", 45000, true},
        {" 45", 45000, true},
        {"-5", 0, false},
        {"59", 59000, true},
        {"60", 0, false},
        {"75", 0, false},
        {"0", 0, true},
        {"abc", 0, false},
        {"1:30", 90000, true},
        {":30", 30000, true},
        {"1:", 60000, true},
        {"1:5", 65000, true},
        {"1:60", 0, false},
        {"a:30", 0, false},
        {"1a:30", 60000, false}, // the reader skips any one character; a time needs a colon there
        {"1::30", 3630000, true},
        {"01:02:03", 3723000, true},
        {"23:59:59", 86399000, true},
        {"00:00:00", 0, true},
        {"24:00:00", 0, false},
        {"1:2:3:4", 0, false},
        {"1:30 abc", 90000, true},
        {"99999999999999999999", 0, false},
        {"1:99999999999999999999", 0, false},
    };
    for (const Case& C : Cases) {
        const auto Read = ReadTypedTime(C.Text);
        EXPECT_EQ(Read.MSecs, C.MSecs) << '"' << C.Text << '"';
        EXPECT_EQ(Read.Valid, C.Valid) << '"' << C.Text << '"';
    }
}

// A time typed over a clock text of a long clip: the hours count on past a
// day, up to the longest time position; the other rules are the reader's.
TEST(TimePositions, ReadsLongTypedTimesPastADay) {
    struct Case {
        const char* Text;
        int MSecs;
        bool Valid;
    };
    const Case Cases[] = {
        {"25:01:01", 90061000, true},
        {"24:00:00", 86400000, true},
        {"100:00:00", 360000000, true},
        {"596:31:23", 2147483000, true},
        {"596:31:24", 0, false}, // past INT32_MAX milliseconds
        {"99999999999999999999:00:00", 0, false},
        {"1:30", 90000, true},
        {"25:60:00", 0, false},
        {"75", 0, false},
        {"abc", 0, false},
        {"", 0, false},
        {"1:2:3:4", 0, false},
    };
    for (const Case& C : Cases) {
        const auto Read = ReadLongTypedTime(C.Text);
        EXPECT_EQ(Read.MSecs, C.MSecs) << '"' << C.Text << '"';
        EXPECT_EQ(Read.Valid, C.Valid) << '"' << C.Text << '"';
    }
}

// Hours count on past a day, as many digits as they take; a negative count
// still counts back from midnight (times are never shown with a sign).
TEST(TimePositions, ClockTextsShowTheHoursAsTheyAre) {
    const std::pair<int64_t, const char*> Clock[] = {
        {0, "00:00:00"},
        {999, "00:00:00"},
        {61000, "00:01:01"},
        {-1, "23:59:59"},
        {-1000, "23:59:59"},
        {-86400000, "00:00:00"},
        {86399999, "23:59:59"},
        {86400000, "24:00:00"},
        {90061500, "25:01:01"},
        {359999000, "99:59:59"},
        {360000000, "100:00:00"},
        {INT32_MAX, "596:31:23"},
        {int64_t(INT32_MAX) * 2 + 1, "1193:02:47"},
    };
    for (const auto& [MSecs, Text] : Clock)
        EXPECT_EQ(ClockText(MSecs).toStdString(), Text) << MSecs;

    const std::pair<int64_t, const char*> Strict[] = {
        {0, "00:00:00"}, {86399999, "23:59:59"}, {61000, "00:01:01"},
        {-1, ""},        {86400000, "24:00:00"}, {359999000, "99:59:59"},
    };
    for (const auto& [MSecs, Text] : Strict)
        EXPECT_EQ(StrictClockText(MSecs).toStdString(), Text) << MSecs;
}

TEST(TimePositions, TrimmedRunningTimeCountsFromTheInPoint) {
    EXPECT_EQ(TimePositions::TrimmedRunningTime(0, 0, 60000), 60000);
    EXPECT_EQ(TimePositions::TrimmedRunningTime(50000, 10000, 60000), 40000);
    EXPECT_EQ(TimePositions::TrimmedRunningTime(0, 10000, 0), -10000);
}
