// The preset table and the preset tabs against a simulated unit.

#include "unitfixture.h"

#include "mainwindow.h"
#include "playheadwidget.h"
#include "presetbuilder.h"
#include "shell/fittedtext.h"
#include "simulator.h"
#include "tamselview/inputform.h"
#include "tamselview/playbackframe.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <functional>

using namespace UnitViewTest;

namespace {

InputForm* OpenPrompt() {
    for (QWidget* W : QApplication::topLevelWidgets())
        if (auto* Form = qobject_cast<InputForm*>(W); Form && Form->isVisible())
            return Form;
    return nullptr;
}

class PresetTable : public UnitView {
protected:
    // 60 presets in the Main tab, more than the table shows at once, in an
    // active window.
    void StartTall() {
        std::vector<PresetDef> Many;
        for (int PK = 1; PK <= 60; ++PK)
            Many.push_back(PresetDef(PK, "Preset " + std::to_string(PK), {{"", PK}}));
        Start(Many);
        Window->resize(1600, 1000);
        Activate();
    }
};

} // namespace

// A unit without a "Main" tab: its first tab is shown with its rows at once,
// not after the next change the unit reports.
TEST_F(PresetTable, AUnitWithoutAMainTabListsItsFirstTabAtOnce) {
    Start({PresetDef(3, "Scene 2", {{"Act 1", 2}}), PresetDef(4, "Scene 1", {{"Act 1", 1}})});
    EXPECT_EQ(TabTexts(), QStringList({"Act 1"}));
    EXPECT_EQ(RowPKs(), std::vector<int>({4, 3}));
}

TEST_F(PresetTable, GroupsPresetsByTabWithMainForTheEmptyKey) {
    Start({
        PresetDef(5, "Walk-in", {{"", 2}}).WithNotes("house open").WithLoop(-1).WithLink(7),
        PresetDef(7, "Overture", {{"", 1}, {"Act 1", 3}}).WithLoop(2).WithLink(99),
        PresetDef(9, "Scene 1", {{"Act 1", 1}}).WithTrim(50000, 10000),
        PresetDef(11, "Nowhere", {}),
    });
    EXPECT_EQ(TabTexts(), QStringList({"Main", "Act 1"}));
    EXPECT_EQ(RowPKs(), std::vector<int>({7, 5}));
    const QTreeWidgetItem* Walk = Row(5);
    ASSERT_NE(Walk, nullptr);
    EXPECT_EQ(Walk->text(2), "Walk-in");
    EXPECT_EQ(Walk->text(3), "house open");
    EXPECT_EQ(Walk->text(4), "00:01:00");
    EXPECT_EQ(Walk->text(5), "∞");
    EXPECT_EQ(Walk->text(6), "7 - Overture");
    EXPECT_EQ(Row(7)->text(5), "2");
    EXPECT_EQ(Row(7)->text(6), ""); // linked preset does not exist
    EXPECT_FALSE(Walk->flags() & Qt::ItemIsDropEnabled);
    EXPECT_TRUE(Walk->flags() & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(Walk->flags() & Qt::ItemIsEditable); // the ID cell is the row's key
    EXPECT_EQ(Table()->headerItem()->text(4), "TRT");
    EXPECT_EQ(Table()->visualItemRect(Walk).height(), 24);
    EXPECT_EQ(Table()->header()->sectionResizeMode(3), QHeaderView::Stretch); // Notes
    EXPECT_EQ(Table()->header()->sectionResizeMode(2), QHeaderView::ResizeToContents);

    // A click on the tab shows that tab's presets, in Index order.
    QTabBar* Bar = View->PresetsTabBar;
    Activate();
    QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->tabRect(1).center());
    CaptureStdout([] { QCoreApplication::processEvents(); }); // the click's rebuild is queued
    EXPECT_EQ(Bar->currentIndex(), 1);
    EXPECT_EQ(RowPKs(), std::vector<int>({9, 7}));
    const std::string Out = CaptureStdout([&] { View->AcceptPresetStates(); });
    EXPECT_NE(Out.find("TamselUI: DEBUG: "), std::string::npos);
    EXPECT_NE(Out.find("AcceptPresets"), std::string::npos);
    EXPECT_NE(Out.find("Current tab is \"Act 1\".\n"), std::string::npos) << Out;
    EXPECT_EQ(Row(9)->text(4), "00:00:40"); // trimmed: 50 s in point, 10 s out point
}

TEST_F(PresetTable, RowsAreFlatWithoutBranchDecoration) {
    Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"", 2}})});
    // The Status column starts at the table's left edge: no room is kept for
    // branch lines.
    for (int PK : {1, 2})
        EXPECT_EQ(Table()->visualItemRect(Row(PK)).left(), Table()->header()->sectionViewportPosition(0)) << PK;
}

TEST_F(PresetTable, UnitWithoutPresetsHasNoTabsAtAll) {
    Start({});
    EXPECT_TRUE(TabTexts().isEmpty());
    EXPECT_EQ(Table()->topLevelItemCount(), 0);
    EXPECT_EQ(Child<QLabel>("GotosPresetLabel")->text(), "No preset selected");
}

TEST_F(PresetTable, SelectionFollowsTheUnitAcrossRebuilds) {
    Start({PresetDef(1, "A", {{"", 1}}).WithVolume({100, 200}), PresetDef(2, "B", {{"", 2}}).WithTrim(20000, 5000)});
    Table()->setCurrentItem(Row(2)); // the operator clicks row 2
    EXPECT_EQ(TamselSim::CallCount("SelectPreset"), 1);
    EXPECT_TRUE(State(2).IsSelected);
    Pump();
    ASSERT_NE(Row(2), nullptr);
    EXPECT_TRUE(Row(2)->isSelected());
    EXPECT_FALSE(Row(1)->isSelected());
    EXPECT_EQ(Child<QLabel>("VideoPresetLabel")->text(), "<b>Preset:</b> B");
    EXPECT_EQ(Child<QLabel>("CDPresetLabel")->text(), "<b>Preset:</b> B");
    EXPECT_EQ(Child<QLabel>("TRTLabel")->text(), "00:01:00");
    // Selected and not playing: the head rests at the in point.
    EXPECT_EQ(View->PlayHead->TRT, Clip60MS);
    EXPECT_EQ(View->PlayHead->HeadPos, Clip60MS - 20000);
    EXPECT_EQ(View->PlayHead->TrimEnd, Clip60MS - 5000);

    // The rebuild keeps the selection without telling the unit again.
    TamselSim::ResetCallCounts();
    TamselSim::FireStateEvent(UnitGUID, Tamsel::TAMSEL_STATE_PRESETS);
    Pump();
    EXPECT_TRUE(Row(2)->isSelected());
    EXPECT_EQ(TamselSim::CallCount("SelectPreset"), 0);

    // The unit selects another preset on its own: the table follows.
    Unit->SelectPreset(1);
    Pump();
    EXPECT_TRUE(Row(1)->isSelected());
    EXPECT_FALSE(Row(2)->isSelected());
    EXPECT_EQ(Child<QSlider>("LChannel")->value(), 100);
    EXPECT_EQ(Child<QSlider>("RChannel")->value(), 200);
}

TEST_F(PresetTable, SelectedPresetOutsideTheTabStillDrivesThePanels) {
    Start({PresetDef(1, "Main one", {{"", 1}}), PresetDef(2, "Other", {{"X", 1}})});
    Unit->SelectPreset(2);
    Pump();
    EXPECT_EQ(RowPKs(), std::vector<int>({1}));
    EXPECT_TRUE(Table()->selectedItems().isEmpty());
    EXPECT_EQ(Child<QLabel>("GotosPresetLabel")->text(), "<b>Preset:</b> Other");
}

TEST_F(PresetTable, SeveralSelectedPresetsTheLastVisitedWins) {
    Start({PresetDef(1, "A", {{"", 1}}).WithVolume({10, 20}), PresetDef(2, "B", {{"", 2}}).WithVolume({30, 40}),
           PresetDef(3, "C", {{"", 3}})});
    TamselSim::SelectPresets(UnitGUID, {1, 2});
    TamselSim::ResetCallCounts();
    Pump();
    // One row is selected, the last in table order; the unit keeps both.
    EXPECT_FALSE(Row(1)->isSelected());
    EXPECT_TRUE(Row(2)->isSelected());
    EXPECT_EQ(Table()->selectedItems().size(), 1);
    EXPECT_EQ(TamselSim::CallCount("SelectPreset"), 0);
    EXPECT_TRUE(State(1).IsSelected);
    EXPECT_EQ(Child<QLabel>("VideoPresetLabel")->text(), "<b>Preset:</b> B");
    EXPECT_EQ(Child<QSlider>("LChannel")->value(), 30);
    EXPECT_EQ(Child<QSlider>("RChannel")->value(), 40);
}

TEST_F(PresetTable, ScrollPositionSurvivesARebuildThatSelectsARow) {
    std::vector<PresetDef> Many;
    for (int PK = 1; PK <= 80; ++PK)
        Many.push_back(PresetDef(PK, "Preset " + std::to_string(PK), {{"", PK}}));
    Start(Many);
    Unit->SelectPreset(1); // selecting the first row must not scroll to it
    View->resize(1200, 700);
    Activate();
    QScrollBar* Bar = Table()->verticalScrollBar();
    ASSERT_GT(Bar->maximum(), 200);
    Bar->setValue(Bar->maximum() / 2);
    const int Before = Bar->value();
    ASSERT_GT(Before, 0);
    CaptureStdout([&] { View->AcceptPresetStates(); });
    EXPECT_EQ(Bar->value(), Before);
}

TEST_F(PresetTable, ColumnsFitEveryRowsTextNotOnlyTheRowsOnScreen) {
    std::vector<PresetDef> Many;
    for (int PK = 1; PK <= 80; ++PK)
        Many.push_back(PresetDef(PK, "P" + std::to_string(PK), {{"", PK}}).WithLoop(PK == 40 ? 123456789 : 0));
    Many.back().Name = "Final " + std::string(60, 'x') + " of the evening";
    Start(Many);
    Activate();
    QHeaderView* Header = Table()->header();
    const QFontMetrics Metrics(Table()->font());
    auto Fits = [&](int Column, const QString& Text) {
        return Header->sectionSize(Column) >= Metrics.horizontalAdvance(Text);
    };
    for (int Pass = 0; Pass < 2; ++Pass) { // after the first rebuild, and after one scrolled to the end
        EXPECT_TRUE(Fits(2, QString::fromStdString(Many.back().Name))) << Header->sectionSize(2);
        EXPECT_TRUE(Fits(5, "123456789")) << Header->sectionSize(5);
        Table()->scrollToBottom();
        CaptureStdout([&] { View->AcceptPresetStates(); });
    }
    // Every column but Notes still fits its contents.
    for (int Column : {0, 1, 2, 4, 5, 6})
        EXPECT_NE(Header->sectionResizeMode(Column), QHeaderView::Stretch) << Column;
    EXPECT_EQ(Header->sectionResizeMode(3), QHeaderView::Stretch);
}

TEST_F(PresetTable, ColumnsFitTheLongestLineOfTextsThatHoldSeveral) {
    // A name of two short lines and a name of one long line: the column fits
    // each as the rows show it.
    const std::string Short(30, 'M');
    const std::string Long(50, 'M');
    Start(
        {PresetDef(1, Short + "\n" + Short), PresetDef(2, Long, {{"", 2}}), PresetDef(3, "C", {{"", 3}}).WithLink(1)});
    Activate();
    QHeaderView* Header = Table()->header();
    const QFontMetrics Metrics(Table()->font());
    EXPECT_GE(Header->sectionSize(2), Metrics.horizontalAdvance(QString::fromStdString(Long)))
        << Header->sectionSize(2);
}

TEST_F(PresetTable, DraggingRowsWritesIndexesFromOne) {
    Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"", 2}, {"X", 5}}), PresetDef(3, "C", {{"", 3}})});
    // The table after the operator dropped C on top: C, A, B.
    QTreeWidgetItem* C = Table()->takeTopLevelItem(2);
    Table()->insertTopLevelItem(0, C);
    TamselSim::ResetCallCounts();
    // The end of an internal move removes the table's drag object.
    QObject DragObject;
    QChildEvent Removed(QEvent::ChildRemoved, &DragObject);
    QApplication::sendEvent(Table(), &Removed);
    EXPECT_EQ(TamselSim::CallCount("UpdatePreset"), 3);
    EXPECT_EQ(Stored(3).TabDisplayOrder.at("").Index, 1);
    EXPECT_EQ(Stored(1).TabDisplayOrder.at("").Index, 2);
    EXPECT_EQ(Stored(2).TabDisplayOrder.at("").Index, 3);
    EXPECT_EQ(Stored(2).TabDisplayOrder.at("X").Index, 5);
    Pump();
    EXPECT_EQ(RowPKs(), std::vector<int>({3, 1, 2}));

    // Only presets whose place changed are sent.
    TamselSim::ResetCallCounts();
    View->RebuildTabOrderings();
    EXPECT_EQ(TamselSim::CallCount("UpdatePreset"), 0);
}

TEST_F(PresetTable, FirstDragOfARowThatWasNotSelectedStarts) {
    Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"", 2}}), PresetDef(3, "C", {{"", 3}})});
    Activate();
    // A drag gives the table a drag object as a child.
    struct DragWatch : QObject {
        int Started = 0;
        bool eventFilter(QObject*, QEvent* E) override {
            Started += E->type() == QEvent::ChildAdded && !static_cast<QChildEvent*>(E)->child()->isWidgetType();
            return false;
        }
    } Watch;
    Table()->installEventFilter(&Watch);
    QWidget* Rows = Table()->viewport();
    // At the window's smallest size the layout simulator leaves the table a
    // few rows: the operator presses a row that is on screen.
    Table()->scrollToItem(Row(3));
    const QPoint Pressed = Table()->visualItemRect(Row(3)).center();
    ASSERT_TRUE(Rows->rect().contains(Pressed));
    // Through the window system, which keeps the state of the buttons.
    QWindow* Screen = Window->windowHandle();
    ASSERT_NE(Screen, nullptr);
    CaptureStdout(
        [&] { QTest::mousePress(Screen, Qt::LeftButton, {}, Screen->mapFromGlobal(Rows->mapToGlobal(Pressed))); });
    ASSERT_TRUE(State(3).IsSelected); // the unit heard of it and reports it...
    Pump();                           // ...while the button is still down
    // The first move arms the drag, the next one past the drag distance starts it.
    for (const int Up : {1, 2 * QApplication::startDragDistance()}) {
        const QPoint At = Pressed - QPoint(0, Up);
        QMouseEvent Move(QEvent::MouseMove, At, Rows->mapToGlobal(At), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        CaptureStdout([&] { QApplication::sendEvent(Rows, &Move); });
    }
    EXPECT_EQ(Watch.Started, 1);

    // The drag takes the release for itself; once it is over, the table
    // follows the unit again.
    CaptureStdout([] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); });
    Pump();
    ASSERT_NE(Row(3), nullptr);
    EXPECT_TRUE(Row(3)->isSelected());
    CaptureStdout([&] { QTest::mouseRelease(Screen, Qt::LeftButton, {}, QPoint(1, 1)); });
}

TEST_F(PresetTable, TableFollowsTheUnitAgainWhenAMenuTookTheReleaseOfAPress) {
    Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"", 2}}), PresetDef(3, "C", {{"", 3}})});
    Activate();
    // Through the window system, which keeps the state of the buttons.
    QWindow* Screen = Window->windowHandle();
    ASSERT_NE(Screen, nullptr);
    Table()->scrollToItem(Row(3));
    const QPoint OnRow =
        Screen->mapFromGlobal(Table()->viewport()->mapToGlobal(Table()->visualItemRect(Row(3)).center()));
    // The left button goes down on a row, then the right one: the row's menu
    // opens and takes both releases.
    bool MenuShown = false;
    QTimer WhileMenuOpen;
    QObject::connect(&WhileMenuOpen, &QTimer::timeout, [&] {
        auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!Menu || !Menu->windowHandle())
            return;
        WhileMenuOpen.stop();
        MenuShown = true;
        QTest::mouseRelease(Menu->windowHandle(), Qt::LeftButton, {}, QPoint(1, 1));
        QTest::mouseRelease(Menu->windowHandle(), Qt::RightButton, {}, QPoint(1, 1));
        Menu->close();
    });
    CaptureStdout([&] {
        QTest::mousePress(Screen, Qt::LeftButton, {}, OnRow);
        WhileMenuOpen.start(10);
        QTest::mousePress(Screen, Qt::RightButton, {}, OnRow);
    });
    WhileMenuOpen.stop();
    ASSERT_TRUE(MenuShown);
    ASSERT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);

    Unit->SelectPreset(1);
    Pump();
    ASSERT_NE(Row(1), nullptr);
    EXPECT_TRUE(Row(1)->isSelected());
}

TEST_F(PresetTable, RowOfAVanishedPresetIsReportedAndSkipped) {
    Start({PresetDef(1, "A", {{"", 2}}), PresetDef(2, "B", {{"", 1}})});
    Unit->DeletePreset(2); // the table has not heard of it yet
    TamselSim::ResetCallCounts();
    const std::string Err = CaptureStderr([&] { View->RebuildTabOrderings(); });
    EXPECT_NE(Err.find("No preset 2 in Items\n"), std::string::npos) << Err;
    EXPECT_EQ(Stored(1).TabDisplayOrder.at("").Index, 2); // second row
    EXPECT_EQ(TamselSim::CallCount("UpdatePreset"), 0);
}

TEST_F(PresetTable, NewTabPromptCreatesAFirstPresetInIt) {
    Start({PresetDef(3, "A"), PresetDef(7, "B", {{"", 2}, {"Encore", 1}})});
    Activate();
    QTest::mouseClick(Child<QPushButton>("AddPresetTabButton"), Qt::LeftButton);
    InputForm* Prompt = OpenPrompt();
    ASSERT_NE(Prompt, nullptr);
    EXPECT_EQ(Prompt->windowTitle(), "Create new preset tab");
    EXPECT_EQ(Prompt->Label->text(), "Enter a name for your new tab.");
    QPointer<InputForm> Alive(Prompt);
    Prompt->Editor->setText("Interval");
    const std::string Out = CaptureStdout([&] { QTest::mouseClick(Prompt->OKButton, Qt::LeftButton); });
    EXPECT_NE(Out.find("Creating dummy preset for new tab Interval"), std::string::npos);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Alive.isNull());

    ASSERT_TRUE(HasPreset(8));
    const Tamsel::Preset Created = Stored(8);
    EXPECT_EQ(Created.Name, "Untitled preset");
    ASSERT_EQ(Created.TabDisplayOrder.size(), 1u);
    EXPECT_EQ(Created.TabDisplayOrder.at("Interval").TabID, "Interval");
    EXPECT_EQ(Created.TabDisplayOrder.at("Interval").Index, 0);
    QTabBar* Bar = View->PresetsTabBar;
    EXPECT_EQ(Bar->tabText(Bar->currentIndex()), "Interval");
    Pump();
    EXPECT_EQ(RowPKs(), std::vector<int>({8}));

    // A name that exists already selects that tab.
    View->OnPresetTabCreated("Encore");
    EXPECT_EQ(Bar->tabText(Bar->currentIndex()), "Encore");
    EXPECT_EQ(Stored(9).TabDisplayOrder.at("Encore").Index, 0);
    Pump();
    EXPECT_EQ(RowPKs(), std::vector<int>({9, 7}));
}

TEST_F(PresetTable, NewTabOnAnEmptyUnitGetsKeyOne) {
    Start({});
    CaptureStdout([&] { View->OnPresetTabCreated("First"); });
    EXPECT_TRUE(HasPreset(1));
}

TEST_F(PresetTable, NewTabFailuresAreLoggedAndChangeNothing) {
    Start({PresetDef(1, "A")});
    TamselSim::FailNextCalls("GetPresets", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
    std::string Err = CaptureStderr([&] { CaptureStdout([&] { View->OnPresetTabCreated("Late"); }); });
    EXPECT_NE(Err.find("TamselUI: ERROR: "), std::string::npos);
    EXPECT_NE(Err.find("Unable to fetch presets!"), std::string::npos);
    EXPECT_EQ(AllPresets().size(), 1u);

    TamselSim::FailNextCalls("CreatePreset", 1, Tamsel::TAMSEL_STATUS_FAILED);
    Err = CaptureStderr([&] { CaptureStdout([&] { View->OnPresetTabCreated("Late"); }); });
    EXPECT_NE(Err.find("Unable to create empty preset for new tab Late"), std::string::npos);
    EXPECT_EQ(TabTexts(), QStringList({"Main"}));
}

TEST_F(PresetTable, CloneCopiesIntoTheSameTabsAndDeleteRemoves) {
    Start({PresetDef(1, "A", {{"", 1}, {"X", 4}}), PresetDef(2, "B", {{"", 2}})});
    SelectRows({1, 2});
    QTest::mouseClick(Child<QPushButton>("DupPresetsButton"), Qt::LeftButton);
    std::vector<Tamsel::Preset> All = AllPresets();
    ASSERT_EQ(All.size(), 4u);
    int Copies = 0;
    for (const Tamsel::Preset& P : All) {
        if (P.Name == "A - copy") {
            EXPECT_GT(P.PK, 2);
            EXPECT_EQ(P.TabDisplayOrder.at("X").Index, 4);
            EXPECT_EQ(P.TabDisplayOrder.at("").Index, 1);
            EXPECT_EQ(P.Canvases.size(), 1u);
            ++Copies;
        }
        Copies += P.Name == "B - copy";
    }
    EXPECT_EQ(Copies, 2);

    Pump();
    SelectRows({2});
    QTest::mouseClick(Child<QPushButton>("DeletePresetsButton"), Qt::LeftButton);
    EXPECT_FALSE(HasPreset(2));
    EXPECT_TRUE(HasPreset(1));
    Pump();
    EXPECT_EQ(Row(2), nullptr);

    // Nothing selected: nothing deleted.
    Table()->clearSelection();
    TamselSim::ResetCallCounts();
    QTest::mouseClick(Child<QPushButton>("DeletePresetsButton"), Qt::LeftButton);
    EXPECT_EQ(TamselSim::CallCount("DeletePreset"), 0);
}

TEST_F(PresetTable, ContextMenuOffersEditOnlyForOneRow) {
    Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"", 2}})});
    QStringList Texts;
    bool EditEnabled = false;
    SelectRows({1, 2});
    WithContextMenu([&] { View->OnPresetRightClick(QPoint(5, 5)); },
                    [&](QMenu& Menu) {
                        for (QAction* A : Menu.actions())
                            Texts << A->text();
                        EditEnabled = Menu.actions().at(0)->isEnabled();
                    });
    EXPECT_EQ(Texts, QStringList({"Edit", "Clone", "Delete"}));
    EXPECT_FALSE(EditEnabled);

    SelectRows({1});
    WithContextMenu([&] { View->OnPresetRightClick(QPoint(5, 5)); },
                    [&](QMenu& Menu) {
                        EditEnabled = Menu.actions().at(0)->isEnabled();
                        Menu.actions().at(2)->trigger(); // Delete
                    });
    EXPECT_TRUE(EditEnabled);
    EXPECT_FALSE(HasPreset(1));

    // Edit with nothing selected says so.
    Table()->clearSelection();
    const std::string Err = CaptureStderr([&] { View->EditSelectedPreset(); });
    EXPECT_NE(Err.find("TamselUI: WARNING: "), std::string::npos);
    EXPECT_NE(Err.find("No preset selected to edit!"), std::string::npos);
}

TEST_F(PresetTable, RunStateIconsAndFailedFetchKeepTheScreen) {
    Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"", 2}})});
    EXPECT_TRUE(TamselView::GetIconForPreset(State(1)).isNull());
    Unit->Take(1);
    Unit->Take(2);
    Unit->Pause(2);
    Pump();
    const QImage Take = QPixmap(":icons/take.png").toImage();
    const QImage Pause = QPixmap(":icons/pause.png").toImage();
    EXPECT_EQ(TamselView::GetIconForPreset(State(1)).toImage(), Take);
    EXPECT_EQ(TamselView::GetIconForPreset(State(2)).toImage(), Pause);
    EXPECT_FALSE(Row(1)->icon(0).isNull());

    // A failed fetch leaves the table as the unit last reported it.
    Unit->End(1);
    TamselSim::FlushEvents();
    TamselSim::FailNextCalls("GetPresets", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
    CaptureStdout([&] { View->ProcessViewUpdateFlags(); });
    EXPECT_FALSE(Row(1)->icon(0).isNull());
    EXPECT_EQ(RowPKs(), std::vector<int>({1, 2}));

    // A lost connection: the view keeps what it showed and calls fail quietly.
    TamselSim::SetOnline(UnitGUID, false);
    TamselSim::FireStateEvent(UnitGUID, Tamsel::TAMSEL_STATE_PRESETS);
    Pump();
    EXPECT_EQ(RowPKs(), std::vector<int>({1, 2}));
    SelectRows({1});
    QTest::mouseClick(Child<QPushButton>("TakeButton"), Qt::LeftButton);
    TamselSim::SetOnline(UnitGUID, true);
    ASSERT_TRUE(Unit->Reconnect());
    EXPECT_FALSE(State(1).IsPlaying); // the take never reached the unit
}

TEST_F(PresetTable, TabWhoseLastPresetLeavesDisappears) {
    Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"X", 1}})});
    View->SwitchToPresetTab("X");
    CaptureStdout([&] { View->AcceptPresetStates(); });
    EXPECT_EQ(RowPKs(), std::vector<int>({2}));
    Tamsel::Preset B = Stored(2);
    B.TabDisplayOrder = {{"", Tamsel::TabOrdering{}}};
    B.TabDisplayOrder[""].Index = 2;
    Unit->UpdatePreset(B);
    // The unit's event for that change must not let the view's own timer
    // rebuild the table (from "Main") inside the rebuild below.
    TamselSim::FlushEvents();
    View->ClearViewUpdateFlag(Tamsel::TAMSEL_STATE_INVALID);
    CaptureStdout([&] { View->AcceptPresetStates(); });
    EXPECT_EQ(TabTexts(), QStringList({"Main"}));
    // The same rebuild lists the tab now current, and the next keeps it.
    EXPECT_EQ(RowPKs(), std::vector<int>({1, 2}));
    CaptureStdout([&] { View->AcceptPresetStates(); });
    EXPECT_EQ(RowPKs(), std::vector<int>({1, 2}));
}

TEST_F(PresetTable, EmptyTabNameFilesThePresetUnderMain) {
    Start({PresetDef(1, "A", {{"Y", 1}})});
    CaptureStdout([&] { View->OnPresetTabCreated(""); });
    EXPECT_EQ(Stored(2).TabDisplayOrder.count(""), 1u);
    EXPECT_EQ(TabTexts(), QStringList({"Y", ""})); // until the next rebuild
    Pump();
    EXPECT_EQ(TabTexts(), QStringList({"Y", "Main"}));
}

namespace {

// What a rich-text label or tool tip shows, as plain text.
QString Shown(const QString& RichText) {
    QTextDocument Document;
    Document.setHtml(RichText);
    return Document.toPlainText();
}

} // namespace

TEST_F(PresetTable, NamesAndTabKeysShowAsGiven) {
    const QString Name = "Tom & Jerry <Live> <b>x</b>";
    Start({PresetDef(1, Name.toStdString(), {{"", 1}, {"R&D", 1}}), PresetDef(2, "Plain", {{"", 2}})});
    Unit->SelectPreset(1);
    Pump();
    for (const char* Label : {"GotosPresetLabel", "CDPresetLabel"})
        EXPECT_EQ(Shown(Child<QLabel>(Label)->text()), "Preset: " + Name) << Label;
    EXPECT_EQ(Row(1)->text(2), Name);

    // "&" is no mnemonic in a tab title, and the tab still stands for its key.
    QTabBar* Tabs = View->PresetsTabBar;
    ASSERT_EQ(Tabs->count(), 2);
    EXPECT_EQ(Tabs->tabText(1), "R&&D");
    EXPECT_EQ(TabTitle(Tabs, 1), "R&D");
    Activate();
    QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(1).center());
    CaptureStdout([] { QCoreApplication::processEvents(); });
    EXPECT_EQ(Tabs->currentIndex(), 1);
    EXPECT_EQ(RowPKs(), std::vector<int>({1}));
    View->SwitchToPresetTab("R&D");
    EXPECT_EQ(Tabs->count(), 2);
}

// A row is one line high: a name, notes or linked name of several lines is
// shown on one line, as the labels show it, not over the next row; the
// now-playing table shows the name so too.
TEST_F(PresetTable, TextsOfSeveralLinesShowOnOneLine) {
    const std::string Name = "Walk-in\nsecond line";
    Start({PresetDef(1, Name, {{"", 1}}).WithNotes("house\r\nopen"), PresetDef(2, "B", {{"", 2}}).WithLink(1)});
    Unit->Take(1);
    Unit->SelectPreset(1);
    Advance(100);
    Activate();
    EXPECT_EQ(Row(1)->text(2), "Walk-in second line");
    EXPECT_EQ(Row(1)->text(3), "house open");
    EXPECT_EQ(Row(2)->text(6), "1 - Walk-in second line");
    const QFontMetrics Metrics(Table()->font());
    EXPECT_GE(Table()->header()->sectionSize(2), Metrics.horizontalAdvance("Walk-in second line"));
    EXPECT_EQ(Table()->visualItemRect(Row(1)).height(), 24);

    const QTableWidgetItem* Playing = View->PBFrame->Table->item(0, 2);
    ASSERT_NE(Playing, nullptr);
    EXPECT_EQ(Playing->text(), "Walk-in second line");
}

TEST_F(PresetTable, LongNamesAndKeysAreElidedAndKeepTheWindowsSize) {
    const std::string Name(300, 'N');
    const std::string Key(120, 'K');
    // The layout simulator shows the asset's path: a file name as long as a
    // drive takes, without a blank to wrap at.
    QTemporaryDir Drive;
    ASSERT_TRUE(Drive.isValid());
    const QString File = QString(200, 'F') + ".mp4";
    const QString Clips = QString::fromStdString(SimNetwork::SharedClipsFolder());
    for (const QString& Clip : QDir(Clips).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(Clips + "/" + Clip, Drive.filePath(Clip)));
    ASSERT_TRUE(QFile::copy(Clips + "/clip60.mp4", Drive.filePath(File)));
    const std::string Path = "/mnt/Assets/" + File.toStdString();
    SimNetwork::UnitDef Def;
    Def.DriveSource = Drive.path().toStdString();
    Def.DurationsMS.emplace(Path, Clip60MS);
    Def.Presets = {PresetDef(1, Name, {{"", 1}, {Key, 1}}).WithCanvases({CanvasDef{{Path}}}),
                   PresetDef(2, "Short", {{"", 2}})};
    StartUnit(Def);
    Activate();
    // The same layout with short texts first: the window makes room for it.
    auto ShowSelected = [&](int PK) {
        Unit->SelectPreset(PK);
        Pump();
        // A change of size climbs the widget tree one event round at a time.
        CaptureStdout([] {
            for (int Round = 0; Round < 20; ++Round)
                QCoreApplication::processEvents();
        });
    };
    ShowSelected(2);
    const QSize Size = Window->size();
    const int MinimumWidth = Window->minimumSizeHint().width();
    ShowSelected(1);
    EXPECT_EQ(Window->size(), Size);
    EXPECT_EQ(Window->minimumSizeHint().width(), MinimumWidth);
    ASSERT_EQ(View->Sim->CurrentPreset->PK, 1);
    EXPECT_EQ(Shown(View->Sim->Panes.front()->toolTip()).toStdString(), Path);

    auto* Video = Child<QLabel>("VideoPresetLabel");
    const QString Text = Shown(Video->text());
    EXPECT_TRUE(Text.startsWith("Preset: NNN")) << Text.toStdString();
    EXPECT_TRUE(Text.endsWith(QChar(0x2026))) << Text.toStdString();
    EXPECT_EQ(Shown(Video->toolTip()), QString::fromStdString(Name));
    EXPECT_LE(Video->fontMetrics().horizontalAdvance(Text), Video->width());

    QTabBar* Tabs = View->PresetsTabBar;
    ASSERT_EQ(Tabs->count(), 2);
    EXPECT_LT(Tabs->tabText(1).size(), int(Key.size()));
    EXPECT_EQ(Shown(Tabs->tabToolTip(1)), QString::fromStdString(Key));
    EXPECT_EQ(TabTitle(Tabs, 1), QString::fromStdString(Key));
    EXPECT_TRUE(Tabs->tabToolTip(0).isEmpty()); // "Main" is shown whole
    View->SwitchToPresetTab(QString::fromStdString(Key));
    CaptureStdout([&] { View->AcceptPresetStates(); });
    EXPECT_EQ(RowPKs(), std::vector<int>({1}));

    // The now-playing table elides the name in its column; the tool tip holds it whole.
    Unit->Take(1);
    Pump();
    const QTableWidgetItem* Playing = View->PBFrame->Table->item(0, 2);
    ASSERT_NE(Playing, nullptr);
    EXPECT_EQ(Shown(Playing->toolTip()), QString::fromStdString(Name));
}

TEST_F(PresetTable, PanelsAreClearedWhenTheSelectedPresetIsGone) {
    Start({PresetDef(1, "A", {{"", 1}}).WithTrim(0, 5000), PresetDef(2, "B", {{"", 2}})});
    Unit->Take(1);
    Unit->SelectPreset(1);
    Advance(1000);
    PlayHeadWidget* Head = View->PlayHead;
    ASSERT_TRUE(Head->IsPlaying);
    ASSERT_EQ(Head->TRT, Clip60MS);
    ASSERT_GT(Child<QProgressBar>("LChannelVol")->value(), 0);

    Unit->DeletePreset(1);
    Advance(1000);
    for (const char* Label : {"GotosPresetLabel", "CDPresetLabel", "VideoPresetLabel"})
        EXPECT_EQ(Child<QLabel>(Label)->text(), "No preset selected") << Label;
    EXPECT_FALSE(Head->IsPlaying);
    EXPECT_NE(Head->TRT, Clip60MS); // idle again, as before any selection
    EXPECT_EQ(Child<QProgressBar>("LChannelVol")->value(), 0);
    EXPECT_EQ(Child<QProgressBar>("RChannelVol")->value(), 0);
    EXPECT_EQ(Child<QLabel>("TRTLabel")->text(), "00:00:00");

    // A later selection fills them again.
    Unit->SelectPreset(2);
    Pump();
    EXPECT_EQ(Child<QLabel>("GotosPresetLabel")->text(), "<b>Preset:</b> B");
    EXPECT_EQ(Head->TRT, Clip60MS);
}

// The operator picks rows while the unit reports what it does (every
// selection and every take does): the rebuilds in between change nothing of
// what the operator is doing, and a Shift-click then Delete takes the range.
TEST_F(PresetTable, ARebuildKeepsTheOperatorsRowsAcrossAShiftClickThenDelete) {
    StartTall();
    Table()->scrollToItem(Row(30), QAbstractItemView::PositionAtTop);
    QScrollBar* Bar = Table()->verticalScrollBar();
    const int Scroll = Bar->value();
    ASSERT_GT(Scroll, 0);
    auto ClickRow = [&](int PK, Qt::KeyboardModifiers Keys) {
        const QPoint At(40, Table()->visualItemRect(Row(PK)).center().y());
        ASSERT_TRUE(Table()->viewport()->rect().contains(At)) << PK;
        CaptureStdout([&] { QTest::mouseClick(Table()->viewport(), Qt::LeftButton, Keys, At); });
    };
    auto Selected = [&] {
        std::vector<int> PKs;
        for (const QTreeWidgetItem* Item : Table()->selectedItems())
            PKs.push_back(Item->text(1).toInt());
        std::sort(PKs.begin(), PKs.end());
        return PKs;
    };
    auto ExpectKept = [&](int Current, const std::vector<int>& Rows) {
        EXPECT_EQ(Table()->currentItem() ? Table()->currentItem()->text(1).toInt() : 0, Current);
        EXPECT_EQ(Selected(), Rows);
        EXPECT_EQ(Bar->value(), Scroll);
    };

    ClickRow(32, Qt::NoModifier);
    ASSERT_TRUE(State(32).IsSelected);
    Pump(); // the unit reports the selection
    ExpectKept(32, {32});
    Unit->Take(2); // and a take elsewhere, with a change of its row
    Pump();
    ExpectKept(32, {32});

    ClickRow(35, Qt::ShiftModifier);
    EXPECT_TRUE(State(32).IsSelected); // the unit keeps the first of them
    Unit->End(2);
    Pump();
    ExpectKept(35, {32, 33, 34, 35});

    TamselSim::ResetCallCounts();
    QTest::mouseClick(Child<QPushButton>("DeletePresetsButton"), Qt::LeftButton);
    EXPECT_EQ(TamselSim::CallCount("DeletePreset"), 4);
    for (int PK = 31; PK <= 36; ++PK)
        EXPECT_EQ(HasPreset(PK), PK < 32 || PK > 35) << PK;
}

// The keyboard moves the current row past the rows on screen: the table
// follows it, and the rebuild that the unit's new selection brings keeps the
// table where it is. A preset the unit selects on its own is still shown
// selected, and the table does not scroll to it.
TEST_F(PresetTable, KeysBringTheCurrentRowIntoViewAndARebuildKeepsIt) {
    StartTall();
    QScrollBar* Bar = Table()->verticalScrollBar();
    auto OnScreen = [&](int PK) {
        return Table()->viewport()->rect().contains(Table()->visualItemRect(Row(PK)).center());
    };
    CaptureStdout([&] {
        QTest::mouseClick(Table()->viewport(), Qt::LeftButton, {},
                          QPoint(40, Table()->visualItemRect(Row(2)).center().y()));
    });
    Pump();
    struct Case {
        Qt::Key Key;
        int Presses;
        int Current;
    };
    for (const Case& C : {Case{Qt::Key_Down, 10, 12}, Case{Qt::Key_End, 1, 60}, Case{Qt::Key_Home, 1, 1}}) {
        SCOPED_TRACE(C.Key);
        for (int I = 0; I < C.Presses; ++I) {
            CaptureStdout([&] { QTest::keyClick(Table(), C.Key); });
            Pump();
        }
        ASSERT_EQ(Table()->currentItem(), Row(C.Current));
        ASSERT_TRUE(State(C.Current).IsSelected);
        EXPECT_TRUE(OnScreen(C.Current));
        const int Scroll = Bar->value();
        Unit->Take(C.Current);
        Pump();
        EXPECT_EQ(Table()->currentItem(), Row(C.Current));
        EXPECT_EQ(Bar->value(), Scroll);
    }
    const int Scroll = Bar->value();
    Unit->SelectPreset(40);
    Pump();
    EXPECT_EQ(Table()->currentItem(), Row(40));
    EXPECT_EQ(Table()->selectedItems(), QList<QTreeWidgetItem*>({Row(40)}));
    EXPECT_FALSE(OnScreen(40));
    EXPECT_EQ(Bar->value(), Scroll);
}

// The menu's choice acts on the rows the menu was opened for: while it is
// open, update passes go on, and another client's selection on the unit
// moves the table's selection to another row.
TEST_F(PresetTable, ContextMenuActsOnTheRowsItWasOpenedFor) {
    for (const std::string Choice : {"Edit", "Clone", "Delete"}) {
        SCOPED_TRACE(Choice);
        Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"", 2}})});
        SelectRows({1});
        Pump();
        WithContextMenu(
            [&] {
                CaptureStdout([&] { View->OnPresetRightClick(View->PresetsView->visualItemRect(Row(1)).center()); });
            },
            [&](QMenu& Menu) {
                Unit->SelectPreset(2);
                Pump();
                ASSERT_EQ(View->GetSelectedPresetItems(), QList<QTreeWidgetItem*>{Row(2)});
                for (QAction* Action : Menu.actions())
                    if (Action->text().toStdString() == Choice)
                        Menu.setActiveAction(Action);
                CaptureStdout([&] { QTest::keyClick(&Menu, Qt::Key_Return); });
            });
        Pump();
        std::vector<std::string> Names;
        for (const Tamsel::Preset& P : AllPresets())
            Names.push_back(P.Name);
        std::sort(Names.begin(), Names.end());
        if (Choice == "Edit") {
            EXPECT_TRUE(View->Builder->isVisible());
            EXPECT_EQ(View->Builder->ui.PresetNameBox->text(), "A");
        } else if (Choice == "Clone") {
            EXPECT_EQ(Names, (std::vector<std::string>{"A", "A - copy", "B"}));
        } else {
            EXPECT_EQ(Names, std::vector<std::string>{"B"});
        }
    }
}

// A click on a tab, the arrow keys and (with the keyboard focus) the wheel of
// the tab bar switch the bar and the table together, once the unit's presets
// and their states are fetched; a failed fetch leaves both on the tab the
// table lists, and asking again switches both.
TEST_F(PresetTable, TheTabBarsClickKeysAndWheelSwitchBarAndTableTogether) {
    const struct {
        const char* Name;
        std::function<void(QTabBar*)> ToSide; // from "Main" to "Side"
    } Ways[] = {
        {"click", [](QTabBar* Tabs) { QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(1).center()); }},
        {"Right key", [](QTabBar* Tabs) { QTest::keyClick(Tabs, Qt::Key_Right); }},
        {"wheel",
         [](QTabBar* Tabs) {
             const QPoint At = Tabs->tabRect(0).center();
             QWheelEvent Notch(At, Tabs->mapToGlobal(At), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
             QApplication::sendEvent(Tabs, &Notch);
         }},
    };
    for (const auto& Way : Ways) {
        for (const char* Failing : {"GetPresets", "GetPresetStates"}) {
            SCOPED_TRACE(std::string(Way.Name) + ", " + Failing + " failing");
            Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"", 2}, {"Side", 1}})});
            Activate();
            QTabBar* Tabs = View->PresetsTabBar;
            ASSERT_EQ(TabTexts(), QStringList({"Main", "Side"}));
            // The keyboard reaches the bar.
            for (int Presses = 0; !Tabs->hasFocus() && Presses < 100; ++Presses)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Window.get(), Qt::Key_Tab);
            EXPECT_TRUE(Tabs->hasFocus());

            TamselSim::FailNextCalls(Failing, 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
            Way.ToSide(Tabs);
            // The switch is queued.
            CaptureStderr([] { CaptureStdout([] { QCoreApplication::processEvents(); }); });
            EXPECT_EQ(Tabs->currentIndex(), 0);
            EXPECT_EQ(RowPKs(), std::vector<int>({1, 2}));
            TamselSim::FailNextCalls(Failing, 0, Tamsel::TAMSEL_STATUS_OK); // were it not asked

            Way.ToSide(Tabs);
            CaptureStdout([] { QCoreApplication::processEvents(); });
            EXPECT_EQ(Tabs->currentIndex(), 1);
            EXPECT_EQ(RowPKs(), std::vector<int>({2}));
        }
    }
}

// A rebuild that comes between a click on a tab and the fetch the click asks
// for lists the clicked tab already: when that fetch fails, the bar stays on
// the tab the table lists.
TEST_F(PresetTable, ATabFetchFailingAfterARebuildLeavesTheBarOnTheTabTheTableLists) {
    Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"", 2}, {"Side", 1}})});
    QTabBar* Tabs = View->PresetsTabBar;
    QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(1).center());
    // The rebuild's fetch goes through; the click's fetch, served by the
    // events the rebuild processes, fails.
    TamselSim::ResetCallCounts();
    TamselSim::FailCallsAfter("GetPresets", 1, 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
    CaptureStderr([&] { CaptureStdout([&] { ASSERT_TRUE(View->AcceptPresetStates()); }); });
    EXPECT_EQ(TamselSim::CallCount("GetPresets"), 2);
    EXPECT_EQ(RowPKs(), std::vector<int>({2}));
    EXPECT_EQ(Tabs->currentIndex(), 1);
}

// A rebuild whose preset states cannot be fetched changes nothing on screen
// (every preset would look stopped and unselected) and is done again at the
// unit's next report.
TEST_F(PresetTable, ARebuildWhoseStatesCannotBeFetchedChangesNothing) {
    Start({PresetDef(1, "A", {{"", 1}}), PresetDef(2, "B", {{"", 2}})});
    Unit->Take(1);
    Unit->SelectPreset(1);
    Advance(100);
    ASSERT_TRUE(Row(1)->isSelected());
    Tamsel::Preset B = Stored(2);
    B.Name = "Bee";
    ASSERT_EQ(Unit->UpdatePreset(B), Tamsel::TAMSEL_STATUS_OK);
    TamselSim::FlushEvents();
    TamselSim::FailNextCalls("GetPresetStates", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
    CaptureStderr([&] { Pump(); });
    EXPECT_TRUE(Row(1)->isSelected());
    EXPECT_FALSE(Row(1)->icon(0).isNull());
    EXPECT_EQ(Child<QLabel>("GotosPresetLabel")->text(), "<b>Preset:</b> A");
    ASSERT_NE(Child<QTableWidget>("PlaybackFrame")->item(0, 1), nullptr);
    EXPECT_EQ(Child<QTableWidget>("PlaybackFrame")->item(0, 1)->text(), "1");

    TamselSim::FireStateEvent(UnitGUID, Tamsel::TAMSEL_STATE_TIMECODE);
    Pump();
    EXPECT_EQ(Row(2)->text(2), "Bee");
}

// Likewise a time-code pass whose states cannot be fetched: the now-playing
// table keeps its rows rather than showing every preset gone.
TEST_F(PresetTable, ATimeCodePassWhoseStatesCannotBeFetchedChangesNothing) {
    Start({PresetDef(1, "A", {{"", 1}})});
    Unit->Take(1);
    Unit->SelectPreset(1);
    Advance(100);
    ASSERT_NE(Child<QTableWidget>("PlaybackFrame")->item(0, 1), nullptr);
    TamselSim::FlushEvents();
    TamselSim::FailNextCalls("GetPresetStates", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
    TamselSim::FireStateEvent(UnitGUID, Tamsel::TAMSEL_STATE_TIMECODE);
    const std::string Err = CaptureStderr([&] { Pump(); });
    EXPECT_EQ(Err.find("No PState"), std::string::npos) << Err;
    ASSERT_NE(Child<QTableWidget>("PlaybackFrame")->item(0, 1), nullptr);
    EXPECT_EQ(Child<QTableWidget>("PlaybackFrame")->item(0, 1)->text(), "1");
}
