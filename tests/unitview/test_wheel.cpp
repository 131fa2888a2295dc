// A wheel passing over the unit view and the preset builder: the boxes and
// sliders there write the live preset or the builder's work, and change under
// the wheel only while they have the keyboard focus, and so does the preset
// tab bar, whose wheel then switches the table with it.

#include "unitfixture.h"

#include "presetbuilder.h"
#include "simulator.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTabBar>
#include <QTest>

#include <functional>

using namespace UnitViewTest;

namespace {

class Wheel : public UnitView {
protected:
    // Preset 1 with two players and its volumes in mid range, shown by the
    // view and open in the builder; preset 2 lists a second tab.
    void StartShown() {
        Start({PresetDef(1, "Walk-in")
                   .WithCanvases({CanvasDef{{Clip60}}, CanvasDef{{Clip90}}})
                   .WithVolume({30000, 30000}),
               PresetDef(2, "Finale", {{"", 2}, {"Side", 1}})});
        Unit->SelectPreset(1);
        Pump();
        SelectRows({1});
        CaptureStdout([&] { QTest::mouseClick(Child<QPushButton>("EditPresetButton"), Qt::LeftButton); });
        ASSERT_TRUE(B()->isVisible());
        // The builder's fade seconds can be set only with a fade.
        B()->ui.FadeCheck->setChecked(true);
        Pump();
        TamselSim::ResetCallCounts();
    }
    PresetBuilder* B() { return View->Builder.get(); }
    QComboBox* ViewSizingBox() {
        EXPECT_FALSE(View->Sim->Panes.isEmpty());
        return View->Sim->Panes.isEmpty() ? nullptr : View->Sim->Panes.front()->findChild<QComboBox*>("SizingBox");
    }
    int UnitWrites() { return TamselSim::CallCount("UpdatePreset") + TamselSim::CallCount("SelectPreset"); }
};

} // namespace

TEST_F(Wheel, BoxesAndSlidersChangeUnderTheWheelOnlyWithTheFocus) {
    StartShown();
    const struct {
        const char* Name;
        std::function<QWidget*()> Control;
        bool WritesTheUnit; // a change writes the live preset at once
    } Cases[] = {
        {"ActivePlayerSel", [&] { return Child<QComboBox>("ActivePlayerSel"); }, false},
        {"BrightnessSel", [&] { return Child<QWidget>("BrightnessSel"); }, true},
        {"ContrastSel", [&] { return Child<QWidget>("ContrastSel"); }, true},
        {"SaturationSel", [&] { return Child<QWidget>("SaturationSel"); }, true},
        {"HueSel", [&] { return Child<QWidget>("HueSel"); }, true},
        {"LChannel", [&] { return Child<QWidget>("LChannel"); }, true},
        {"RChannel", [&] { return Child<QWidget>("RChannel"); }, true},
        {"SizingBox of the view's simulator", [&] { return ViewSizingBox(); }, true},
        {"LinkSelect", [&] { return B()->findChild<QWidget*>("LinkSelect"); }, false},
        {"TabBox", [&] { return B()->findChild<QWidget*>("TabBox"); }, false},
        {"LoopSpin", [&] { return B()->findChild<QWidget*>("LoopSpin"); }, false},
        {"FadeSpin", [&] { return B()->findChild<QWidget*>("FadeSpin"); }, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        QWidget* Control = C.Control();
        ASSERT_NE(Control, nullptr);
        ASSERT_TRUE(Control->isEnabled());
        QWidget* Window = Control->window();
        Window->show();
        QApplication::setActiveWindow(Window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
        Window->setFocus();

        // A passing wheel: the wheel does not give the control the focus, and
        // it goes on to the parents.
        EXPECT_NE(Control->focusPolicy(), Qt::WheelFocus);
        ASSERT_FALSE(Control->hasFocus());
        EXPECT_FALSE(Notch(Control, false));
        EXPECT_FALSE(Notch(Control, true));
        EXPECT_FALSE(WheelChanges(Control));
        EXPECT_EQ(UnitWrites(), 0);

        // Clicked or tabbed into, it is the operator's to turn.
        Control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(Control->hasFocus());
        EXPECT_TRUE(WheelChanges(Control));
        if (C.WritesTheUnit) {
            EXPECT_GE(TamselSim::CallCount("UpdatePreset"), 1);
        }
        Pump();
        TamselSim::ResetCallCounts();
    }
}

// Without the keyboard focus the tab bar's wheel switches nothing and goes
// on to the parents; with it, it switches bar and table together, as its
// keys and clicks do (PresetTable).
TEST_F(Wheel, TheTabBarsWheelSwitchesNothingWithoutTheFocus) {
    StartShown();
    Activate();
    QTabBar* Tabs = View->PresetsTabBar;
    ASSERT_EQ(TabTexts(), QStringList({"Main", "Side"}));
    ASSERT_EQ(Tabs->currentIndex(), 0);
    ASSERT_FALSE(Tabs->hasFocus());
    EXPECT_NE(Tabs->focusPolicy(), Qt::WheelFocus);
    for (const bool Up : {false, true}) {
        EXPECT_FALSE(Notch(Tabs, Up));
        CaptureStdout([] { QCoreApplication::processEvents(); });
        EXPECT_EQ(Tabs->currentIndex(), 0);
        EXPECT_EQ(RowPKs(), std::vector<int>({1, 2}));
    }
    EXPECT_EQ(UnitWrites(), 0);
}
