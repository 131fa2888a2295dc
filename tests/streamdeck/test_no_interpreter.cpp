// The add-on's script is installed but its interpreter is not: the add-on
// cannot start, so nothing is sent, and quitting has nothing to stop.
#include "bridgetest.h"

#include "HRLPTesting.h"

TEST_F(BridgeTest, AnAddonThatCannotStartIsNeverSentAnything) {
    StartProgram();
    auto& Bridge = StreamdeckInterface::Instance;
    ASSERT_TRUE(Bridge);
    EXPECT_TRUE(Bridge->AddonPresent);
    ASSERT_TRUE(Bridge->Connection);
    EXPECT_EQ(HRLP::Testing::ListeningPort(*Bridge->Connection), 9705);
    // Found at start-up, so the entry is there; it just does nothing.
    EXPECT_TRUE(Action("SDMenuItem")->isEnabled());

    const std::string Interpreter = SdFolder() + "/Python3/pythonw.exe";
    ASSERT_TRUE(WaitFor([&] { return LogLine(Output(), "Call to CreateProcess() failed") != ""; }));
    EXPECT_TRUE(WaitUntilNotRunning());
    const std::string Out = Output();
    EXPECT_NE(LogLine(Out, "Final value of SuperArgument: \"" + Interpreter + "\" \"" + SdFolder() +
                               "/tamsel-streamdeck.pyc\""),
              "")
        << Out;
    EXPECT_NE(LogLine(Out, "Could not start " + Interpreter + ": No such file or directory"), "") << Out;
    EXPECT_NE(LogLine(Out, "Call to CreateProcess() failed").find("src/streamdeck_interface.cpp ExecuteBinary:"),
              std::string::npos);

    OpenBothUnits();
    Tabs()->setCurrentIndex(1);
    Action("SDMenuItem")->trigger();
    EXPECT_FALSE(Bridge->SendRequest("ch_ip", nullptr));
    const std::string AfterCommands = Output();
    EXPECT_EQ(Occurrences(AfterCommands, "Retargeting"), 0);
    EXPECT_EQ(Occurrences(AfterCommands, "Toggling"), 0);
    EXPECT_NE(LogLine(AfterCommands, "Not sending command ch_ip, process not running"), "");

    Quit();
    EXPECT_FALSE(StreamdeckInterface::Instance);
    EXPECT_NE(LogLine(Output(), "StreamDeck subprocess is not running, not attempting to stop."), "");
    EXPECT_EQ(Occurrences(Errors(), "TamselUI:"), 0) << Errors();
}
