// The log line of a refusal that keeps coming back: at once the first time,
// then at most once a minute, with the count since the line before.
#include "RepeatedNotice.h"

#include <gtest/gtest.h>

using HRLP::RepeatedNotice;
using namespace std::chrono_literals;

TEST(RepeatedNotice, FirstAtOnceThenAtMostOnceAMinuteWithTheCount) {
    const HRLP::Net::Clock::time_point Start{};
    const struct {
        std::chrono::seconds At;
        const char* Line; // null: counted only
    } Steps[] = {
        {0s, "closing a peer"},
        {1s, nullptr},
        {30s, nullptr},
        {59s, nullptr},
        {60s, "closing a peer (4 times since the last report)"},
        {61s, nullptr},
        {300s, "closing a peer (2 times since the last report)"},
    };
    RepeatedNotice Notice("closing a peer");
    for (const auto& Step : Steps) {
        const auto Line = Notice.Occurred(Start + Step.At);
        if (Step.Line)
            EXPECT_EQ(Line.value_or("(none)"), Step.Line) << Step.At.count() << " s";
        else
            EXPECT_FALSE(Line) << Step.At.count() << " s: " << *Line;
    }
}
