// The program with the stand-in add-on at work: commands from the tabs and
// the settings entry, quitting, wrong answers, and an add-on that ends, is
// ended or will not end.
#include "bridgetest.h"

#include "mainwindow.h"

#include <QFile>
#include <QJsonArray>
#include <QStringList>

#include <signal.h>

#include <chrono>
#include <thread>

namespace {

class PresentTest : public BridgeTest {
protected:
    // The program started and the add-on connected to it.
    void StartConnected() {
        Addon = 0;
        StartProgram();
        ASSERT_TRUE(WaitForAddonConnected());
        Addon = AddonPid();
        ASSERT_GT(Addon, 0);
    }
    // The add-on's requests, one "types: values" text each.
    QStringList Sent() const {
        QStringList Texts;
        for (const QJsonObject& Request : Requests()) {
            QStringList Values;
            for (const QJsonValue& Value : Request["values"].toArray())
                Values << Value.toString();
            Texts << Request["types"].toString() + ": " + Values.join(" ");
        }
        return Texts;
    }
    std::vector<int> TaskIDs() const {
        std::vector<int> IDs;
        for (const QJsonObject& Request : Requests())
            IDs.push_back(Request["task"].toInt());
        return IDs;
    }
    // From any thread: waits until the add-on has logged Count requests.
    bool WaitForRequests(size_t Count) const {
        for (int Tries = 0; Tries < 4000; ++Tries) {
            if (Requests().size() >= Count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Never with pid 0, which would signal this whole process group (ctest
    // with it), nor with the pid of an earlier round's add-on.
    void KillAddon(int Signal) {
        ASSERT_GT(Addon, 0);
        kill(Addon, Signal);
    }
    std::string Exited(int Status) const { return ::Exited(Addon, Status); }
    std::string EndedBy(int Signal) const { return ::EndedBy(Addon, Signal); }
    void ExpectQuitFindsItNotRunning() {
        const size_t Before = Output().size();
        Quit();
        EXPECT_FALSE(StreamdeckInterface::Instance);
        const std::string Quitting = Output().substr(Before);
        EXPECT_NE(LogLine(Quitting, "StreamDeck subprocess is not running, not attempting to stop."), "");
        EXPECT_EQ(Occurrences(Quitting, "Asking StreamDeck subprocess to terminate"), 0);
    }

    pid_t Addon = 0;
};

} // namespace

TEST_F(PresentTest, TabsAndSettingsEntrySendCommandsAndQuittingEndsTheAddon) {
    StartConnected();
    EXPECT_TRUE(Action("SDMenuItem")->isEnabled());

    OpenBothUnits();                   // the first tab becomes current
    Tabs()->setCurrentIndex(1);        // switching
    Shell->Window->OnTabCloseClick(1); // closing the current tab
    Action("SDMenuItem")->trigger();
    Action("SDMenuItem")->trigger();
    EXPECT_EQ(Sent(), QStringList({"ss: ch_ip 127.0.0.1", "ss: ch_ip 127.0.0.2", "ss: ch_ip 127.0.0.1", "s: togglegui",
                                   "s: togglegui"}));
    // The add-on's window was shown, then hidden.
    const std::vector<QJsonObject> Toggles = Requests();
    ASSERT_EQ(Toggles.size(), 5u);
    EXPECT_TRUE(Toggles[3]["shown"].toBool());
    EXPECT_FALSE(Toggles[4]["shown"].toBool());
    const std::string Out = Output();
    EXPECT_EQ(Occurrences(Out, "Retargeting StreamDeck subprocess to IP 127.0.0.1\n"), 2);
    EXPECT_EQ(Occurrences(Out, "Retargeting StreamDeck subprocess to IP 127.0.0.2\n"), 1);
    EXPECT_EQ(Occurrences(Out, "Command ch_ip succeeded\n"), 3);
    EXPECT_EQ(Occurrences(Out, "Toggling StreamDeck GUI\n"), 2);
    EXPECT_EQ(Occurrences(Out, "Command togglegui succeeded\n"), 2);

    Quit();
    EXPECT_FALSE(StreamdeckInterface::Instance);
    EXPECT_EQ(Sent().last(), "s: exitnow");
    EXPECT_EQ(TaskIDs(), std::vector<int>({1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(ProcessGone(Addon));
    const std::string Final = Output();
    EXPECT_NE(LogLine(Final, "Asking StreamDeck subprocess to terminate"), "");
    EXPECT_NE(LogLine(Final, "Command exitnow succeeded"), "");
    EXPECT_NE(LogLine(Final, Exited(0)), "") << Final;
    EXPECT_EQ(AddonErrors(), "");
    EXPECT_EQ(Occurrences(Errors(), "TamselUI:"), 0) << Errors();
}

TEST_F(PresentTest, AnythingButOneTrueBooleanIsAFailedCommand) {
    const char* const Replies[] = {"false", "int", "two", "close"};
    for (const char* Reply : Replies) {
        SCOPED_TRACE(Reply);
        SetAddon("REPLY", Reply);
        QFile::remove(Scratch.filePath("requests.jsonl"));
        const size_t Before = Output().size();
        // Each round's bridge ends the add-on of the round before.
        StreamdeckInterface::Init();
        ASSERT_TRUE(WaitForAddonConnected());

        EXPECT_FALSE(StreamdeckInterface::Instance->SetTargetIP(SecondHost));
        // "close" drops the connection: the add-on connects again for the next command.
        ASSERT_TRUE(WaitForAddonConnected());
        EXPECT_FALSE(StreamdeckInterface::Instance->ToggleGUI());
        EXPECT_EQ(Sent(), QStringList({"ss: ch_ip 127.0.0.2", "s: togglegui"})) << Sent().join("; ").toStdString();
        const std::string Round = Output().substr(Before);
        EXPECT_NE(LogLine(Round, "Command ch_ip failed"), "");
        EXPECT_NE(LogLine(Round, "Command togglegui failed"), "");
        EXPECT_TRUE(StreamdeckInterface::Instance->ProcessRunning);
    }
}

// Only answers are read from the add-on: what else it sends is dropped, not
// left to pile up in the connection.
TEST_F(PresentTest, WhatTheAddonSendsUnaskedIsDropped) {
    SetAddon("NOISE", "1");
    StartConnected();
    HRLP::Connection& Link = *StreamdeckInterface::Instance->Connection;
    for (int Round = 0; Round < 3; ++Round) {
        EXPECT_TRUE(StreamdeckInterface::Instance->SetTargetIP(SecondHost)) << Round;
        EXPECT_EQ(std::unique_ptr<HRLP::Message>(Link.Recv(false)), nullptr) << Round;
        EXPECT_EQ(std::unique_ptr<HRLP::Message>(Link.PopNextTaskRequest()), nullptr) << Round;
    }
}

TEST_F(PresentTest, ATabChangeWhileTheAddonStartsSendsNothing) {
    SetAddon("DELAY", "3");
    StartProgram();
    OpenBothUnits();
    Tabs()->setCurrentIndex(1);
    EXPECT_FALSE(StreamdeckInterface::Instance->SetTargetIP(FirstHost));

    ASSERT_TRUE(WaitForAddonConnected());
    Tabs()->setCurrentIndex(0);
    const QStringList Received = Sent();
    ASSERT_EQ(Received.size(), 1) << Received.join("; ").toStdString();
    EXPECT_EQ(Received[0], "ss: ch_ip 127.0.0.1");
    EXPECT_EQ(Occurrences(Output(), "Command ch_ip succeeded"), 1);
}

TEST_F(PresentTest, AnAddonThatEndedIsLeftAloneAtQuit) {
    const struct {
        const char* Name;
        bool KillIt;
        bool Exits;
        int Code;
    } Cases[] = {{"exits by itself", false, true, 0}, {"killed while idle", true, false, SIGKILL}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        SetAddon("MODE", Case.KillIt ? "" : "alone");
        if (Case.KillIt) {
            StartConnected();
            KillAddon(SIGKILL);
        } else {
            StartProgram();
            Addon = AddonPid();
        }
        ASSERT_TRUE(WaitUntilNotRunning());
        EXPECT_NE(LogLine(Output(), Case.Exits ? Exited(Case.Code) : EndedBy(Case.Code)), "") << Output();

        const size_t Before = Output().size();
        OpenBothUnits();
        Tabs()->setCurrentIndex(1);
        Action("SDMenuItem")->trigger();
        // Asked directly, the bridge says it did not send.
        EXPECT_FALSE(StreamdeckInterface::Instance->SendRequest("togglegui", nullptr));
        const std::string Round = Output().substr(Before);
        EXPECT_EQ(Occurrences(Round, "Retargeting"), 0);
        EXPECT_EQ(Occurrences(Round, "Toggling"), 0);
        EXPECT_NE(LogLine(Round, "Not sending command togglegui, process not running"), "");
        ExpectQuitFindsItNotRunning();
    }
}

TEST_F(PresentTest, AnAddonKilledMidCommandFailsTheCommand) {
    SetAddon("REPLY", "hang");
    StartConnected();
    // Kills the add-on once it holds the command unanswered.
    std::thread Killer([this] {
        if (WaitForRequests(1))
            KillAddon(SIGKILL);
    });
    EXPECT_FALSE(StreamdeckInterface::Instance->SetTargetIP(FirstHost));
    Killer.join();
    EXPECT_NE(LogLine(Output(), "Command ch_ip failed"), "");
    ASSERT_TRUE(WaitUntilNotRunning());
    EXPECT_NE(LogLine(Output(), EndedBy(SIGKILL)), "");
    ExpectQuitFindsItNotRunning();
}

TEST_F(PresentTest, ARefusedExitKeepsTheBridgeUntilItIsDestroyed) {
    SetAddon("EXITNOW", "refuse");
    StartConnected();
    ExpectBridgeKeptUntilDestroyed(Addon);
}

TEST_F(PresentTest, TheWindowGoingAfterARefusedExitSendsNothing) {
    SetAddon("EXITNOW", "refuse");
    // Whichever tab is current, the others' views go with the window.
    for (const int Current : {0, 1}) {
        SCOPED_TRACE(Current);
        for (const char* File : {"requests.jsonl", "addon.pid"})
            QFile::remove(Scratch.filePath(File));
        StartConnected();
        OpenBothUnits();
        Tabs()->setCurrentIndex(Current);
        Quit();
        ASSERT_TRUE(StreamdeckInterface::Instance);

        // As main() ends: the window goes while the bridge stays.
        const size_t Before = Output().size();
        Shell.reset();
        EXPECT_EQ(Sent().last(), "s: exitnow");
        EXPECT_EQ(Occurrences(Output().substr(Before), "Retargeting"), 0);
        StreamdeckInterface::Instance.reset();
    }
}

TEST_F(PresentTest, AConfirmedExitThatNeverComesIsEnded) {
    SetAddon("EXITNOW", "linger");
    StartConnected();
    Quit();
    EXPECT_FALSE(StreamdeckInterface::Instance);
    EXPECT_TRUE(ProcessGone(Addon));
    EXPECT_NE(LogLine(Output(), "Command exitnow succeeded"), "");
    const std::string Warning =
        LogLine(Errors(), "StreamDeck subprocess confirmed exitnow but did not exit within 5 s, ending it");
    EXPECT_EQ(Warning.rfind("TamselUI: WARNING: ", 0), 0u) << Errors();
    EXPECT_NE(LogLine(Output(), EndedBy(SIGTERM)), "") << Output();
}

TEST_F(PresentTest, AnAddonEndingInsteadOfAnsweringExitIsNotRunningAtQuit) {
    const struct {
        const char* Name;
        const char* Mode;
    } Cases[] = {
        // Its connection closes as its process goes: the command fails a moment before the process ends.
        {"connection goes with it", "drop"},
        // Its connection goes a second later: the process has ended when the command fails.
        {"connection outlives it", "vanish"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        SetAddon("EXITNOW", Case.Mode);
        const size_t Before = Output().size();
        StartConnected();
        Quit();
        EXPECT_FALSE(StreamdeckInterface::Instance);
        EXPECT_TRUE(ProcessGone(Addon));
        const std::string Round = Output().substr(Before);
        EXPECT_NE(LogLine(Round, "Command exitnow failed"), "");
        EXPECT_NE(LogLine(Round, Exited(0)), "") << Round;
        EXPECT_NE(LogLine(Round, "StreamDeck subprocess is not running, not attempting to stop."), "");
    }
}

TEST_F(PresentTest, InitTwiceEndsTheFirstAddonAndTheSecondWorks) {
    StartConnected();
    const pid_t First = Addon;
    ASSERT_TRUE(QFile::remove(Scratch.filePath("addon.pid")));

    StreamdeckInterface::Init();
    EXPECT_TRUE(ProcessGone(First));
    ASSERT_TRUE(WaitForAddonConnected());
    Addon = AddonPid();
    EXPECT_NE(Addon, First);
    Action("SDMenuItem")->trigger();
    EXPECT_EQ(Occurrences(Output(), "Command togglegui succeeded"), 1);
    Quit();
    EXPECT_NE(LogLine(Output(), Exited(0)), "");
}
