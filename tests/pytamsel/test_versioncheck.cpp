/*
 * Checks VersionMismatchMessage: an empty result accepts a running version string that matches the
 * built major.minor, and any other version gets a message naming both.
 */
#include "versioncheck.h"

#include <gtest/gtest.h>

#include <string>

using PyTamsel::VersionMismatchMessage;

TEST(VersionCheck, AcceptsThePatchReleasesOfTheBuildVersion) {
    // Text after the matching version, such as a patch number, build details or a plus sign, is
    // accepted.
    EXPECT_EQ(VersionMismatchMessage("3.11", "3.11.2 (main, Mar 13 2023, 12:18:29) [GCC 12.2.0]"), "");
    EXPECT_EQ(VersionMismatchMessage("3.10", "3.10.4"), "");
    EXPECT_EQ(VersionMismatchMessage("3.10", "3.10"), "");
    EXPECT_EQ(VersionMismatchMessage("3.10", "3.10+"), "");
}

TEST(VersionCheck, RefusesOtherVersionsNamingBoth) {
    struct Case {
        const char* built;
        const char* running;
    };
    // 3.100.1 against 3.10 and 3.1 against 3.11 show that a plain prefix match is not enough; an
    // empty version is refused.
    for (const Case& c : {Case{"3.10", "3.9.18"}, Case{"3.10", "3.11.2"}, Case{"3.10", "3.100.1"}, Case{"3.11", "3.1"},
                          Case{"3.11", "2.7.18"}, Case{"3.11", ""}}) {
        EXPECT_EQ(VersionMismatchMessage(c.built, c.running),
                  std::string("Python version mismatch: module was compiled for Python ") + c.built +
                      ", but the interpreter version is incompatible: " + c.running + ".")
            << c.built << " / " << c.running;
    }
}
