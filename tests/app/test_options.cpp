/*
 * Tests ParseStartupArguments. It applies arguments left to right to StartupOptions and to the
 * global VARNDefaultIP, stops at the first invalid one and reports it. InvalidArgumentMessage's
 * text is also tested.
 */
#include "core/options.h"

#include <gtest/gtest.h>

struct ArgumentCase {
    std::vector<std::string> Arguments;
    bool Valid;
    bool CustomStyle;
    std::string IP;      // VARNDefaultIP afterwards
    std::string Invalid; // the argument reported
};

class StartupArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(StartupArguments, AppliesInOrderAndStopsAtFirstInvalid) {
    const ArgumentCase& C = GetParam();
    // The global is reset because every case shares it and earlier cases change it.
    VARNDefaultIP = "127.0.0.1";
    StartupOptions Options;
    std::string Invalid;
    EXPECT_EQ(ParseStartupArguments(C.Arguments, Options, Invalid), C.Valid);
    EXPECT_EQ(Options.CustomStyle, C.CustomStyle);
    EXPECT_EQ(VARNDefaultIP, C.IP);
    EXPECT_EQ(Invalid, C.Invalid);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartupArguments,
    ::testing::Values(
        ArgumentCase{{}, true, true, "127.0.0.1", ""}, ArgumentCase{{"--nocustomstyle"}, true, false, "127.0.0.1", ""},
        ArgumentCase{{"--tamselip=10.0.0.7"}, true, true, "10.0.0.7", ""},
        ArgumentCase{{"--tamselip=10.0.0.7", "--tamselip="}, true, true, "", ""},
        ArgumentCase{{"--tamselip"}, false, true, "127.0.0.1", "--tamselip"},
        ArgumentCase{{"--NoCustomStyle"}, false, true, "127.0.0.1", "--NoCustomStyle"},
        ArgumentCase{{"--nocustomstyle=1"}, false, true, "127.0.0.1", "--nocustomstyle=1"},
        ArgumentCase{{"--TAMSELIP=1.2.3.4"}, false, true, "127.0.0.1", "--TAMSELIP=1.2.3.4"},
        ArgumentCase{{"-x"}, false, true, "127.0.0.1", "-x"}, ArgumentCase{{""}, false, true, "127.0.0.1", ""},
        // Arguments before the invalid one have had their effect.
        ArgumentCase{
            {"--tamselip=1.2.3.4", "--nocustomstyle", "bad", "--tamselip=9.9.9.9"}, false, false, "1.2.3.4", "bad"}));

TEST(StartupArguments, InvalidMessageQuotesTheArgument) {
    EXPECT_EQ(InvalidArgumentMessage("-x"), "Invalid command line argument \"-x\".\n");
    EXPECT_EQ(InvalidArgumentMessage(""), "Invalid command line argument \"\".\n");
}
