/*
 * Tests of the TLOG macros. DEBUG lines go to standard output and WARNING and ERROR lines go to
 * standard error. Each line reads "TamselUI: LEVEL: ", then the source path, the function name, a
 * colon, the line number, the message and a newline. Capture redirects a standard stream into a
 * string for the length of one test.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Swaps a standard stream's buffer for the life of the object.
class Capture {
public:
    // Members initialise in declaration order, so Buffer exists before its buffer is swapped in
    // and Old keeps the stream's previous buffer.
    explicit Capture(std::ostream& S) : Stream(S), Old(S.rdbuf(Buffer.rdbuf())) {}
    // The destructor body restores the stream before Buffer is destroyed, so the stream never
    // points at a dead buffer.
    ~Capture() { Stream.rdbuf(Old); }
    std::string Text() const { return Buffer.str(); }

private:
    std::ostream& Stream;
    std::ostringstream Buffer;
    std::streambuf* Old;
};

struct Widget {
    // Logging from a constructor lets the test see which function name a constructor produces.
    Widget() { TLOG_WARNING << "made " << 3; }
};

} // namespace

TEST(LogLine, DebugGoesToStandardOutputWithPathFunctionAndLine) {
    Capture Out(std::cout);
    Capture Err(std::cerr);
    // The logging statement must stay on the very next line, or the expected line number is off.
    const int Line = __LINE__ + 1;
    TLOG_DEBUG << "value " << 42 << " name " << std::string("x");
    const std::string Expected =
        std::string("TamselUI: DEBUG: ") + __FILE__ + " TestBody:" + std::to_string(Line) + ": value 42 name x\n";
    EXPECT_EQ(Out.Text(), Expected);
    EXPECT_EQ(Err.Text(), "");
}

TEST(LogLine, WarningAndErrorGoToStandardError) {
    Capture Out(std::cout);
    Capture Err(std::cerr);
    TLOG_ERROR << "bad";
    EXPECT_EQ(Out.Text(), "");
    EXPECT_EQ(Err.Text().rfind("TamselUI: ERROR: ", 0), 0u);
    EXPECT_NE(Err.Text().find("test_log.cpp TestBody:"), std::string::npos);
    EXPECT_EQ(Err.Text().back(), '\n');
}

TEST(LogLine, LambdaAndConstructorNames) {
    Capture Err(std::cerr);
    auto Lambda = [] { TLOG_WARNING << "inside"; };
    Lambda();
    Widget W;
    const std::string Text = Err.Text();
    // Inside a lambda the logged function name is operator(), and inside the constructor it is
    // Widget.
    EXPECT_NE(Text.find(" operator():"), std::string::npos) << Text;
    EXPECT_NE(Text.find(": inside\n"), std::string::npos);
    EXPECT_NE(Text.find(" Widget:"), std::string::npos) << Text;
    EXPECT_NE(Text.find(": made 3\n"), std::string::npos);
}

// Lines logged by two threads at once (the bridge's worker and the GUI thread
// do) each come out whole.
TEST(LogLine, LinesOfTwoThreadsDoNotCutIntoEachOther) {
    Capture Out(std::cout);
    // Two thousand lines from each thread give the two writers many chances to overlap.
    constexpr int Lines = 2000;
    auto Write = [&](const char* Who) {
        for (int I = 0; I < Lines; ++I)
            TLOG_DEBUG << Who << ' ' << I << " of " << Lines;
    };
    std::thread Worker(Write, "worker");
    Write("gui");
    Worker.join();

    std::istringstream Text(Out.Text());
    int Whole = 0;
    for (std::string Line; std::getline(Text, Line);) {
        // A line is whole when it starts with the prefix, holds no second prefix and ends with "
        // of 2000". The size check keeps compare inside the string.
        const bool Wellformed = Line.rfind("TamselUI: DEBUG: ", 0) == 0 &&
                                Line.find("TamselUI:", 1) == std::string::npos && Line.size() > 8 &&
                                Line.compare(Line.size() - 8, 8, " of 2000") == 0;
        EXPECT_TRUE(Wellformed) << Line;
        Whole += Wellformed;
    }
    // 4000 whole lines means that no line was lost or split.
    EXPECT_EQ(Whole, 2 * Lines);
}
