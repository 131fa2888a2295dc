// The program without the Stream Deck add-on: nothing is started, sent or
// stopped, and the settings entry stays disabled.
#include "bridgetest.h"

#include "mainwindow.h"

TEST_F(BridgeTest, WithoutTheAddonNothingIsStartedSentOrStopped) {
    StartProgram();
    auto& Bridge = StreamdeckInterface::Instance;
    ASSERT_TRUE(Bridge);
    EXPECT_FALSE(Bridge->AddonPresent);
    EXPECT_FALSE(Bridge->Connection);
    EXPECT_FALSE(Bridge->ProcessThread);
    EXPECT_FALSE(Action("SDMenuItem")->isEnabled());

    const std::string Absent =
        "StreamDeck addon not available at path \"" + SdFolder() + "/tamsel-streamdeck.pyc\", not launching.";
    const std::string Line = LogLine(Output(), Absent);
    EXPECT_EQ(Line.rfind("TamselUI: DEBUG: ", 0), 0u) << Line;
    EXPECT_NE(Line.find("src/streamdeck_interface.cpp StreamdeckInterface:"), std::string::npos) << Line;

    OpenBothUnits();
    Tabs()->setCurrentIndex(1);
    Action("SDMenuItem")->trigger();
    EXPECT_FALSE(Bridge->ToggleGUI());
    EXPECT_FALSE(Bridge->SetTargetIP(FirstHost));
    // Asked directly, the bridge says it did not send.
    EXPECT_FALSE(Bridge->SendRequest("togglegui", nullptr));

    Quit();
    EXPECT_FALSE(StreamdeckInterface::Instance);
    // The start-up line, the refused request and the quitting line: nothing else.
    const std::string Out = Output();
    EXPECT_EQ(Occurrences(Out, "streamdeck_interface.cpp"), 3) << Out;
    EXPECT_EQ(Occurrences(Out, Absent), 1);
    EXPECT_NE(LogLine(Out, "Not sending command togglegui, process not running"), "");
    EXPECT_NE(LogLine(Out, "StreamDeck subprocess is not running, not attempting to stop."), "");
    EXPECT_EQ(Occurrences(Errors(), "TamselUI:"), 0) << Errors();
}
