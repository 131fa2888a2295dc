// Gotos and countdowns of the selected preset, driven through the two lists,
// their buttons and the play-head's context menu.

#include "unitfixture.h"

#include "mainwindow.h"
#include "playheadwidget.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <limits>

using namespace UnitViewTest;

namespace {

// Columns of the two lists.
constexpr int GotoName = 2;
constexpr int GotoPosition = 3;
constexpr int CountdownName = 1;
// Column 2 of the countdown list holds the position. Column 1 of the goto list holds the go button
// as a cell widget.
constexpr int Remaining = 3;

// The helpers drive the view as an operator would, with clicks and keys on the two lists. They
// then read back what the simulated unit stored, so each test checks both the rows shown and the
// marks kept.
class Marks : public UnitView {
protected:
    // Makes the preset the unit's selected one and lets the view show it.
    void ShowPreset(int PK) {
        Unit->SelectPreset(PK);
        Pump();
    }
    // Button is an object name such as GotosNewButton or CDDeleteButton.
    void Click(const char* Button) { QTest::mouseClick(Child<QPushButton>(Button), Qt::LeftButton); }
    // Shows the list's tab in the main window.
    void Reveal(QTreeWidget* List) {
        Activate();
        Child<QTabWidget>("GCTabs")->setCurrentWidget(List->parentWidget());
    }
    // The editor open on the row's cell, or null.
    static QLineEdit* Editor(QTreeWidget* List, QTreeWidgetItem* Item, int Column) {
        // itemWidget also holds the go button in column 1, and the cast yields null for any cell
        // widget that is not a line edit.
        return qobject_cast<QLineEdit*>(List->itemWidget(Item, Column));
    }
    // Only the list named GotosView counts as the goto list; any other list gets the countdown
    // name column.
    static int NameColumn(QTreeWidget* List) { return List->objectName() == "GotosView" ? GotoName : CountdownName; }
    // Double-clicks the row's cell in Column and returns the name editor that opens.
    QLineEdit* DoubleClick(QTreeWidget* List, QTreeWidgetItem* Item, int Column) {
        Reveal(List);
        // The click lands three pixels into the column's section, at the row's vertical middle.
        // The single click selects the row, then the double click opens the editor, which is
        // looked up on the name column wherever the row was clicked.
        const QPoint At(List->header()->sectionViewportPosition(Column) + 3, List->visualItemRect(Item).center().y());
        QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, At);
        QTest::mouseDClick(List->viewport(), Qt::LeftButton, {}, At);
        return Editor(List, Item, NameColumn(List));
    }
    // Renames as the operator does: double-click anywhere on the row, type, Return.
    void TypeName(QTreeWidget* List, QTreeWidgetItem* Item, const QString& Name) {
        // Column 0 is the ID column, so each rename also checks that a double-click off the name
        // still edits the name.
        QLineEdit* Edit = DoubleClick(List, Item, 0);
        ASSERT_NE(Edit, nullptr);
        Edit->selectAll();
        // Emptying the editor first makes the typed text replace the old name instead of being
        // inserted into it.
        QTest::keyClick(Edit, Qt::Key_Delete);
        // One key event carrying the whole text, as an input method sends it
        // (the test's key helpers know only ASCII).
        QKeyEvent Typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, Name);
        QApplication::sendEvent(Edit, &Typed);
        QTest::keyClick(Edit, Qt::Key_Return);
        QCoreApplication::processEvents(); // the editor commits its text queued
    }
    void SelectMarks(QTreeWidget* List, const std::vector<int>& IDs) {
        List->clearSelection();
        for (int ID : IDs) {
            // A missing row fails the test, with the ID streamed into the message.
            ASSERT_NE(MarkRow(List, ID), nullptr) << ID;
            MarkRow(List, ID)->setSelected(true);
        }
    }
    // The stored marks of a preset by ID: (TimeMS, Name).
    std::map<int, std::pair<int, std::string>> StoredMarks(int PK, bool Countdowns) {
        std::map<int, std::pair<int, std::string>> ByID;
        const Tamsel::Preset P = Stored(PK);
        // The preset's maps are not necessarily keyed by the mark's ID, as CountdownsSharingAnID
        // shows, so keying by ID here collapses two marks sharing an ID into whichever comes last.
        for (const auto& Entry : Countdowns ? P.Countdowns : P.Gotos)
            ByID[Entry.second.ID] = {Entry.second.TimeMS, Entry.second.Name};
        return ByID;
    }
};

} // namespace

TEST_F(Marks, ListsAreSortedByIDWithPositionsFromTheOutPoint) {
    Start({PresetDef(1, "A")
               .WithTrim(0, 10000)
               .WithGotos({{7, 50000, "Coda"}, {2, 30000, "Bühne & <Licht>"}, {5, 40000, ""}})
               .WithCountdowns({{9, 20000, "Last"}, {3, 45000, "First"}})});
    ShowPreset(1);
    // Rows are ordered by ID, not by time or by the order given: gotos given as 7, 2, 5 are listed
    // as 2, 5, 7.
    EXPECT_EQ(ListedIDs(GotosList()), std::vector<int>({2, 5, 7}));
    EXPECT_EQ(ListedIDs(CountdownsList()), std::vector<int>({3, 9}));
    const QTreeWidgetItem* Goto = MarkRow(GotosList(), 2);
    EXPECT_EQ(Goto->text(GotoName), "Bühne & <Licht>"); // as given, never read as markup
    // The position counts from the out point: 30,000 less the 10,000 out trim shows 00:00:20, and
    // countdown 9 at 20,000 shows 00:00:10 below.
    EXPECT_EQ(Goto->text(GotoPosition), "00:00:20");
    // Column 1 holds the go button as a widget, so the item text there stays empty.
    EXPECT_EQ(Goto->text(1), "");
    EXPECT_EQ(MarkRow(CountdownsList(), 9)->text(CountdownName), "Last");
    EXPECT_EQ(MarkRow(CountdownsList(), 9)->text(2), "00:00:10");
    // The preset is not playing, so nothing is counted down.
    EXPECT_EQ(MarkRow(CountdownsList(), 9)->text(Remaining), "");
    EXPECT_EQ(GotosList()->headerItem()->text(GotoPosition), "Position");
    EXPECT_EQ(CountdownsList()->headerItem()->text(Remaining), "Remaining");
}

TEST_F(Marks, ALongNameLeavesPositionAndRemainingInView) {
    // 300 characters is far wider than the list; the countdown's name also gets markup and an
    // umlaut.
    const std::string Long(300, 'W');
    Start({PresetDef(1, "A").WithGotos({{1, 30000, Long}}).WithCountdowns({{2, 20000, Long + " & <b>ü</b>"}})});
    Unit->Take(1);
    ShowPreset(1);
    Advance(100);
    for (QTreeWidget* List : {GotosList(), CountdownsList()}) {
        Reveal(List);
        const int Last = List->columnCount() - 1;
        QHeaderView* Header = List->header();
        // The right edge of the last column must fit in the viewport, so the long name cannot push
        // Position or Remaining out of view.
        EXPECT_LE(Header->sectionViewportPosition(Last) + Header->sectionSize(Last), List->viewport()->width())
            << List->objectName().toStdString();
        const QTreeWidgetItem* Row = List->topLevelItem(0);
        // The name cell's tooltip, as shown, must read exactly like the cell text, markup
        // included.
        EXPECT_EQ(ToolTipAsShown(Row->toolTip(NameColumn(List))), Row->text(NameColumn(List)));
    }
    // After Take and 100 ms the preset is at 59,900, so the countdown at 20,000 is 39,900 away,
    // shown truncated as 00:00:39.
    EXPECT_EQ(MarkRow(CountdownsList(), 2)->text(Remaining), "00:00:39");
}

TEST_F(Marks, GoButtonSeeksThePresetToItsGoto) {
    Start({PresetDef(1, "A").WithTrim(0, 10000).WithGotos({{1, 30000, "Chorus"}, {2, 20000, "Bridge"}})});
    Unit->Take(1);
    ShowPreset(1);
    auto* Go = qobject_cast<QPushButton*>(GotosList()->itemWidget(MarkRow(GotosList(), 1), 1));
    ASSERT_NE(Go, nullptr);
    // The button has an icon and no text.
    EXPECT_EQ(Go->text(), "");
    EXPECT_FALSE(Go->icon().isNull());
    QTest::mouseClick(Go, Qt::LeftButton);
    // The preset lands on goto 1's stored 30,000 exactly; the out trim does not shift the seek
    // target.
    EXPECT_EQ(TimeOf(1), 30000);
}

TEST_F(Marks, RemainingTimeIsColouredAsTheMarkComesNear) {
    Start({PresetDef(1, "A").WithCountdowns({{1, 30000, "Cue"}})});
    Unit->Take(1); // from 60,000 down
    ShowPreset(1);
    struct Step {
        int AdvanceMS;
        const char* Text;
        const char* Colour;
    };
    // Each step advances from the one before. At 52,000, 22 s remain to the mark at 30,000
    // (white); at 45,000, 15 s (yellow); at 41,000, 11 s (red). At 29,000 the mark is passed and
    // shows 00:00:00 in red.
    for (const Step& S : {Step{8000, "00:00:22", "white"}, Step{7000, "00:00:15", "yellow"},
                          Step{4000, "00:00:11", "red"}, Step{12000, "00:00:00", "red"}}) {
        Advance(S.AdvanceMS);
        const QTreeWidgetItem* Row = MarkRow(CountdownsList(), 1);
        EXPECT_EQ(Row->text(Remaining), S.Text) << "at " << TimeOf(1);
        EXPECT_EQ(Row->foreground(Remaining).color(), QColor(S.Colour)) << "at " << TimeOf(1);
    }
    // Recolouring the cell on each tick must not be sent as a rename of the countdown.
    EXPECT_EQ(TamselSim::CallCount("RenameCountdown"), 0);
}

TEST_F(Marks, RemainingEmptiesWhenThePresetStopsAndCountsWhenItPlays) {
    Start({PresetDef(1, "A").WithCountdowns({{1, 30000, "Cue"}})});
    Unit->Take(1);
    ShowPreset(1);
    Advance(8000);
    ASSERT_EQ(MarkRow(CountdownsList(), 1)->text(Remaining), "00:00:22");
    Activate();
    // Escape on the view stops the preset, as the IsPlaying check confirms.
    QTest::keyClick(View, Qt::Key_Escape);
    Pump();
    ASSERT_FALSE(State(1).IsPlaying);
    // A stopped preset shows no remaining time at all, not a frozen one.
    EXPECT_EQ(MarkRow(CountdownsList(), 1)->text(Remaining), "");

    Unit->Take(1);
    Advance(1000);
    // The new Take plays from 60,000 again, so 1,000 ms later 29 s remain to the mark at 30,000,
    // back in white.
    EXPECT_EQ(MarkRow(CountdownsList(), 1)->text(Remaining), "00:00:29");
    EXPECT_EQ(MarkRow(CountdownsList(), 1)->foreground(Remaining).color(), QColor("white"));
    // A pause keeps the time left in view: the mark is still ahead.
    Unit->Pause(1);
    Pump();
    EXPECT_EQ(MarkRow(CountdownsList(), 1)->text(Remaining), "00:00:29");
}

TEST_F(Marks, NewMarksGoToTheClipStartOrThePlayingPositionOncePerPosition) {
    Start({PresetDef(1, "A", {{"", 1}}).WithTrim(0, 10000), PresetDef(2, "B", {{"", 2}})});
    ShowPreset(1);
    Click("GotosNewButton");
    Click("GotosNewButton"); // the same place again: the unit could not tell them apart
    // Only one goto is created, because the second click finds a mark already at that place.
    EXPECT_EQ(TamselSim::CallCount("CreateGoto"), 1);
    const auto Gotos = StoredMarks(1, false);
    ASSERT_EQ(Gotos.size(), 1u);
    // While stopped, the new goto goes to the clip start, Clip60MS. It is named by its position
    // from the out point, which with the 10,000 out trim is 00:00:50.
    EXPECT_EQ(Gotos.begin()->second, std::make_pair(Clip60MS, std::string("00:00:50")));

    Unit->Take(2);
    ShowPreset(2);
    // Preset 2 has no trim and is playing. After 5,000 ms the new countdown goes to the play
    // position, 55,000, and is named 00:00:55.
    Advance(5000);
    Click("CDNewButton");
    const auto Countdowns = StoredMarks(2, true);
    ASSERT_EQ(Countdowns.size(), 1u);
    EXPECT_EQ(Countdowns.begin()->second, std::make_pair(55000, std::string("00:00:55")));
    Pump();
    EXPECT_EQ(CountdownsList()->topLevelItemCount(), 1);
    // The new countdown appears only in the countdown list, and preset 2 has no gotos.
    EXPECT_EQ(GotosList()->topLevelItemCount(), 0);
}

TEST_F(Marks, PlayHeadMenuCreatesMarksAtTheClickedPlace) {
    Start({PresetDef(1, "A")});
    ShowPreset(1);
    PlayHeadWidget* Head = View->PlayHead;
    auto Choose = [&](const QString& Item) {
        Head->resize(632, Head->height()); // a 600-pixel bar: x 516 is clip offset 50,000
        // The right click opens the menu, and the second callback runs on it, triggering the
        // action whose text matches Item.
        WithContextMenu([&] { Head->OnRightClick(QPoint(516, 30)); },
                        [&](QMenu& Menu) {
                            for (QAction* A : Menu.actions())
                                if (A->text() == Item)
                                    A->trigger();
                        });
    };
    Choose("Create goto here"); // stopped
    Unit->Take(1);
    Advance(3000);
    // Now playing, at 57,000, the countdown still goes to the clicked place and not to the play
    // position.
    Choose("Create countdown here"); // playing
    // Offset 50,000 into the 60,000 clip is time 10,000, named 00:00:10 since preset 1 has no
    // trim. Both marks land there.
    EXPECT_EQ(StoredMarks(1, false).begin()->second, std::make_pair(10000, std::string("00:00:10")));
    EXPECT_EQ(StoredMarks(1, true).begin()->second, std::make_pair(10000, std::string("00:00:10")));
}

TEST_F(Marks, DoubleClickOpensTheNameAndTypingRenames) {
    Start({PresetDef(1, "A").WithGotos({{4, 30000, "Chorus"}}).WithCountdowns({{6, 20000, "Wrap"}})});
    ShowPreset(1);
    struct Case {
        QTreeWidget* List;
        int ID;
        int NameColumn;
        bool Countdown;
        QString Name;
    };
    for (const Case& C :
         {Case{GotosList(), 4, GotoName, false, "Refrain ü & <b>"},
          Case{CountdownsList(), 6, CountdownName, true, "Ende"}, Case{GotosList(), 4, GotoName, false, ""}}) {
        QTreeWidgetItem* Item = MarkRow(C.List, C.ID);
        ASSERT_NE(Item, nullptr);
        TypeName(C.List, Item, C.Name);
        // The store is read before Pump, so the new name must come from the rename call itself and
        // not from a later refresh.
        EXPECT_EQ(StoredMarks(1, C.Countdown).at(C.ID).second, C.Name.toStdString());
        Pump();
        // After Pump the rebuilt row shows the name as given, markup and umlaut included.
        EXPECT_EQ(MarkRow(C.List, C.ID)->text(C.NameColumn), C.Name);
    }
    EXPECT_EQ(TamselSim::CallCount("RenameGoto"), 2);
    EXPECT_EQ(TamselSim::CallCount("RenameCountdown"), 1);

    // The ID and the position are the unit's: no editor opens on them.
    QTreeWidgetItem* Item = MarkRow(GotosList(), 4);
    for (int Column : {0, GotoPosition}) {
        // Asking the list to edit the ID or the position column must open no editor.
        GotosList()->editItem(Item, Column);
        EXPECT_EQ(Editor(GotosList(), Item, Column), nullptr) << Column;
    }
}

TEST_F(Marks, FailedRenameShowsTheStoredNameAgain) {
    Start({PresetDef(1, "A").WithGotos({{1, 30000, "Chorus"}})});
    ShowPreset(1);
    // Only the next RenameGoto fails, with a network error; later calls go through.
    TamselSim::FailNextCalls("RenameGoto", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
    TypeName(GotosList(), MarkRow(GotosList(), 1), "Verse");
    // The cell goes back to the stored name instead of keeping the typed one.
    EXPECT_EQ(MarkRow(GotosList(), 1)->text(GotoName), "Chorus");
    EXPECT_EQ(StoredMarks(1, false).at(1).second, "Chorus");
    EXPECT_EQ(TamselSim::CallCount("RenameGoto"), 1); // restoring the cell sends nothing
}

TEST_F(Marks, RowsActOnTheirOwnPresetsMarkWhateverTheUnitSelectsMeanwhile) {
    // Both presets have a goto under key 1; the lists show preset 1's.
    Start({PresetDef(1, "A", {{"", 1}}).WithGotos({{1, 30000, "One"}, {2, 35000, "Two"}}),
           PresetDef(2, "B", {{"", 2}}).WithGotos({{1, 40000, "Other"}, {2, 45000, "Keep"}})});
    ShowPreset(1);
    // Another client selects preset 2; the lists follow with the unit's report.
    Unit->SelectPreset(2);
    // IDs 1 and 2 exist in both presets, so this check holds whichever preset's rows are listed.
    // What matters is where the rename and delete below land.
    ASSERT_EQ(ListedIDs(GotosList()), std::vector<int>({1, 2}));
    TypeName(GotosList(), MarkRow(GotosList(), 1), "Renamed");
    SelectMarks(GotosList(), {2});
    Click("GotosDeleteButton");
    // Both changes land on preset 1, the preset of the rows acted on, although the unit now has
    // preset 2 selected. Preset 2 keeps both of its gotos.
    EXPECT_EQ(StoredMarks(1, false), (std::map<int, std::pair<int, std::string>>{{1, {30000, "Renamed"}}}));
    EXPECT_EQ(StoredMarks(2, false),
              (std::map<int, std::pair<int, std::string>>{{1, {40000, "Other"}}, {2, {45000, "Keep"}}}));
}

TEST_F(Marks, ARowWhoseMarkMovedOrWentDoesNothing) {
    Start({PresetDef(1, "A").WithGotos({{1, 30000, "One"}, {2, 35000, "Two"}})});
    ShowPreset(1);
    // Another operator moves goto 1 and deletes goto 2; this view has not heard yet.
    Tamsel::Preset P = Stored(1);
    P.Gotos.at(1).TimeMS = 25000;
    P.Gotos.erase(2);
    // The change is stored at the unit directly, so without Pump the rows still show goto 1 at
    // 30,000 and goto 2.
    ASSERT_EQ(Unit->UpdatePreset(P), 0);
    // Resetting the counts leaves only the calls made by the steps below.
    TamselSim::ResetCallCounts();
    TypeName(GotosList(), MarkRow(GotosList(), 1), "Renamed");
    // Goto 1's row no longer matches the stored mark, which moved to 25,000, so the rename is
    // dropped and the old name stays.
    EXPECT_EQ(MarkRow(GotosList(), 1)->text(GotoName), "One");
    SelectMarks(GotosList(), {1, 2});
    Click("GotosDeleteButton");
    // Neither the rename nor either delete reaches the unit: goto 1 is no longer at its row's
    // place, and goto 2 is gone.
    EXPECT_EQ(TamselSim::CallCount("RenameGoto") + TamselSim::CallCount("DeleteGoto"), 0);
    // Goto 1 keeps the new time from the other operator and its old name.
    EXPECT_EQ(StoredMarks(1, false), (std::map<int, std::pair<int, std::string>>{{1, {25000, "One"}}}));
}

TEST_F(Marks, MarksSharingAPositionAreNeverMistakenForEachOther) {
    Start({PresetDef(1, "A")
               .WithGotos({{2, 30000, "First"}, {5, 30000, "Second"}, {7, 40000, "Third"}})
               .WithCountdowns({{3, 20000, "Early"}, {4, 20000, "Late"}})});
    ShowPreset(1);
    // The unit would rename or delete goto 2 instead of 5: refused, with a warning.
    std::string Err = CaptureStderr([&] { TypeName(GotosList(), MarkRow(GotosList(), 5), "Renamed"); });
    // Gotos 2 and 5 both sit at 30,000, so renaming goto 5 is refused and a warning is printed.
    EXPECT_NE(Err.find("WARNING"), std::string::npos) << Err;
    EXPECT_EQ(MarkRow(GotosList(), 5)->text(GotoName), "Second");
    // Countdowns 3 and 4 both sit at 20,000, so deleting 4 on its own is refused the same way.
    SelectMarks(CountdownsList(), {4});
    Err = CaptureStderr([&] { Click("CDDeleteButton"); });
    EXPECT_NE(Err.find("WARNING"), std::string::npos) << Err;
    EXPECT_EQ(TamselSim::CallCount("RenameGoto") + TamselSim::CallCount("DeleteCountdown"), 0);
    EXPECT_EQ(StoredMarks(1, true).size(), 2u);

    // Deleted together, the lower one goes first and the other is then the unit's.
    SelectMarks(GotosList(), {5, 2});
    Click("GotosDeleteButton");
    // Once goto 2 is deleted, goto 5 is alone at 30,000 and can be deleted without doubt, which
    // leaves only goto 7.
    EXPECT_EQ(StoredMarks(1, false), (std::map<int, std::pair<int, std::string>>{{7, {40000, "Third"}}}));
}

TEST_F(Marks, DeleteRemovesTheSelectedRowsAndNothingWithoutSelection) {
    Start({PresetDef(1, "A")
               .WithGotos({{1, 10000, "a"}, {2, 20000, "b"}, {3, 30000, "c"}})
               .WithCountdowns({{4, 10000, "d"}, {5, 20000, "e"}})});
    ShowPreset(1);
    struct Case {
        QTreeWidget* List;
        const char* Button;
        bool Countdown;
        std::vector<int> Selected;
        std::vector<int> Left;
    };
    for (const Case& C : {Case{GotosList(), "GotosDeleteButton", false, {}, {1, 2, 3}},
                          Case{GotosList(), "GotosDeleteButton", false, {3, 1}, {2}},
                          Case{CountdownsList(), "CDDeleteButton", true, {}, {4, 5}},
                          Case{CountdownsList(), "CDDeleteButton", true, {5}, {4}}}) {
        TamselSim::ResetCallCounts();
        SelectMarks(C.List, C.Selected);
        Click(C.Button);
        // Each selected row is one delete call, and an empty selection sends none.
        EXPECT_EQ(TamselSim::CallCount(C.Countdown ? "DeleteCountdown" : "DeleteGoto"), int(C.Selected.size()));
        if (C.Selected.empty()) {
            // An empty selection does not fetch the presets again either.
            EXPECT_EQ(TamselSim::CallCount("GetPresets"), 0);
        }
        std::vector<int> Left;
        // The map yields its keys in ascending order, so Left comes out sorted by ID like C.Left.
        for (const auto& Entry : StoredMarks(1, C.Countdown))
            Left.push_back(Entry.first);
        EXPECT_EQ(Left, C.Left);
        Pump();
        // After Pump the list shows exactly the IDs still stored.
        EXPECT_EQ(ListedIDs(C.List), C.Left);
    }
}

TEST_F(Marks, RebuildsKeepTheOperatorsPlaceInTheLists) {
    std::vector<MarkDef> Many;
    for (int ID = 1; ID <= 60; ++ID)
        Many.push_back({ID, 1000 * ID, "Mark " + std::to_string(ID)});
    Start({PresetDef(1, "A", {{"", 1}}).WithGotos(Many), PresetDef(2, "B", {{"", 2}})});
    ShowPreset(1);

    // A rebuild without changed marks leaves an open name editor alone.
    QLineEdit* Edit = DoubleClick(GotosList(), MarkRow(GotosList(), 3), 0);
    ASSERT_NE(Edit, nullptr);
    // Taking preset 2 changes the play states but none of preset 1's marks, and the open editor
    // must survive the rebuild this causes.
    Unit->Take(2);
    Pump();
    // The very same editor is still on goto 3's name cell.
    EXPECT_EQ(Editor(GotosList(), MarkRow(GotosList(), 3), GotoName), Edit);
    // Escape cancels the edit, so the steps below start with no editor open.
    QTest::keyClick(Edit, Qt::Key_Escape);

    QScrollBar* Scroll = GotosList()->verticalScrollBar();
    ASSERT_GT(Scroll->maximum(), 0);
    // Halfway down is a place that a rebuild resetting the list would lose.
    Scroll->setValue(Scroll->maximum() / 2);
    const int Place = Scroll->value();
    SelectMarks(GotosList(), {30, 31});

    // Changed marks of the same preset: scroll position and selection stay.
    Unit->RenameGoto(1, 1000, "Renamed");
    Pump();
    EXPECT_EQ(MarkRow(GotosList(), 1)->text(GotoName), "Renamed");
    EXPECT_EQ(Scroll->value(), Place);
    EXPECT_TRUE(MarkRow(GotosList(), 30)->isSelected());
    EXPECT_TRUE(MarkRow(GotosList(), 31)->isSelected());
    // Only the rows selected before the rebuild are still selected.
    EXPECT_FALSE(MarkRow(GotosList(), 32)->isSelected());

    // Another preset's marks start at the top.
    ShowPreset(2);
    ShowPreset(1);
    // Showing another preset and coming back starts the list at the top with nothing selected.
    EXPECT_EQ(Scroll->value(), 0);
    EXPECT_TRUE(GotosList()->selectedItems().isEmpty());
}

// The menu runs its own event loop, in which the unit may select another
// preset: the place clicked belongs to the clip the menu was opened on.
TEST_F(Marks, PlayHeadMenuMarksThePresetItWasOpenedOnWhateverIsSelectedMeanwhile) {
    Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"", 2}}).WithCanvases({CanvasDef{{Clip90}}})});
    PlayHeadWidget* Head = View->PlayHead;
    for (const QString Item : {"Create goto here", "Create countdown here"}) {
        ShowPreset(1);
        Head->resize(632, Head->height()); // x 516 is clip offset 50,000 of preset 1's clip
        WithContextMenu([&] { Head->OnRightClick(QPoint(516, 30)); },
                        [&](QMenu& Menu) {
                            // The unit selects preset 2 while the menu is open. The triggered
                            // action must still mark preset 1, at the place clicked.
                            ShowPreset(2);
                            for (QAction* A : Menu.actions())
                                if (A->text() == Item)
                                    A->trigger();
                        });
    }
    // Each menu run made one mark on preset 1 at 10,000, the same as in
    // PlayHeadMenuCreatesMarksAtTheClickedPlace, and none on preset 2.
    EXPECT_EQ(StoredMarks(1, false), (std::map<int, std::pair<int, std::string>>{{1, {10000, "00:00:10"}}}));
    ASSERT_EQ(StoredMarks(1, true).size(), 1u);
    EXPECT_EQ(StoredMarks(1, true).begin()->second, std::make_pair(10000, std::string("00:00:10")));
    EXPECT_TRUE(StoredMarks(2, false).empty());
    EXPECT_TRUE(StoredMarks(2, true).empty());
}

// An odd unit may give two countdowns one ID: each row counts down to its own.
TEST_F(Marks, CountdownsSharingAnIDEachShowTheirOwnRemainingTime) {
    Start({PresetDef(1, "A")});
    Tamsel::Preset P = Stored(1);
    // Every countdown built here has ID 5; the map keys 1 and 2 keep both of them in the preset.
    const auto Mark = [](int32_t TimeMS, const char* Name) {
        Tamsel::PresetMark M{};
        M.ID = 5;
        M.TimeMS = TimeMS;
        M.Name = Name;
        return M;
    };
    P.Countdowns = {{1, Mark(10000, "Early")}, {2, Mark(40000, "Late")}};
    ASSERT_EQ(Unit->UpdatePreset(P), 0);
    Unit->Take(1);
    ShowPreset(1);
    Advance(1000); // at 59,000
    std::map<QString, QString> RemainingByName;
    for (int Row = 0; Row < CountdownsList()->topLevelItemCount(); ++Row) {
        const QTreeWidgetItem* Item = CountdownsList()->topLevelItem(Row);
        RemainingByName[Item->text(CountdownName)] = Item->text(Remaining);
    }
    // Each row counts to its own time. 59,000 less 10,000 leaves 49 s for Early, and 59,000 less
    // 40,000 leaves 19 s for Late.
    EXPECT_EQ(RemainingByName, (std::map<QString, QString>{{"Early", "00:00:49"}, {"Late", "00:00:19"}}));
}

// Closing the tab with a name editor open and typed in: the view goes
// without renaming anything but what the operator typed into.
TEST_F(Marks, ClosingTheTabWhileANameIsEdited) {
    Start({PresetDef(1, "A").WithGotos({{1, 30000, "One"}, {2, 35000, "Two"}})});
    ShowPreset(1);
    QLineEdit* Edit = DoubleClick(GotosList(), MarkRow(GotosList(), 2), 0);
    ASSERT_NE(Edit, nullptr);
    // The text is set without committing, so only closing the tab decides whether it is sent.
    Edit->setText("Typed");
    const QPointer<TamselView> Watch(View);
    // Tab 0 is this view's tab, closed while the editor is open.
    Window->OnTabCloseClick(0);
    QCoreApplication::processEvents();
    // The QPointer becomes null once the view has been destroyed.
    EXPECT_TRUE(Watch.isNull());
    const auto Gotos = StoredMarks(1, false);
    EXPECT_EQ(Gotos.at(1).second, "One");
    // Goto 2 may keep its name or take the typed text, and both outcomes are accepted. Goto 1,
    // which was not edited, must stay unchanged.
    EXPECT_TRUE(Gotos.at(2).second == "Two" || Gotos.at(2).second == "Typed") << Gotos.at(2).second;
    // View pointed at the destroyed view, so it is cleared.
    View = nullptr;
}

// Marks at the clip's ends and past them, hundreds in all: each is listed,
// its go button sends a place the unit can take, and deleting them all
// leaves none.
TEST_F(Marks, HundredsOfMarksAtAndBeyondTheClipsEnds) {
    const std::vector<int> Edges = {-5000, 0, Clip60MS, Clip60MS + 10000, std::numeric_limits<int>::max()};
    std::vector<MarkDef> Gotos, Countdowns;
    for (int I = 0; I < 300; ++I) {
        // The first five marks sit on the edges: before the clip, at 0, at the clip start, past
        // it, and at the largest int. The rest are 100 ms apart.
        const int TimeMS = I < int(Edges.size()) ? Edges[I] : 100 * I;
        // Goto IDs count down from 1000 to 701 and countdown IDs count up from 2000. Goto names
        // start with zero to six ampersands.
        Gotos.push_back({1000 - I, TimeMS, std::string(I % 7, '&') + "Mark ü " + std::to_string(I)});
        Countdowns.push_back({2000 + I, TimeMS, ""});
    }
    Start({PresetDef(1, "A").WithGotos(Gotos).WithCountdowns(Countdowns)});
    Unit->Take(1);
    ShowPreset(1);
    Advance(1000); // at 59,000
    ASSERT_EQ(GotosList()->topLevelItemCount(), 300);
    ASSERT_EQ(CountdownsList()->topLevelItemCount(), 300);
    // Sorted by ID, the goto list starts at 701, the last goto added.
    EXPECT_EQ(ListedIDs(GotosList()).front(), 701);
    struct Edge {
        int ID; // countdown
        const char* Remaining;
    };
    for (const Edge& E :
         {Edge{2000, "00:01:04"}, Edge{2001, "00:00:59"}, Edge{2002, "00:00:00"}, Edge{2004, "00:00:00"}}) {
        EXPECT_EQ(MarkRow(CountdownsList(), E.ID)->text(Remaining), E.Remaining) << E.ID;
    }
    auto* Go = qobject_cast<QPushButton*>(GotosList()->itemWidget(MarkRow(GotosList(), 1000), 1)); // at -5000
    ASSERT_NE(Go, nullptr);
    QTest::mouseClick(Go, Qt::LeftButton);
    // The place -5,000 lies past the clip's end at 0, and the seek stops at 0.
    EXPECT_EQ(TimeOf(1), 0) << "seeks to the clip end, not past it";

    for (QTreeWidget* List : {GotosList(), CountdownsList()})
        List->selectAll();
    // Each button deletes every selected row of its own list.
    Click("GotosDeleteButton");
    Click("CDDeleteButton");
    EXPECT_TRUE(StoredMarks(1, false).empty());
    EXPECT_TRUE(StoredMarks(1, true).empty());
    Pump();
    EXPECT_EQ(GotosList()->topLevelItemCount() + CountdownsList()->topLevelItemCount(), 0);
}
