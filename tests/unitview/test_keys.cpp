// Escape and Enter while a drop-down list, a menu or a cell editor is open:
// the key is theirs, and neither the unit view's transport keys nor the
// preset builder's save and close see it.

#include "unitfixture.h"

#include "presetbuilder.h"
#include "simulator.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace UnitViewTest;

namespace {

class Keys : public UnitView {
protected:
    // Two canvases, so that each list has an item to move to.
    static PresetDef TwoCanvases(int PK, const char* Name) {
        return PresetDef(PK, Name).WithCanvases({CanvasDef{{Clip60}}, CanvasDef{{Clip90}}});
    }
    static QComboBox* SizingList(Simulator::SimulatorWidget* Sim, int Pane) {
        EXPECT_LT(Pane, Sim->Panes.size());
        return Pane < Sim->Panes.size() ? Sim->Panes[Pane]->findChild<QComboBox*>("SizingBox") : nullptr;
    }
    // Opens the list's drop-down and presses the keys in it; the keys go
    // where the operator's go, to the drop-down's own list.
    static void PressInOpenList(QComboBox* List, const std::vector<std::pair<int, Qt::KeyboardModifiers>>& Keys) {
        ASSERT_NE(List, nullptr);
        List->showPopup();
        QAbstractItemView* Shown = List->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Shown->window()));
        ASSERT_EQ(QApplication::activePopupWidget(), Shown->window());
        for (const auto& [Key, Modifiers] : Keys)
            CaptureStdout([&] { QTest::keyClick(Shown, Qt::Key(Key), Modifiers); });
    }
    // Plays preset 1, selected and shown, in the active main window.
    void PlayShown() {
        Unit->Take(1);
        Unit->SelectPreset(1);
        Pump();
        Activate();
        TamselSim::ResetCallCounts();
    }
    int TransportCalls() {
        return TamselSim::CallCount("End") + TamselSim::CallCount("Pause") + TamselSim::CallCount("Take");
    }

    PresetBuilder* B() { return View->Builder.get(); }
    void EditInBuilder(int PK) {
        SelectRows({PK});
        CaptureStdout([&] { QTest::mouseClick(Child<QPushButton>("EditPresetButton"), Qt::LeftButton); });
        ASSERT_TRUE(B()->isVisible());
        QApplication::setActiveWindow(B());
        ASSERT_TRUE(QTest::qWaitForWindowActive(B()));
    }
};

// The pixels of Widget that its keyboard focus changes into a colour plain to
// see on the window's background (at least 4.5:1, as for text).
int FocusMarkPixels(QWidget* Widget) {
    Widget->clearFocus();
    const QImage Without = Widget->grab().toImage();
    Widget->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(Widget->hasFocus()) << Widget->objectName().toStdString();
    const QImage With = Widget->grab().toImage();
    const QColor Background = Widget->window()->palette().color(QPalette::Window);
    int Count = 0;
    for (int Y = 0; Y < With.height() && Y < Without.height(); ++Y)
        for (int X = 0; X < With.width() && X < Without.width(); ++X)
            if (With.pixel(X, Y) != Without.pixel(X, Y) && Contrast(With.pixelColor(X, Y), Background) >= 4.5)
                ++Count;
    return Count;
}

QStringList Items(const QComboBox* List) {
    QStringList Texts;
    for (int I = 0; I < List->count(); ++I)
        Texts << List->itemText(I);
    return Texts;
}

const std::pair<int, Qt::KeyboardModifiers> Escape{Qt::Key_Escape, Qt::NoModifier};
const std::pair<int, Qt::KeyboardModifiers> KeypadEnter{Qt::Key_Enter, Qt::KeypadModifier};
const std::pair<int, Qt::KeyboardModifiers> Return{Qt::Key_Return, Qt::NoModifier};
const std::pair<int, Qt::KeyboardModifiers> Down{Qt::Key_Down, Qt::NoModifier};

} // namespace

TEST_F(Keys, AnOpenListOfTheUnitViewTakesEscapeAndEnter) {
    Start({TwoCanvases(1, "A")});
    PlayShown();
    for (const char* Name : {"ActivePlayerSel", "SizingBox"}) {
        SCOPED_TRACE(Name);
        QComboBox* List = std::string(Name) == "SizingBox" ? SizingList(View->Sim, 0) : Child<QComboBox>(Name);
        PressInOpenList(List, {Escape});
        EXPECT_FALSE(List->view()->isVisible());
        PressInOpenList(List, {KeypadEnter});
        EXPECT_FALSE(List->view()->isVisible());
        EXPECT_EQ(TransportCalls(), 0);
        EXPECT_TRUE(State(1).IsPlaying);
        EXPECT_FALSE(State(1).IsPaused);
        Pump();
    }
    // With no list open the keys are the transport's again.
    QTest::keyClick(View, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(State(1).IsPaused);
    QTest::keyClick(View, Qt::Key_Escape);
    EXPECT_FALSE(State(1).IsPlaying);
}

TEST_F(Keys, AnOpenMenuTakesEscape) {
    Start({PresetDef(1, "A").WithGotos({{1, 20000, "Half"}})});
    PlayShown();

    WithContextMenu(
        [&] { CaptureStdout([&] { View->OnPresetRightClick(View->PresetsView->visualItemRect(Row(1)).center()); }); },
        [&](QMenu& Menu) {
            QTest::keyClick(&Menu, Qt::Key_Escape);
            EXPECT_FALSE(Menu.isVisible());
        });
    EXPECT_EQ(TransportCalls(), 0);
    EXPECT_TRUE(State(1).IsPlaying);
    // With the menu gone the key is the transport's again.
    Activate();
    QTest::keyClick(View, Qt::Key_Escape);
    EXPECT_FALSE(State(1).IsPlaying);
}

TEST_F(Keys, AMarkNameEditorTakesEscapeAndEitherEnter) {
    Start({PresetDef(1, "A").WithGotos({{1, 20000, "Half"}})});
    PlayShown();

    // The editor has the keyboard focus, as after a double click: Escape
    // drops the typed name, either Enter key renames the mark.
    View->GCTabs->setCurrentWidget(View->GotosView->parentWidget());
    const struct {
        std::pair<int, Qt::KeyboardModifiers> Key;
        const char* Typed;
        const char* Stays;
    } Cases[] = {{Escape, "Dropped", "Half"}, {KeypadEnter, "Keypad", "Keypad"}, {Return, "Main", "Main"}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Typed);
        View->GotosView->editItem(View->GotosView->topLevelItem(0), 2);
        auto* Editor = qobject_cast<QLineEdit*>(View->GotosView->itemWidget(View->GotosView->topLevelItem(0), 2));
        ASSERT_NE(Editor, nullptr);
        Editor->setFocus();
        Editor->selectAll();
        QTest::keyClicks(Editor, Case.Typed);
        CaptureStdout([&] { QTest::keyClick(Editor, Qt::Key(Case.Key.first), Case.Key.second); });
        QCoreApplication::processEvents();
        Pump();
        EXPECT_EQ(Stored(1).Gotos.begin()->second.Name, Case.Stays);
    }
    EXPECT_EQ(TransportCalls(), 0);
    EXPECT_TRUE(State(1).IsPlaying);
    EXPECT_FALSE(State(1).IsPaused);
}

TEST_F(Keys, AnOpenListOfTheBuilderTakesEscapeAndReturn) {
    Start({TwoCanvases(1, "Walk-in"), PresetDef(2, "Finale", {{"", 2}, {"Side", 1}})});
    Pump();
    EditInBuilder(1);
    const QString Tab = B()->ui.TabBox->currentText();
    B()->ui.PresetNameBox->setText("Half made");
    TamselSim::ResetCallCounts();
    for (const char* Name : {"TabBox", "LinkSelect", "SizingBox"}) {
        SCOPED_TRACE(Name);
        QComboBox* List =
            std::string(Name) == "SizingBox" ? SizingList(B()->LayoutSimulator, 0) : B()->findChild<QComboBox*>(Name);
        ASSERT_NE(List, nullptr);
        const int Before = List->currentIndex();
        PressInOpenList(List, {Escape});
        EXPECT_FALSE(List->view()->isVisible());
        EXPECT_TRUE(B()->isVisible());
        EXPECT_EQ(B()->ui.PresetNameBox->text(), "Half made");

        // Down then Return picks the next item, and only that.
        PressInOpenList(List, {Down, Return});
        EXPECT_FALSE(List->view()->isVisible());
        EXPECT_EQ(List->currentIndex(), Before + 1);
        EXPECT_TRUE(B()->isVisible());
        EXPECT_EQ(B()->ui.PresetNameBox->text(), "Half made");
        EXPECT_EQ(TamselSim::CallCount("UpdatePreset") + TamselSim::CallCount("CreatePreset"), 0);
    }
    EXPECT_NE(B()->ui.TabBox->currentText(), Tab);
    EXPECT_EQ(Stored(1).Name, "Walk-in");
}

TEST_F(Keys, TheKeyboardFocusIsPlainToSeeInTheBuilderUnderTheDarkStyle) {
    DarkStyleSheet Dark;
    Start({TwoCanvases(1, "Walk-in")});
    EditInBuilder(1);
    for (const char* Name : {"PresetNameBox", "LoopForeverCheck", "FadeSpin", "TabBox", "CreateButton"}) {
        auto* Widget = B()->findChild<QWidget*>(Name);
        ASSERT_NE(Widget, nullptr) << Name;
        Widget->setEnabled(true);
        // At least half a frame around the widget.
        EXPECT_GE(FocusMarkPixels(Widget), Widget->width() + Widget->height()) << Name;
    }
}

// The unit reports while a list is open (a looping preset does every few
// seconds): a list whose items stay is left alone, one whose items change
// keeps its highlighted entry while that is still listed, and Return picks it.
TEST_F(Keys, AnOpenListKeepsItsHighlightedEntryWhileTheUnitReports) {
    for (const char* Name : {"ActivePlayerSel", "LinkSelect", "TabBox"}) {
        SCOPED_TRACE(Name);
        Start({TwoCanvases(1, "Walk-in"), PresetDef(2, "Finale", {{"", 2}, {"Side", 1}})});
        PlayShown();
        EditInBuilder(1);
        QComboBox* List = View->findChild<QComboBox*>(Name);
        if (!List)
            List = B()->findChild<QComboBox*>(Name);
        ASSERT_NE(List, nullptr);
        PressInOpenList(List, {Down});
        QAbstractItemView* Shown = List->view();
        const QString Highlighted = Shown->currentIndex().data().toString();
        ASSERT_FALSE(Highlighted.isEmpty());
        ASSERT_NE(Highlighted, List->currentText());

        // A state change: every list stays as it was.
        Unit->Pause(1);
        Pump();
        EXPECT_TRUE(Shown->isVisible());
        EXPECT_EQ(Shown->currentIndex().data().toString(), Highlighted);

        // A third canvas of the shown preset, and a new preset listed first in
        // "Main" and in a new tab "Act": every list changes, and the
        // highlighted entry moves down in the link and tab lists.
        Tamsel::Preset Three = Stored(1);
        Three.Canvases.push_back(Three.Canvases.back());
        Three.Canvases.back().Index = 2;
        ASSERT_EQ(Unit->UpdatePreset(Three), Tamsel::TAMSEL_STATUS_OK);
        Tamsel::Preset Opener = Stored(2);
        Opener.PK = 4;
        Opener.Name = "Opener";
        Opener.TabDisplayOrder.clear();
        for (const auto& [Key, Index] : {std::pair{"", 0}, std::pair{"Act", 1}}) {
            Tamsel::TabOrdering& Entry = Opener.TabDisplayOrder[Key];
            Entry.TabID = Key;
            Entry.Index = Index;
        }
        ASSERT_EQ(Unit->CreatePreset(Opener), Tamsel::TAMSEL_STATUS_OK);
        const QStringList Before = Items(List);
        Pump();
        ASSERT_NE(Items(List), Before);
        EXPECT_TRUE(Shown->isVisible());
        EXPECT_EQ(Shown->currentIndex().data().toString(), Highlighted);

        CaptureStdout([&] { QTest::keyClick(Shown, Qt::Key_Return); });
        EXPECT_FALSE(Shown->isVisible());
        EXPECT_EQ(List->currentText(), Highlighted);
        EXPECT_TRUE(B()->isVisible());
    }
}
