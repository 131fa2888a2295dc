// The now-playing table: one row per player, click to select, typed times to seek.

#include "unitfixture.h"

#include "tamselview/playbackframe.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <utility>

using namespace UnitViewTest;

namespace {

class NowPlaying : public UnitView {
protected:
    // The frame is the table found by the object name PlaybackFrame; column 3 is Time and column 1
    // is the ID.
    QTableWidget* Frame() { return Child<QTableWidget>("PlaybackFrame"); }
    QString Text(int Row, int Column) {
        const QTableWidgetItem* Item = Frame()->item(Row, Column);
        // A cell without an item reads as an empty string.
        return Item ? Item->text() : QString();
    }
    bool Empty(int Row) {
        // A row is empty only when none of its columns holds an item.
        for (int Column = 0; Column < Frame()->columnCount(); ++Column)
            if (Frame()->item(Row, Column))
                return false;
        return true;
    }
    // Types Text into the Time cell of Row and commits it as the operator would.
    std::string TypeTime(int Row, const QString& Text) {
        QTableWidgetItem* Cell = Frame()->item(Row, 3);
        EXPECT_NE(Cell, nullptr);
        // Returning early avoids using a missing cell; the EXPECT above has already recorded the
        // failure.
        if (!Cell)
            return {};
        Frame()->editItem(Cell);
        // editItem puts the editor on the cell as an index widget, so it is found through the
        // model index.
        auto* Editor = qobject_cast<QLineEdit*>(Frame()->indexWidget(Frame()->model()->index(Row, 3)));
        EXPECT_NE(Editor, nullptr);
        if (!Editor)
            return {};
        Editor->setText(Text);
        // The delegate commits a finished edit from the event loop.
        return CaptureStderr([&] {
            // Stdout is swallowed, and only stderr is returned, where the warnings and errors are
            // looked for.
            CaptureStdout([&] {
                QTest::keyClick(Editor, Qt::Key_Return);
                QCoreApplication::processEvents();
                // After processEvents has run the commit, sending the deferred deletes destroys
                // the closed editor before the next edit.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            });
        });
    }
    std::map<int, Tamsel::PresetState> States() {
        std::vector<Tamsel::PresetState> List;
        Unit->GetPresetStates(List);
        std::map<int, Tamsel::PresetState> ByPK;
        for (const auto& S : List)
            ByPK[S.PK] = S;
        return ByPK;
    }
};

} // namespace

TEST_F(NowPlaying, FormHasFourPlayerRowsAndFixedColumns) {
    Start({});
    QTableWidget* T = Frame();
    // There are four player rows even when the unit has no presets.
    EXPECT_EQ(T->rowCount(), 4);
    EXPECT_EQ(T->columnCount(), 5);
    QStringList Headers, Rows;
    for (int C = 0; C < 5; ++C)
        Headers << T->horizontalHeaderItem(C)->text();
    for (int R = 0; R < 4; ++R)
        Rows << T->verticalHeaderItem(R)->text();
    EXPECT_EQ(Headers, QStringList({"", "ID", "Preset Name", "Time", "Outputs"}));
    EXPECT_EQ(Rows, QStringList({"P1", "P2", "P3", "P4"}));
    EXPECT_EQ(T->horizontalHeader()->objectName(), "TopPlaybackFrameHeader");
    EXPECT_EQ(T->columnWidth(2), 220);
    EXPECT_EQ(T->columnWidth(3), 128);
    EXPECT_EQ(T->selectionMode(), QAbstractItemView::NoSelection);
    // An equal minimum and maximum size fix the size of the frame.
    EXPECT_EQ(View->PBFrame->minimumSize(), View->PBFrame->maximumSize());
}

TEST_F(NowPlaying, PlayingPresetFillsTheRowsOfItsPlayers) {
    // Preset 4 plays one canvas spanning two outputs, so it fills rows P1 and P2.
    Start({PresetDef(4, "Wide").WithCanvases({CanvasDef{{Clip60}, 2}}).WithTrim(0, 5000)});
    Unit->Take(4);
    Advance(1000);
    // The Time cell shows the time left to the out point: the play time less the 5,000 out trim.
    const int Left = TimeOf(4) - 5000;
    EXPECT_EQ(Text(0, 1), "4");
    EXPECT_EQ(Text(1, 1), "4");
    EXPECT_EQ(Text(0, 2), "Wide");
    EXPECT_EQ(Text(1, 2), "Wide");
    EXPECT_EQ(Frame()->item(0, 2)->foreground().color(), QColor("#FFFFFF"));
    // The preset's second row shows its name in grey, and only the first row gets the icon, the
    // Time and the Outputs.
    EXPECT_EQ(Frame()->item(1, 2)->foreground().color(), QColor("#7F7F7F"));
    EXPECT_FALSE(Frame()->item(0, 0)->icon().isNull());
    EXPECT_TRUE(Frame()->item(1, 0)->icon().isNull());
    EXPECT_EQ(Text(0, 3), QTime(0, 0).addMSecs(Left).toString("hh:mm:ss"));
    EXPECT_EQ(Frame()->item(0, 3)->foreground().color(), QColor("white"));
    EXPECT_EQ(Frame()->item(0, 3)->font().pointSize(), 14);
    // Outputs lists the canvas's output numbers separated by spaces.
    EXPECT_EQ(Text(0, 4), "1 2");
    EXPECT_EQ(Frame()->item(1, 3), nullptr);
    EXPECT_EQ(Frame()->item(1, 4), nullptr);
    EXPECT_TRUE(Empty(2));
    EXPECT_TRUE(Empty(3));
    // Not selected: transparent backgrounds.
    EXPECT_EQ(Frame()->item(0, 1)->background().color().alpha(), 0);

    Unit->SelectPreset(4);
    Unit->Pause(4);
    Pump();
    // Once selected, the row's cells get the #AE602C background and the name cell a linear
    // gradient. Once paused, the icon becomes the pause icon.
    EXPECT_EQ(Frame()->item(0, 1)->background().color(), QColor("#AE602C"));
    EXPECT_EQ(Frame()->item(1, 0)->background().color(), QColor("#AE602C"));
    EXPECT_EQ(Frame()->item(0, 2)->background().gradient()->type(), QGradient::LinearGradient);
    EXPECT_EQ(Frame()->item(0, 0)->icon().pixmap(16).toImage(), QIcon(":icons/pause.png").pixmap(16).toImage());

    Unit->End(4);
    Pump();
    // Ending the preset clears all four rows.
    for (int Row = 0; Row < 4; ++Row)
        EXPECT_TRUE(Empty(Row)) << Row;
}

TEST_F(NowPlaying, TimeColourShowsHowCloseTheOutPointIs) {
    // With the 1,000 out trim, the cell shows the time less 1,000, truncated to whole seconds.
    Start({PresetDef(1, "A").WithTrim(0, 1000)});
    Unit->Take(1);
    std::vector<Tamsel::Preset> Presets = AllPresets();
    struct Case {
        int Time;
        const char* Text;
        const char* Colour;
    };
    // At 22,000, 21,000 are left (white), but at 21,999, 20,999 are left (yellow). At 12,001,
    // 11,001 are left (yellow), but at 12,000, 11,000 are left (red). At 500 the preset is before
    // its out point and no text is shown.
    for (const Case& C :
         {Case{26000, "00:00:25", "white"}, Case{22000, "00:00:21", "white"}, Case{21999, "00:00:20", "yellow"},
          Case{16000, "00:00:15", "yellow"}, Case{12001, "00:00:11", "yellow"}, Case{12000, "00:00:11", "red"},
          Case{1001, "00:00:00", "red"}, Case{500, "", "red"}}) {
        Tamsel::TimeCode Code{};
        Code.PK = 1;
        Code.Time = C.Time;
        // Time codes are fed to the frame directly, together with the view's current states,
        // instead of waiting for the unit's ticks.
        auto States = *View->GetPresetStates(View->GetSessionHandle().Session);
        View->PBFrame->SetTimeCodes({{1, Code}}, Presets, States);
        EXPECT_EQ(Text(0, 3), C.Text) << C.Time;
        EXPECT_EQ(Frame()->item(0, 3)->foreground().color(), QColor(C.Colour)) << C.Time;
    }
    // No time (or none above 0) keeps the last text.
    auto States = *View->GetPresetStates(View->GetSessionHandle().Session);
    View->PBFrame->SetTimeCodes({}, Presets, States);
    // The last text here is the empty one left by the 500 case.
    EXPECT_EQ(Text(0, 3), "");
    Tamsel::TimeCode Zero{};
    Zero.PK = 1;
    Tamsel::TimeCode Late{};
    Late.PK = 1;
    Late.Time = 26000;
    View->PBFrame->SetTimeCodes({{1, Late}}, Presets, States);
    View->PBFrame->SetTimeCodes({{1, Zero}}, Presets, States);
    // A time of 0 after 26,000 keeps 00:00:25 in place.
    EXPECT_EQ(Text(0, 3), "00:00:25");
}

TEST_F(NowPlaying, PresetWithoutStateIsReportedAndSkipped) {
    Start({PresetDef(1, "A")});
    Tamsel::Preset Ghost = Stored(1);
    // Ghost is a copy of preset 1 under PK 42, and no state is passed for it.
    Ghost.PK = 42;
    const std::string Err = CaptureStderr([&] { View->PBFrame->SetTimeCodes({}, {Ghost}, {}); });
    EXPECT_NE(Err.find("TamselUI: WARNING: "), std::string::npos);
    EXPECT_NE(Err.find("SetTimeCodes"), std::string::npos);
    EXPECT_NE(Err.find("No PState for preset PK 42, this shouldn't happen!"), std::string::npos);
    // The preset is skipped, so no row is filled.
    EXPECT_TRUE(Empty(0));
}

TEST_F(NowPlaying, ClickOnARowSelectsItsPreset) {
    Start({PresetDef(1, "A", {{"", 1}}),
           PresetDef(2, "B", {{"", 2}}).WithCanvases({CanvasDef{{}, 1}, CanvasDef{{Clip90}, 2}})});
    Unit->Take(1);
    Unit->Take(2);
    Advance(200);
    ASSERT_EQ(Text(0, 1), "1"); // A plays on output 1, B's second canvas on 2 and 3
    ASSERT_EQ(Text(1, 1), "2");
    ASSERT_EQ(Text(2, 1), "2");
    ASSERT_EQ(Text(1, 4), "2 3");
    TamselSim::ResetCallCounts();
    QTableWidget* T = Frame();
    // A click on row P2's Time cell selects nothing.
    QTest::mouseClick(T->viewport(), Qt::LeftButton, {}, T->visualItemRect(T->item(1, 3)).center());
    EXPECT_EQ(TamselSim::CallCount("SelectPreset"), 0); // the Time column is for typing
    const std::string Out = CaptureStdout(
        [&] { QTest::mouseClick(T->viewport(), Qt::LeftButton, {}, T->visualItemRect(T->item(2, 2)).center()); });
    EXPECT_EQ(TamselSim::CallCount("SelectPreset"), 1);
    EXPECT_TRUE(States()[2].IsSelected);
    EXPECT_NE(Out.find("Cell at row 2 and col 2 clicked"), std::string::npos);
    // The handler prints the clicked cell and the PK it read from the ID cell to stdout.
    EXPECT_NE(Out.find("Got PK 2 with text 2"), std::string::npos);
    Pump();
    EXPECT_TRUE(Row(2)->isSelected());
}

TEST_F(NowPlaying, TypedTimeSeeksBeforeTheOutPoint) {
    Start({PresetDef(1, "A").WithCanvases({CanvasDef{{Clip90}}}).WithTrim(0, 5000)});
    Unit->Take(1);
    Advance(100);
    // Typed times count from the out point: 1:10 is 70,000, plus the 5,000 out trim gives 75,000.
    TypeTime(0, "1:10");
    EXPECT_EQ(TimeOf(1), 75000);
    // Three parts are read as hours, minutes and seconds: 45,000 plus 5,000 gives 50,000.
    TypeTime(0, "0:0:45");
    EXPECT_EQ(TimeOf(1), 50000);
    // The Time cell follows the time codes again after an edit.
    Advance(1000);
    // Once the edit is done, the cell shows the time left to the out point again.
    EXPECT_EQ(Text(0, 3), QTime(0, 0).addMSecs(TimeOf(1) - 5000).toString("hh:mm:ss"));
}

TEST_F(NowPlaying, TimeCellBeingEditedIsLeftAlone) {
    Start({PresetDef(1, "A")});
    Unit->Take(1);
    Advance(100);
    QTableWidget* T = Frame();
    const QPoint Cell = T->visualItemRect(T->item(0, 3)).center();
    QTest::mouseClick(T->viewport(), Qt::LeftButton, {}, Cell);
    QTest::mouseDClick(T->viewport(), Qt::LeftButton, {}, Cell);
    ASSERT_NE(T->indexWidget(T->model()->index(0, 3)), nullptr); // the operator types here
    const QTableWidgetItem* Edited = T->item(0, 3);
    const QString Shown = Edited->text();
    Advance(3000);
    // While its editor is open the cell is neither replaced nor rewritten, although the time moved
    // by 3 s.
    EXPECT_EQ(T->item(0, 3), Edited);
    EXPECT_EQ(Text(0, 3), Shown);
    EXPECT_EQ(Text(0, 1), "1"); // the rest of the row still follows
}

TEST_F(NowPlaying, TimeCellKeepsCountingAfterAClickOrACancelledEdit) {
    // Preset 1 ends 5 s in and hands its player to preset 2.
    Start({PresetDef(1, "A", {{"", 1}}).WithTrim(5000, 0).WithLink(2),
           PresetDef(2, "B", {{"", 2}}).WithCanvases({CanvasDef{{Clip90}}})});
    // Two ways of touching the Time cell that must not freeze it: a plain click, and an edit that
    // is opened and then cancelled.
    const std::vector<std::pair<const char*, std::function<void(QTableWidget*, QPoint)>>> Touches = {
        {"click", [](QTableWidget* T, QPoint Cell) { QTest::mouseClick(T->viewport(), Qt::LeftButton, {}, Cell); }},
        {"double click, then Escape",
         [](QTableWidget* T, QPoint Cell) {
             QTest::mouseDClick(T->viewport(), Qt::LeftButton, {}, Cell);
             QWidget* Editor = T->indexWidget(T->model()->index(0, 3));
             ASSERT_NE(Editor, nullptr);
             QTest::keyClick(Editor, Qt::Key_Escape);
             ASSERT_EQ(T->indexWidget(T->model()->index(0, 3)), nullptr);
         }},
    };
    for (const auto& [Touch, Do] : Touches) {
        // Each round restarts by ending preset 2 and taking preset 1 on player 1 again.
        Unit->End(2);
        Unit->Take(1);
        Advance(100);
        QTableWidget* T = Frame();
        ASSERT_NE(T->item(0, 3), nullptr) << Touch;
        Do(T, T->visualItemRect(T->item(0, 3)).center());
        Advance(2000);
        // Preset 1 has no out trim, so the cell shows the play time itself.
        EXPECT_EQ(Text(0, 3), QTime(0, 0).addMSecs(TimeOf(1)).toString("hh:mm:ss")) << Touch;
        Advance(4000); // preset 2 has taken over the row
        ASSERT_EQ(Text(0, 1), "2") << Touch;
        // After the handover, the same cell follows preset 2's time.
        EXPECT_EQ(Text(0, 3), QTime(0, 0).addMSecs(TimeOf(2)).toString("hh:mm:ss")) << Touch;
    }
}

TEST_F(NowPlaying, HoveredTimeKeepsItsColourUnderTheDarkStyle) {
    const DarkStyleSheet Style;
    Start({PresetDef(1, "A").WithTrim(0, 55000)}); // about 5 s left: red
    Unit->Take(1);
    Advance(100);
    Activate();
    QTableWidget* T = Frame();
    ASSERT_EQ(T->item(0, 3)->foreground().color(), QColor("red"));
    const QRect Cell = T->visualItemRect(T->item(0, 3));
    // A pixel counts as clearly red when red is above 160 and green and blue are below 90.
    auto RedPixels = [&](const QImage& Image) {
        int Count = 0;
        for (int Y = 0; Y < Image.height(); ++Y)
            for (int X = 0; X < Image.width(); ++X) {
                const QColor C = Image.pixelColor(X, Y);
                Count += C.red() > 160 && C.green() < 90 && C.blue() < 90;
            }
        return Count;
    };
    const QImage Resting = T->viewport()->grab(Cell).toImage();
    // More than 20 such pixels means the red time text is drawn.
    ASSERT_GT(RedPixels(Resting), 20);

    QMouseEvent Move(QEvent::MouseMove, Cell.center(), T->viewport()->mapToGlobal(Cell.center()), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // A mouse move with no buttons puts the pointer over the cell without clicking it.
    QApplication::sendEvent(T->viewport(), &Move);
    const QImage Hovered = T->viewport()->grab(Cell).toImage();
    ASSERT_NE(Hovered.pixelColor(1, 1), Resting.pixelColor(1, 1)); // the hover background is drawn
    // The hover background is drawn, yet the time text stays red.
    EXPECT_GT(RedPixels(Hovered), 20);
}

TEST_F(NowPlaying, TextThatIsNoTimeDoesNotSeek) {
    Start({PresetDef(1, "A").WithTrim(0, 5000)});
    Unit->Take(1);
    Advance(100);
    const int Before = TimeOf(1);
    // A bare number, 60 minutes, letters, nothing, 24 hours, four parts and a letter part must all
    // be refused.
    for (const char* Typed : {"75", "1:60", "abc", "", "24:00:00", "1:2:3:4", "a:30"}) {
        TamselSim::ResetCallCounts();
        const std::string Err = TypeTime(0, Typed);
        // No SeekTo reaches the unit; a warning naming PK 1 is printed instead.
        EXPECT_EQ(TamselSim::CallCount("SeekTo"), 0) << Typed;
        EXPECT_NE(Err.find("TamselUI: WARNING: "), std::string::npos) << Typed;
        EXPECT_NE(Err.find("not seeking PK 1"), std::string::npos) << Err;
        EXPECT_EQ(TimeOf(1), Before) << Typed;
    }
    // The reader itself still gives 0 for such texts.
    EXPECT_EQ(TamselView::StringToMSecs("75"), 0);
    EXPECT_EQ(TamselView::StringToMSecs("1:30"), 90000);
    // 01:02:03 is 3,600,000 plus 120,000 plus 3,000, which gives 3,723,000.
    EXPECT_EQ(TamselView::StringToMSecs("01:02:03"), 3723000);
}

// A long clip's Time cell counts its hours past a day, and what it shows can
// be typed back: any time up to the clip's length; a longer one is refused.
TEST_F(NowPlaying, TypedTimesPastADayGoUpToTheClipsLength) {
    // 26 hours is 93,600,000 ms, longer than a day.
    constexpr int Long = 26 * 3600000;
    SimNetwork::UnitDef Def;
    Def.DurationsMS[Clip60] = Long;
    Def.Presets = {PresetDef(1, "Long").WithTrim(0, 5000)};
    StartUnit(Def);
    Unit->Take(1);
    Advance(100);
    // At Long less 100 and with the 5,000 out trim, 93,594,900 ms are left: 25 h, 59 min and 54.9
    // s, truncated.
    ASSERT_EQ(Text(0, 3), "25:59:54"); // 5.1 s before the out point

    std::string Err = TypeTime(0, "25:01:01");
    // 25:01:01 is 90,061,000 ms, and the out trim adds 5,000.
    EXPECT_EQ(TimeOf(1), 90061000 + 5000) << Err;
    // 25:59:55 is 93,595,000, and adding 5,000 gives exactly Long.
    TypeTime(0, "25:59:55"); // the clip's start
    EXPECT_EQ(TimeOf(1), Long);
    // The preset first moves to 35,000, so the refused seek below can be seen not to move it.
    TypeTime(0, "0:30");
    TamselSim::ResetCallCounts();
    // One second more would go past the clip's length, so the seek is refused.
    Err = TypeTime(0, "25:59:56");
    EXPECT_EQ(TamselSim::CallCount("SeekTo"), 0);
    EXPECT_NE(Err.find("not seeking PK 1"), std::string::npos) << Err;
    EXPECT_EQ(TimeOf(1), 35000);
}

TEST_F(NowPlaying, FailuresOfATypedSeekAreLogged) {
    Start({PresetDef(1, "A").WithTrim(0, 5000)});
    Unit->Take(1);
    Advance(100);
    const int Before = TimeOf(1);
    // When reading the presets fails, the typed seek prints an error and does not seek.
    TamselSim::FailNextCalls("GetPresets", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
    std::string Err = TypeTime(0, "0:20");
    EXPECT_NE(Err.find("TamselUI: ERROR: "), std::string::npos);
    EXPECT_NE(Err.find("Unable to get presets!"), std::string::npos);
    EXPECT_EQ(TimeOf(1), Before);

    TamselSim::FailNextCalls("SeekTo", 1, Tamsel::TAMSEL_STATUS_FAILED);
    Err = TypeTime(0, "0:21");
    // 0:21 plus the 5,000 out trim is the Abs 26000 named in the message.
    EXPECT_NE(Err.find("Unable to seek to Abs 26000 for PK 1"), std::string::npos) << Err;
    EXPECT_EQ(TimeOf(1), Before);
}

TEST_F(NowPlaying, OnlyTheTimeCellTakesTyping) {
    Start({PresetDef(4, "Wide").WithCanvases({CanvasDef{{Clip60}, 2}})});
    Unit->Take(4);
    Advance(1000);
    QTableWidget* T = Frame();
    for (int Row : {0, 1}) {
        for (int Column : {0, 1, 2, 4}) {
            if (const QTableWidgetItem* Item = T->item(Row, Column)) {
                // Every other cell that holds an item is read-only.
                EXPECT_FALSE(Item->flags() & Qt::ItemIsEditable) << Row << "," << Column;
            }
        }
    }
    EXPECT_TRUE(T->item(0, 3)->flags() & Qt::ItemIsEditable);

    // The ID text is the row's key for clicks and typed seeks: a double click
    // there opens no editor.
    const QPoint Id = T->visualItemRect(T->item(0, 1)).center();
    CaptureStdout([&] {
        QTest::mouseClick(T->viewport(), Qt::LeftButton, {}, Id);
        QTest::mouseDClick(T->viewport(), Qt::LeftButton, {}, Id);
    });
    // No editor opens on the ID cell.
    EXPECT_EQ(T->indexWidget(T->model()->index(0, 1)), nullptr);
}

TEST_F(NowPlaying, EmptyCellsTakeNoTypingAndRowsWithoutAKeySelectNothing) {
    Start({PresetDef(4, "Wide").WithCanvases({CanvasDef{{Clip60}, 2}})});
    Unit->Take(4);
    Advance(1000);
    QTableWidget* T = Frame();
    // Row P2's Time and Outputs cells and all of row P3 hold nothing.
    for (const auto& [Row, Column] : {std::pair{1, 3}, std::pair{1, 4}, std::pair{2, 1}, std::pair{2, 3}}) {
        ASSERT_EQ(T->item(Row, Column), nullptr);
        const QPoint Cell = T->visualRect(T->model()->index(Row, Column)).center();
        CaptureStdout([&] {
            QTest::mouseClick(T->viewport(), Qt::LeftButton, {}, Cell);
            QTest::mouseDClick(T->viewport(), Qt::LeftButton, {}, Cell);
        });
        // A cell without an item never gets an editor.
        EXPECT_EQ(T->indexWidget(T->model()->index(Row, Column)), nullptr) << Row << "," << Column;
    }

    // A row whose ID cell holds no preset key selects nothing.
    T->setItem(2, 1, new QTableWidgetItem("P3"));
    T->setItem(2, 2, new QTableWidgetItem("typed"));
    TamselSim::ResetCallCounts();
    const std::string Err = CaptureStderr([&] {
        CaptureStdout(
            [&] { QTest::mouseClick(T->viewport(), Qt::LeftButton, {}, T->visualItemRect(T->item(2, 2)).center()); });
    });
    EXPECT_EQ(TamselSim::CallCount("SelectPreset"), 0);
    EXPECT_NE(Err.find("No such PK item at row 2"), std::string::npos) << Err;
}

TEST_F(NowPlaying, RowsAPresetNoLongerPlaysActivelyShowNoTimeOfTheOneBefore) {
    // Preset 1 plays on two canvases of one output each (two Time cells) and
    // hands over to preset 2, whose one canvas spans both outputs: player 2
    // only follows player 1 then.
    Start({PresetDef(1, "A").WithCanvases({CanvasDef{{Clip60}}, CanvasDef{{Clip60}}}).WithTrim(5000, 0).WithLink(2),
           PresetDef(2, "B").WithCanvases({CanvasDef{{Clip90}, 2}})});
    Unit->Take(1);
    Advance(1000);
    ASSERT_NE(Frame()->item(1, 3), nullptr);
    ASSERT_EQ(Text(1, 4), "2");
    // Preset 1 ends and preset 2 takes over; its single canvas spans both outputs.
    Advance(6000);
    ASSERT_EQ(Text(0, 1), "2");
    ASSERT_EQ(Text(1, 1), "2");
    EXPECT_EQ(Text(0, 4), "1 2");
    // Row P2 now shows preset 2 as the following player. No Time, no Outputs and no icon are left
    // over from preset 1.
    EXPECT_EQ(Frame()->item(1, 3), nullptr) << Text(1, 3).toStdString();
    EXPECT_EQ(Frame()->item(1, 4), nullptr) << Text(1, 4).toStdString();
    EXPECT_TRUE(Frame()->item(1, 0)->icon().isNull());
}

// A time typed into a row whose preset hands the player over to another one
// while the operator types is meant for the preset the row showed then: it
// seeks neither that one, no longer there, nor the one now there.
TEST_F(NowPlaying, ATimeTypedForAPresetThatLeftTheRowSeeksNothing) {
    // Preset 1 ends 5 s in and hands its player to preset 2.
    Start({PresetDef(1, "A", {{"", 1}}).WithTrim(5000, 0).WithLink(2),
           PresetDef(2, "B", {{"", 2}}).WithCanvases({CanvasDef{{Clip90}}})});
    Unit->Take(1);
    Advance(100);
    QTableWidget* T = Frame();
    ASSERT_EQ(Text(0, 1), "1");
    // The editor opens while preset 1 holds the row.
    T->editItem(T->item(0, 3));
    auto* Editor = qobject_cast<QLineEdit*>(T->indexWidget(T->model()->index(0, 3)));
    ASSERT_NE(Editor, nullptr);
    Editor->setText("0:20");
    // Meanwhile preset 1 ends and preset 2 takes the row, while the editor stays open.
    Advance(6000);
    ASSERT_EQ(Text(0, 1), "2");
    ASSERT_NE(T->indexWidget(T->model()->index(0, 3)), nullptr);
    TamselSim::ResetCallCounts();
    const std::string Err = CaptureStderr([&] {
        CaptureStdout([&] {
            QTest::keyClick(Editor, Qt::Key_Return);
            QCoreApplication::processEvents();
        });
    });
    EXPECT_EQ(TamselSim::CallCount("SeekTo"), 0);
    // The edit was meant for preset 1, which has left the row, so nothing is sought and the
    // warning names PK 1.
    EXPECT_NE(Err.find("not seeking PK 1"), std::string::npos) << Err;
    // Preset 2 was not sent to 0:20 either.
    EXPECT_NE(TimeOf(2), 20000);

    // A time typed for the preset still there seeks it.
    Advance(100);
    TypeTime(0, "0:20");
    // Preset 2 has no trim, so 0:20 is 20,000.
    EXPECT_EQ(TimeOf(2), 20000);
}
