// Take, pause, end, seeking and trims of the unit view, in unit time positions.

#include "unitfixture.h"

#include "mainwindow.h"
#include "playheadwidget.h"
#include "tamselview/playbackframe.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <tuple>

using namespace UnitViewTest;

namespace {

class Transport : public UnitView {
protected:
    void Click(const char* Button) { QTest::mouseClick(Child<QPushButton>(Button), Qt::LeftButton); }
    void Key(QWidget* Target, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QTest::keyClick(Target, Qt::Key(Key), Modifiers);
    }
    // Plays preset 1 and opens the editor of its Time cell in the now-playing table.
    QTableWidget* TypeIntoTimeOfPlayingPreset() {
        Start({PresetDef(1, "A")});
        PlaySelected(1);
        Activate();
        auto* NowPlaying = Child<QTableWidget>("PlaybackFrame");
        EXPECT_NE(NowPlaying->item(0, 3), nullptr);
        if (NowPlaying->item(0, 3))
            NowPlaying->editItem(NowPlaying->item(0, 3));
        return NowPlaying;
    }
    // Plays the preset and makes it the selected row.
    void PlaySelected(int PK) {
        Unit->Take(PK);
        Unit->SelectPreset(PK);
        Pump();
        ASSERT_TRUE(Row(PK) && Row(PK)->isSelected());
    }
    // Opens the play-head's menu 10 s before the end of a 60 s clip (x 516 of
    // a 600-pixel bar); while it is open the unit selects preset PK, then Item
    // is chosen. Whether Item was enabled.
    bool ChooseInPlayHeadMenuWhileTheUnitSelects(int PK, const QString& Item) {
        PlayHeadWidget* Head = View->PlayHead;
        Head->resize(632, Head->height());
        bool Enabled = false;
        WithContextMenu([&] { Head->OnRightClick(QPoint(516, 30)); },
                        [&](QMenu& Menu) {
                            Unit->SelectPreset(PK);
                            Pump();
                            for (QAction* A : Menu.actions())
                                if (A->text() == Item) {
                                    Enabled = A->isEnabled();
                                    A->trigger();
                                }
                        });
        return Enabled;
    }
};

std::vector<CanvasDef> ThreeCanvases(int Sinks) {
    return {CanvasDef{{Clip60}, 1, Sinks}, CanvasDef{{}, 1, Sinks}, CanvasDef{{Clip90}, 1, Sinks}};
}

} // namespace

TEST_F(Transport, TakeWithoutSinkTypeOnlyTakes) {
    Start({PresetDef(1, "A").WithCanvases(ThreeCanvases(Tamsel::TAMSEL_SINK_KONA)), PresetDef(2, "B")});
    SelectRows({1, 2});
    Click("TakeButton");
    EXPECT_EQ(TamselSim::CallCount("UpdatePreset"), 0);
    EXPECT_EQ(TamselSim::CallCount("Take"), 2);
    EXPECT_TRUE(State(1).IsPlaying);
    EXPECT_TRUE(State(2).IsPlaying);
}

TEST_F(Transport, TakeWithTheSameSinkTypeRewritesNothing) {
    Start({PresetDef(1, "A").WithCanvases(ThreeCanvases(Tamsel::TAMSEL_SINK_KONA))}, Tamsel::TAMSEL_SINK_KONA);
    SelectRows({1});
    Click("TakeButton");
    EXPECT_EQ(TamselSim::CallCount("UpdatePreset"), 0);
    EXPECT_EQ(TamselSim::CallCount("Take"), 1);
}

TEST_F(Transport, TakeRewritesTheSinkOfEachCanvasWithAssets) {
    Start({PresetDef(1, "A").WithCanvases(ThreeCanvases(Tamsel::TAMSEL_SINK_KONA))},
          Tamsel::SinkType(Tamsel::TAMSEL_SINK_KONA | Tamsel::TAMSEL_SINK_BMD));
    SelectRows({1});
    Click("TakeButton");
    EXPECT_EQ(TamselSim::CallCount("UpdatePreset"), 2);
    EXPECT_EQ(TamselSim::CallCount("Take"), 1);
    const Tamsel::Preset P = Stored(1);
    EXPECT_EQ(P.Canvases[0].SinkTypes, 10);
    EXPECT_EQ(P.Canvases[1].SinkTypes, Tamsel::TAMSEL_SINK_KONA); // no assets: kept
    EXPECT_EQ(P.Canvases[2].SinkTypes, 10);
    EXPECT_TRUE(State(1).IsPlaying);
}

TEST_F(Transport, KeypadEnterPausesPlayingAndTakesOthers) {
    Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"", 2}})});
    Unit->Take(1);
    Pump();
    Activate();
    SelectRows({1, 2});
    TamselSim::ResetCallCounts();
    Key(View, Qt::Key_Return); // the main Return key is no transport key
    EXPECT_EQ(TamselSim::CallCount("Take") + TamselSim::CallCount("Pause"), 0);
    Key(View, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(TamselSim::CallCount("GetPresetStates"), 2); // each state read after the command before
    EXPECT_EQ(TamselSim::CallCount("Pause"), 1);
    EXPECT_EQ(TamselSim::CallCount("Take"), 1);
    EXPECT_EQ(TamselSim::CallCount("UpdatePreset"), 0);
    EXPECT_TRUE(State(1).IsPaused);
    EXPECT_TRUE(State(2).IsPlaying);
}

TEST_F(Transport, KeypadEnterReadsEachStateAfterTheCommandBefore) {
    // Taking either preset starts both: the first command decides what the
    // second preset is when its turn comes, so one of them ends up paused.
    Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"", 2}})});
    TamselSim::SetTakenTogether(UnitGUID, {1, 2});
    Activate();
    SelectRows({1, 2});
    TamselSim::ResetCallCounts();
    Key(View, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(TamselSim::CallCount("Take"), 1);
    EXPECT_EQ(TamselSim::CallCount("Pause"), 1);
    EXPECT_TRUE(State(1).IsPlaying && State(2).IsPlaying);
    EXPECT_NE(State(1).IsPaused, State(2).IsPaused);
}

TEST_F(Transport, KeypadEnterDoesNothingWhileATimeIsTyped) {
    TypeIntoTimeOfPlayingPreset();
    ASSERT_TRUE(View->PBFrame->HasFocus());
    TamselSim::ResetCallCounts();
    View->OnEnterKeyPressed();
    EXPECT_EQ(TamselSim::CallCount("Pause") + TamselSim::CallCount("Take") + TamselSim::CallCount("GetPresets"), 0);
    EXPECT_FALSE(State(1).IsPaused);
}

TEST_F(Transport, EscapeAndEndStopTheSelectedPresets) {
    Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"", 2}}), PresetDef(3, "C", {{"", 3}})});
    for (int PK : {1, 2, 3})
        Unit->Take(PK);
    Pump();
    Activate();
    SelectRows({1, 2});
    Key(View, Qt::Key_Escape);
    EXPECT_FALSE(State(1).IsPlaying);
    EXPECT_FALSE(State(2).IsPlaying);
    EXPECT_TRUE(State(3).IsPlaying);
    SelectRows({3});
    Click("PauseButton");
    EXPECT_TRUE(State(3).IsPaused);
    Click("PauseButton");
    EXPECT_FALSE(State(3).IsPaused);
    Click("EndButton");
    EXPECT_FALSE(State(3).IsPlaying);
}

TEST_F(Transport, GotoButtonsSeekBeforeTheOutPoint) {
    struct Case {
        const char* Button;
        int OutPosition;
        int Expected;
    };
    for (const Case& C :
         {Case{"Goto10Button", 0, 10000}, Case{"Goto10Button", 5000, 15000}, Case{"Goto30Button", 5000, 35000}}) {
        Start({PresetDef(1, "A").WithTrim(0, C.OutPosition)});
        PlaySelected(1);
        Click(C.Button);
        EXPECT_EQ(TimeOf(1), C.Expected) << C.Button << " out " << C.OutPosition;
        EXPECT_EQ(View->PlayHead->TRT - View->PlayHead->HeadPos, C.Expected);
    }
}

TEST_F(Transport, GotoWithNothingSelectedCallsNothing) {
    Start({PresetDef(1, "A")});
    Unit->Take(1);
    Pump();
    Table()->clearSelection();
    for (const char* Button : {"Goto10Button", "Goto30Button"}) {
        TamselSim::ResetCallCounts();
        Click(Button);
        for (const char* Command : {"SeekTo", "GetPresets", "GetPresetStates"})
            EXPECT_EQ(TamselSim::CallCount(Command), 0) << Button << " " << Command;
    }
}

TEST_F(Transport, SeekKeysStepFiftyMillisecondsAndStopAtTheClipEnds) {
    Start({PresetDef(1, "A")});
    PlaySelected(1);
    Unit->Pause(1);
    Pump();
    PlayHeadWidget* Head = View->PlayHead;
    struct Case {
        int Position; // at the play-head
        int Key;
        int Target;
    };
    for (const Case& C : {Case{59000, Qt::Key_Right, 58950}, Case{59000, Qt::Key_Left, 59050},
                          Case{20, Qt::Key_Right, 0}, Case{59990, Qt::Key_Left, Clip60MS}}) {
        Head->SetBaseTimes(Clip60MS, C.Position);
        Key(Head, C.Key);
        EXPECT_EQ(TimeOf(1), C.Target) << C.Position;
        // Paused: the view shows the new place without waiting for time codes.
        EXPECT_EQ(Head->TRT - Head->HeadPos, C.Target) << C.Position;
        EXPECT_TRUE(State(1).IsPaused);
    }
}

TEST_F(Transport, SelectingAStoppedPresetRestsTheHeadAtItsInPosition) {
    Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"", 2}}).WithTrim(20000, 0)});
    Table()->setCurrentItem(Row(1));
    EXPECT_EQ(View->PlayHead->HeadPos, Clip60MS); // the clip's end
    Click("OutPointButton");
    EXPECT_EQ(Stored(1).OutPosition, 0);

    Table()->setCurrentItem(Row(2));
    EXPECT_EQ(View->PlayHead->HeadPos, Clip60MS - 20000);
    Click("OutPointButton");
    EXPECT_EQ(Stored(2).OutPosition, 20000);
    EXPECT_EQ(Stored(2).InPosition, 20000);
}

// The buttons trim the selected preset, the play-head's menu the preset it
// was opened on.
TEST_F(Transport, TrimButtonsAndPlayHeadSignalsWriteTheSelectedPreset) {
    Start({PresetDef(1, "A", {{"", 1}}).WithTrim(40000, 10000), PresetDef(2, "B", {{"", 2}})});
    Table()->setCurrentItem(Row(1));
    PlayHeadWidget* Head = View->PlayHead;
    Head->SetBaseTimes(Clip60MS, Clip60MS - 2000); // clip offset 2000
    Click("InPointButton");
    EXPECT_EQ(Stored(1).InPosition, 58000);
    EXPECT_EQ(Stored(1).OutPosition, 10000);
    Pump(); // the view shows the selected preset; the menu opens on it
    emit Head->MenuOpening();
    emit Head->TrimEndMoved(5000);
    EXPECT_EQ(Stored(1).OutPosition, 5000);
    emit Head->TrimStartMoved(3000); // an in point after the out point is sent as it is
    EXPECT_EQ(Stored(1).InPosition, 3000);
    Click("ResetTrimButton");
    EXPECT_EQ(Stored(1).InPosition, 0);
    EXPECT_EQ(Stored(1).OutPosition, 0);
    Unit->UpdatePreset([&] {
        Tamsel::Preset P = Stored(1);
        P.InPosition = 30000;
        return P;
    }());
    emit Head->ResetTrim();
    EXPECT_EQ(Stored(1).InPosition, 0);
    EXPECT_EQ(Stored(2).InPosition, 0);

    // No row selected: the preset the play-head shows is still the one written.
    Table()->clearSelection();
    Head->SetBaseTimes(Clip60MS, Clip60MS - 4000);
    Click("InPointButton");
    EXPECT_EQ(Stored(1).InPosition, 56000);
    EXPECT_EQ(Stored(2).InPosition, 0);

    // Nothing selected on the unit: nothing written.
    Start({PresetDef(1, "A", {{"", 1}})});
    TamselSim::ResetCallCounts();
    Click("InPointButton");
    EXPECT_EQ(TamselSim::CallCount("UpdatePreset"), 0);
}

// The menu runs its own event loop, in which the unit may select another
// preset: the place clicked belongs to the clip the menu was opened on.
TEST_F(Transport, PlayHeadMenuTrimsThePresetItWasOpenedOnWhateverIsSelectedMeanwhile) {
    Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"", 2}}).WithCanvases({CanvasDef{{Clip90}}})});
    auto ChooseWhileTheUnitSelectsB = [&](const QString& Item) {
        Unit->SelectPreset(1);
        Pump();
        ChooseInPlayHeadMenuWhileTheUnitSelects(2, Item); // 10 s before the end of preset 1's clip
    };
    ChooseWhileTheUnitSelectsB("Set trim start here");
    ChooseWhileTheUnitSelectsB("Set trim end here");
    EXPECT_EQ(Stored(1).InPosition, 10000);
    EXPECT_EQ(Stored(1).OutPosition, 10000);
    EXPECT_EQ(Stored(2).InPosition, 0);
    EXPECT_EQ(Stored(2).OutPosition, 0);
    ChooseWhileTheUnitSelectsB("Reset trim");
    EXPECT_EQ(Stored(1).InPosition, 0);
    EXPECT_EQ(Stored(1).OutPosition, 0);
}

// Its "Seek here" too seeks the preset the menu was opened on; the head then
// shows the clip of the preset the unit selected meanwhile again, so that Set
// out takes a place on that clip.
TEST_F(Transport, PlayHeadMenuSeeksThePresetItWasOpenedOnWhateverIsSelectedMeanwhile) {
    Start({PresetDef(1, "A", {{"", 1}}),
           PresetDef(2, "B", {{"", 2}}).WithCanvases({CanvasDef{{}}, CanvasDef{{Clip90}}}).WithTrim(50000, 0)});
    Unit->Take(1);
    Unit->SelectPreset(1);
    Advance(1000);
    ChooseInPlayHeadMenuWhileTheUnitSelects(2, "Seek here"); // 10 s before the end of preset 1's clip
    EXPECT_EQ(TimeOf(1), 10000);
    PlayHeadWidget* Head = View->PlayHead;
    EXPECT_FALSE(State(2).IsPlaying);
    EXPECT_EQ(Head->TRT, Clip90MS);
    EXPECT_EQ(Head->TRT - Head->HeadPos, 50000);
    Click("OutPointButton");
    EXPECT_EQ(Stored(2).OutPosition, 50000);
    EXPECT_EQ(Stored(1).OutPosition, 0);
}

TEST_F(Transport, TrimsTakenAfterAGotoPastTheClipStartStayInsideTheClip) {
    // Out point 40 s into a 60 s clip: Goto 30 shows the head 10 s before the clip.
    Start({PresetDef(1, "A").WithTrim(0, 40000)});
    PlaySelected(1);
    Unit->Pause(1);
    Pump();
    Click("Goto30Button");
    EXPECT_EQ(View->PlayHead->TRT - View->PlayHead->HeadPos, 70000);
    Click("InPointButton");
    EXPECT_EQ(Stored(1).InPosition, Clip60MS);
    Click("OutPointButton");
    EXPECT_EQ(Stored(1).OutPosition, Clip60MS);
}

TEST_F(Transport, DirectSeekBeforeTheClipEndGoesToTheEnd) {
    Start({PresetDef(1, "A")});
    PlaySelected(1);
    View->OnDirectSeek(1, -5000);
    EXPECT_EQ(TimeOf(1), 0);
}

TEST_F(Transport, ScrubAndDirectSeekMoveTheSelectedPreset) {
    Start({PresetDef(1, "A").WithTrim(0, 4000)});
    PlaySelected(1);
    emit View->PlayHead->ScrubBarMoved(30000);
    EXPECT_EQ(TimeOf(1), 30000);
    View->OnDirectSeek(12345, 6000); // the key argument is not used
    EXPECT_EQ(TimeOf(1), 10000);
}

TEST_F(Transport, TimeCodesMoveThePlayHeadOfTheSelectedPresetOnly) {
    Start({PresetDef(1, "A", {{"", 1}}).WithTrim(50000, 5000),
           PresetDef(2, "B", {{"", 2}}).WithCanvases({CanvasDef{{Clip90}}})});
    PlaySelected(1);
    Unit->Take(2);
    Advance(1000);
    PlayHeadWidget* Head = View->PlayHead;
    EXPECT_TRUE(Head->IsPlaying);
    EXPECT_EQ(Head->TRT, Clip60MS);
    EXPECT_EQ(Head->TrimStart, Clip60MS - 50000);
    EXPECT_EQ(Head->TrimEnd, Clip60MS - 5000);
    EXPECT_EQ(Head->TRT - Head->HeadPos, TimeOf(1));
    const int Played = Head->HeadPos;

    // While the operator drags the head, time codes leave it where it is.
    Head->GrabbedHead = true;
    Advance(1000);
    EXPECT_EQ(Head->HeadPos, Played);
    Head->GrabbedHead = false;
    Advance(1000);
    EXPECT_EQ(Head->TRT - Head->HeadPos, TimeOf(1));
}

TEST_F(Transport, PlayingPresetThatIsNotSelectedLeavesHeadAndMetersAlone) {
    Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"", 2}}).WithCanvases({CanvasDef{{Clip90}}})});
    Table()->setCurrentItem(Row(1));
    Unit->Take(2);
    Advance(1000);
    Advance(1000);
    PlayHeadWidget* Head = View->PlayHead;
    EXPECT_FALSE(Head->IsPlaying);
    EXPECT_EQ(Head->TRT, Clip60MS);
    EXPECT_EQ(Head->HeadPos, Clip60MS);
    EXPECT_EQ(Child<QProgressBar>("LChannelVol")->value(), 0);
    EXPECT_EQ(Child<QProgressBar>("RChannelVol")->value(), 0);
    EXPECT_EQ(Child<QTableWidget>("PlaybackFrame")->item(0, 1)->text(), "2"); // but it is shown as playing
}

TEST_F(Transport, FailedCallsChangeNothingOnScreen) {
    Start({PresetDef(1, "A").WithTrim(0, 2000)});
    PlaySelected(1);
    const int Before = TimeOf(1);
    TamselSim::FailNextCalls("SeekTo", 1, Tamsel::TAMSEL_STATUS_FAILED);
    Click("Goto10Button");
    EXPECT_EQ(TimeOf(1), Before);
    TamselSim::FailNextCalls("UpdatePreset", 1, Tamsel::TAMSEL_STATUS_FAILED);
    Click("ResetTrimButton");
    EXPECT_EQ(Stored(1).OutPosition, 2000);

    TamselSim::SetOnline(UnitGUID, false);
    Click("EndButton");
    Click("TakeButton");
    Click("Goto30Button");
    TamselSim::SetOnline(UnitGUID, true);
    Unit->Reconnect();
    EXPECT_TRUE(State(1).IsPlaying);
    EXPECT_EQ(Row(1)->text(1), "1");
}

TEST_F(Transport, EscapeWhileATimeIsTypedOnlyCancelsTheTyping) {
    QTableWidget* NowPlaying = nullptr;
    ASSERT_NO_FATAL_FAILURE(NowPlaying = TypeIntoTimeOfPlayingPreset());
    QWidget* Editor = NowPlaying->indexWidget(NowPlaying->model()->index(0, 3));
    ASSERT_NE(Editor, nullptr);
    TamselSim::ResetCallCounts();
    QTest::keyClick(Editor, Qt::Key_Escape);
    EXPECT_EQ(TamselSim::CallCount("End"), 0);
    EXPECT_TRUE(State(1).IsPlaying);
}

// --- One selected preset ------------------------------------------------------
// The panels, the labels and the play-head show the preset the unit selects,
// and every action acts on that one, also when the unit's selection moves to
// a preset outside the tab the table shows: the table then selects no row.

namespace {

class OneSelectedPreset : public Transport {
protected:
    void ClickRow(int PK) {
        ASSERT_NE(Row(PK), nullptr) << PK;
        const QPoint At(40, Table()->visualItemRect(Row(PK)).center().y());
        ASSERT_TRUE(Table()->viewport()->rect().contains(At)) << PK;
        CaptureStdout([&] { QTest::mouseClick(Table()->viewport(), Qt::LeftButton, {}, At); });
    }
    void ClickTab(const QString& Text) {
        QTabBar* Bar = View->PresetsTabBar;
        ASSERT_TRUE(TabTexts().contains(Text)) << Text.toStdString();
        QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->tabRect(TabTexts().indexOf(Text)).center());
        CaptureStdout([] { QCoreApplication::processEvents(); }); // the click's rebuild is queued
    }
    QString PresetLabel() { return Child<QLabel>("GotosPresetLabel")->text(); }

    // What the unit holds of a preset that an action may change.
    struct Footprint {
        int InPosition, OutPosition;
        size_t Gotos;
        bool IsPlaying, IsPaused;
        int Time;
        bool operator==(const Footprint& O) const {
            return std::tie(InPosition, OutPosition, Gotos, IsPlaying, IsPaused, Time) ==
                   std::tie(O.InPosition, O.OutPosition, O.Gotos, O.IsPlaying, O.IsPaused, O.Time);
        }
    };
    Footprint FootprintOf(int PK) {
        const Tamsel::Preset P = Stored(PK);
        const Tamsel::PresetState S = State(PK);
        return {P.InPosition, P.OutPosition, P.Gotos.size(), S.IsPlaying, S.IsPaused, TimeOf(PK)};
    }
};

} // namespace

TEST_F(OneSelectedPreset, ActionsActOnTheUnitsSelectionOutsideTheShownTab) {
    // Preset 1 plays in Main on output 1, preset 14 in tab Zeta on output 2.
    const std::vector<PresetDef> Presets = {
        PresetDef(1, "One", {{"", 1}}),
        PresetDef(14, "Fourteen", {{"Zeta", 1}}).WithCanvases({CanvasDef{{}}, CanvasDef{{Clip90}}})};
    struct Source {
        const char* Name;
        std::function<void()> SelectPreset1;
    };
    const Source Sources[] = {
        {"now-playing table",
         [&] {
             auto* NowPlaying = Child<QTableWidget>("PlaybackFrame");
             ASSERT_EQ(NowPlaying->item(0, 1)->text(), "1");
             const QPoint At = NowPlaying->visualItemRect(NowPlaying->item(0, 2)).center();
             CaptureStdout([&] { QTest::mouseClick(NowPlaying->viewport(), Qt::LeftButton, {}, At); });
         }},
        {"another client", [&] { Unit->SelectPreset(1); }},
    };
    struct Action {
        const char* Name;
        std::function<void()> Do;
        // What it did to preset 1, given preset 1 as it was before.
        std::function<bool(const Footprint&)> Done;
    };
    const Action Actions[] = {
        {"Set in", [&] { Click("InPointButton"); },
         [&](const Footprint& Was) { return Stored(1).InPosition == Was.Time; }},
        {"New goto", [&] { Click("GotosNewButton"); },
         [&](const Footprint& Was) {
             const auto Gotos = Stored(1).Gotos;
             Pump(); // and the Gotos list, which shows preset 1, lists it
             return Gotos.size() == 1 && Gotos.begin()->second.TimeMS == Was.Time &&
                    ListedIDs(GotosList()) == std::vector<int>{Gotos.begin()->second.ID};
         }},
        {"seek key", [&] { Key(View->PlayHead, Qt::Key_Right); },
         [&](const Footprint& Was) { return TimeOf(1) == Was.Time - 50; }},
        {"Goto 10", [&] { Click("Goto10Button"); }, [&](const Footprint&) { return TimeOf(1) == 10000; }},
        {"End", [&] { Click("EndButton"); }, [&](const Footprint&) { return !State(1).IsPlaying; }},
        {"Escape", [&] { Key(View, Qt::Key_Escape); }, [&](const Footprint&) { return !State(1).IsPlaying; }},
        {"keypad Enter", [&] { Key(View, Qt::Key_Enter, Qt::KeypadModifier); },
         [&](const Footprint&) { return State(1).IsPaused; }},
    };
    for (const Source& From : Sources) {
        for (const Action& A : Actions) {
            SCOPED_TRACE(std::string(From.Name) + ", " + A.Name);
            Start(Presets);
            Unit->Take(1);
            Unit->Take(14);
            Advance(1000);
            Activate();
            ClickTab("Zeta");
            ClickRow(14);
            Pump();
            ASSERT_EQ(PresetLabel(), "<b>Preset:</b> Fourteen");

            From.SelectPreset1();
            Pump();
            ASSERT_TRUE(State(1).IsSelected);
            EXPECT_EQ(PresetLabel(), "<b>Preset:</b> One");
            EXPECT_EQ(View->PlayHead->TRT, Clip60MS);
            EXPECT_EQ(View->PlayHead->TRT - View->PlayHead->HeadPos, TimeOf(1));
            EXPECT_EQ(RowPKs(), std::vector<int>({14})); // the tab stays
            EXPECT_TRUE(Table()->selectedItems().isEmpty());

            const Footprint One = FootprintOf(1);
            const Footprint Fourteen = FootprintOf(14);
            A.Do();
            EXPECT_TRUE(A.Done(One));
            EXPECT_TRUE(FootprintOf(14) == Fourteen);
        }
    }
}

// A click on a row whose selection the unit did not take leaves the table
// showing the unit's selection, and the next click on that row asks again.
TEST_F(OneSelectedPreset, AClickTheUnitDidNotTakeCanBeRepeated) {
    for (const char* Failing : {"SelectPreset", "GetPresetStates"}) {
        SCOPED_TRACE(Failing);
        Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"", 2}}), PresetDef(3, "C", {{"", 3}})});
        Window->resize(1600, 1000);
        Activate();
        ClickRow(1);
        Pump();
        ASSERT_EQ(PresetLabel(), "<b>Preset:</b> A");

        TamselSim::FailNextCalls(Failing, 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
        ClickRow(3);
        EXPECT_FALSE(State(3).IsSelected);
        EXPECT_EQ(Table()->selectedItems(), QList<QTreeWidgetItem*>({Row(1)}));
        Pump();
        EXPECT_EQ(PresetLabel(), "<b>Preset:</b> A");
        EXPECT_EQ(Table()->selectedItems(), QList<QTreeWidgetItem*>({Row(1)}));

        TamselSim::ResetCallCounts();
        ClickRow(3);
        EXPECT_EQ(TamselSim::CallCount("SelectPreset"), 1);
        EXPECT_TRUE(State(3).IsSelected);
        // Shown at once, before the unit's report.
        EXPECT_EQ(PresetLabel(), "<b>Preset:</b> C");
        EXPECT_EQ(Table()->selectedItems(), QList<QTreeWidgetItem*>({Row(3)}));
    }
}

// A stopped preset selected elsewhere brings its own clip to the play-head,
// the head resting at its in position: Set out takes a place on that clip.
TEST_F(OneSelectedPreset, APresetSelectedElsewhereBringsItsClipToThePlayHead) {
    Start({PresetDef(1, "A", {{"", 1}}),
           PresetDef(2, "B", {{"X", 1}}).WithCanvases({CanvasDef{{Clip90}}}).WithTrim(50000, 0)});
    Table()->setCurrentItem(Row(1));
    Pump();
    ASSERT_EQ(View->PlayHead->TRT, Clip60MS);
    Unit->SelectPreset(2);
    Pump();
    EXPECT_TRUE(Table()->selectedItems().isEmpty());
    EXPECT_EQ(View->PlayHead->TRT, Clip90MS);
    EXPECT_EQ(View->PlayHead->TRT - View->PlayHead->HeadPos, 50000);
    Click("OutPointButton");
    EXPECT_EQ(Stored(2).OutPosition, 50000);
    EXPECT_EQ(Stored(1).OutPosition, 0);
}

// The unit selects two playing presets: the play-head, the level bars and
// the labels show one of them, the one the actions act on, whichever order
// the unit reports their time codes in.
TEST_F(OneSelectedPreset, OfSeveralPresetsTheUnitSelectsThePlayHeadShowsTheOneActedOn) {
    for (const bool FirstShown : {false, true}) {
        SCOPED_TRACE(FirstShown ? "preset 1 listed last" : "preset 2 listed last");
        // Preset 1 plays Clip60 on output 1, preset 2 Clip90 on output 2.
        Start({PresetDef(1, "One", {{"", FirstShown ? 2 : 1}}),
               PresetDef(2, "Two", {{"", FirstShown ? 1 : 2}}).WithCanvases({CanvasDef{{}}, CanvasDef{{Clip90}}})});
        Unit->Take(1);
        Advance(5000);
        Unit->Take(2);
        TamselSim::SelectPresets(UnitGUID, {1, 2});
        Advance(1000);
        Advance(100);
        const int Shown = FirstShown ? 1 : 2;
        const int Other = 3 - Shown;
        ASSERT_EQ(PresetLabel(), QString("<b>Preset:</b> ") + (Shown == 1 ? "One" : "Two"));
        EXPECT_EQ(View->PlayHead->TRT, Shown == 1 ? Clip60MS : Clip90MS);
        EXPECT_EQ(View->PlayHead->TRT - View->PlayHead->HeadPos, TimeOf(Shown));
        Tamsel::TimeCode ShownCode{}, OtherCode{};
        ASSERT_EQ(Unit->GetTimeCode(Shown, ShownCode), Tamsel::TAMSEL_STATUS_OK);
        ASSERT_EQ(Unit->GetTimeCode(Other, OtherCode), Tamsel::TAMSEL_STATUS_OK);
        ASSERT_NE(ShownCode.VUData, OtherCode.VUData);
        EXPECT_EQ(Child<QProgressBar>("LChannelVol")->value(), ShownCode.VUData[0]);
        EXPECT_EQ(Child<QProgressBar>("RChannelVol")->value(), ShownCode.VUData[1]);

        const int OtherIn = Stored(Other).InPosition;
        const int At = TimeOf(Shown);
        Click("InPointButton");
        EXPECT_EQ(Stored(Shown).InPosition, At);
        EXPECT_EQ(Stored(Other).InPosition, OtherIn);
    }
}

// The unit selects two presets and the panels show the one listed last: a
// click on the other's row has the unit select that one, and the panels stay
// on it.
TEST_F(OneSelectedPreset, AClickPicksOneOfSeveralPresetsTheUnitSelects) {
    Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"", 2}})});
    Activate();
    TamselSim::SelectPresets(UnitGUID, {1, 2});
    Pump();
    ASSERT_EQ(PresetLabel(), "<b>Preset:</b> B");
    ClickRow(1);
    TamselSim::FireStateEvent(UnitGUID, Tamsel::TAMSEL_STATE_PRESETSTATES); // the table is rebuilt
    Pump();
    EXPECT_EQ(PresetLabel(), "<b>Preset:</b> A");
    EXPECT_EQ(Table()->selectedItems(), QList<QTreeWidgetItem*>({Row(1)}));
    EXPECT_TRUE(State(1).IsSelected);
    EXPECT_FALSE(State(2).IsSelected);
}

// The play-head's menu seeks the preset whose clip it was opened on, as its
// trims do, whatever the unit selects while it is open.
TEST_F(OneSelectedPreset, PlayHeadMenuSeeksThePresetItWasOpenedOn) {
    Start({PresetDef(1, "A", {{"", 1}}),
           PresetDef(2, "B", {{"", 2}}).WithCanvases({CanvasDef{{}}, CanvasDef{{Clip90}}})});
    Unit->Take(1);
    Unit->Take(2);
    Unit->SelectPreset(1);
    Advance(1000);
    Unit->Pause(2);
    const int TimeOf2 = TimeOf(2);
    // 10 s before the end of preset 1's clip.
    EXPECT_TRUE(ChooseInPlayHeadMenuWhileTheUnitSelects(2, "Seek here"));
    EXPECT_EQ(TimeOf(1), 10000);
    EXPECT_EQ(TimeOf(2), TimeOf2);
}
