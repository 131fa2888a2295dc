// A unit's tab while another unit answers at the unit's address: it neither
// shows nor commands that other unit, says so on its status line, and works
// again once its own unit is back.

#include "unitfixture.h"

#include "mainwindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace UnitViewTest;
using namespace SimNetwork::Replaced;

namespace {

const QString Red = "<b><font color=\"#cd0000\">";
const QString Closing = "</font></b>";

class ReplacedUnit : public UnitView {
protected:
    void SetUp() override {
        std::string Error;
        ASSERT_TRUE(LoadXrayAtSharedIP(Error)) << Error;
        StartAt(SharedIP);
        ASSERT_EQ(Row(1)->text(2), "Xray show");
        ASSERT_NE(Line().indexOf("Video Mode: "), -1) << Line().toStdString();
    }

    // The unit at the shared address is now the other one; the view's
    // connection check and status line run once, then an update pass.
    void Swap(const char* Leaving, const char* Coming) {
        TamselSim::SetOnline(Leaving, false);
        TamselSim::SetOnline(Coming, true);
        View->CheckConnection();
        View->UpdateStatus();
        Pump();
    }
    QString Line() { return Child<QLabel>("StatusLabel")->text(); }
    // The operator selects preset 1's row and presses Take.
    void SelectAndTake() {
        SelectRows({1});
        QTest::mouseClick(Child<QPushButton>("TakeButton"), Qt::LeftButton);
    }
    // Preset 1 as the unit at its own address reports it.
    static Tamsel::PresetState StateAt(const char* OwnIP) {
        Tamsel::Session Own(OwnIP, 1);
        std::vector<Tamsel::PresetState> States;
        EXPECT_EQ(Own.GetPresetStates(States), Tamsel::TAMSEL_STATUS_OK) << OwnIP;
        return States.empty() ? Tamsel::PresetState{} : States.front();
    }
};

} // namespace

TEST_F(ReplacedUnit, TheTabNeverShowsNorCommandsTheOtherUnitAndWorksAgainWhenItsUnitIsBack) {
    const QString Modes = Line();
    TamselSim::ResetCallCounts();
    Swap(XrayGUID, YankeeGUID);
    EXPECT_EQ(Line(), Red + "Disconnected from server: another unit, GUID yankee-unit, is at 127.0.0.5" + Closing);
    // Yankee's events reach the view's callbacks; nothing is fetched for them.
    TamselSim::FireStateEvent(YankeeGUID, Tamsel::TAMSEL_STATE_PRESETS);
    Pump();
    EXPECT_EQ(Row(1)->text(2), "Xray show");
    SelectAndTake();
    for (const char* Command : {"GetPresets", "GetPresetStates", "GetAssets", "SelectPreset", "Take", "UpdatePreset"})
        EXPECT_EQ(TamselSim::CallCount(Command), 0) << Command;
    const Tamsel::PresetState OnYankee = StateAt(YankeeIP);
    EXPECT_FALSE(OnYankee.IsPlaying);
    EXPECT_FALSE(OnYankee.IsSelected);
    // Later checks find Yankee there still, and keep the tab off it.
    View->CheckConnection();
    View->UpdateStatus();
    EXPECT_EQ(TamselSim::CallCount("GetPresets"), 0);
    EXPECT_NE(Line().indexOf("yankee-unit"), -1) << Line().toStdString();

    Swap(YankeeGUID, XrayGUID);
    EXPECT_EQ(Line(), Modes);
    EXPECT_EQ(Row(1)->text(2), "Xray show");
    SelectAndTake();
    const Tamsel::PresetState OnXray = StateAt(XrayIP);
    EXPECT_TRUE(OnXray.IsPlaying);
    EXPECT_TRUE(OnXray.IsSelected);
}

// Nothing answers at the address after the other unit: the tab says it is
// disconnected, no longer that another unit is there.
TEST_F(ReplacedUnit, TheOtherUnitGoneTheTabIsDisconnected) {
    Swap(XrayGUID, YankeeGUID);
    ASSERT_NE(Line().indexOf("yankee-unit"), -1) << Line().toStdString();
    TamselSim::SetOnline(YankeeGUID, false);
    View->CheckConnection();
    View->UpdateStatus();
    EXPECT_EQ(Line(), Red + "Disconnected from server" + Closing);
}

// A unit that cannot tell its GUID once reconnected is not taken for the
// tab's own: the tab commands nothing until a later check knows the unit.
TEST_F(ReplacedUnit, AUnitThatCannotTellItsGUIDIsNotCommanded) {
    TamselSim::SetOnline(XrayGUID, false);
    TamselSim::SetOnline(XrayGUID, true);
    TamselSim::FailNextCalls("GetUnitID", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
    View->CheckConnection();
    View->UpdateStatus();
    EXPECT_EQ(Line(), Red + "Disconnected from server: the unit at 127.0.0.5 could not be identified" + Closing);
    TamselSim::ResetCallCounts();
    SelectAndTake();
    EXPECT_EQ(TamselSim::CallCount("Take"), 0);

    View->CheckConnection();
    View->UpdateStatus();
    EXPECT_NE(Line().indexOf("Video Mode: "), -1) << Line().toStdString();
    SelectAndTake();
    EXPECT_TRUE(StateAt(XrayIP).IsPlaying);
}

// A tab closed while its session reaches the other unit takes its callbacks
// with it: the other unit's events reach no freed view (the sanitizer builds
// see one that does).
TEST_F(ReplacedUnit, ClosingTheTabMeanwhileLeavesNoCallbackBehind) {
    Swap(XrayGUID, YankeeGUID);
    auto* Tabs = Window->findChild<QTabWidget*>("TamselTabs");
    Window->OnTabCloseClick(Tabs->indexOf(View));
    View = nullptr;
    EXPECT_EQ(Tabs->count(), 0);
    for (const auto Type : {Tamsel::TAMSEL_STATE_PRESETS, Tamsel::TAMSEL_STATE_TIMECODE})
        TamselSim::FireStateEvent(YankeeGUID, Type);
    TamselSim::FlushEvents();
}

// The connection check finds Yankee at the address while an update pass
// redraws the preset table (a redraw processes events): the rest of the pass
// fetches nothing from Yankee for Xray's tab.
TEST_F(ReplacedUnit, AnUpdatePassStopsAtTheOtherUnitFoundMidway) {
    View->SetViewUpdateFlag(Tamsel::TAMSEL_STATE_PRESETS);
    View->SetViewUpdateFlag(Tamsel::TAMSEL_STATE_ASSETS);
    View->SetViewUpdateFlag(Tamsel::TAMSEL_STATE_TIMECODE);
    bool Swapped = false;
    QTimer::singleShot(0, View, [&] {
        TamselSim::SetOnline(XrayGUID, false);
        TamselSim::SetOnline(YankeeGUID, true);
        View->CheckConnection();
        TamselSim::ResetCallCounts();
        Swapped = true;
    });
    View->ProcessViewUpdateFlags();
    ASSERT_TRUE(Swapped);
    for (const char* Command : {"GetPresets", "GetPresetStates", "GetAssets", "GetTimeCode"})
        EXPECT_EQ(TamselSim::CallCount(Command), 0) << Command;
}

// Another connection to the address (the system creator listing the units)
// finds Xray back, and changed, before the tab's own check does: the tab
// refetches everything at its next check all the same.
TEST_F(ReplacedUnit, TheTabRefetchesWhenAnotherConnectionFoundItsUnitBackFirst) {
    Swap(XrayGUID, YankeeGUID);
    TamselSim::SetOnline(YankeeGUID, false);
    TamselSim::SetOnline(XrayGUID, true);
    {
        Tamsel::Session Own(XrayIP, 1);
        ASSERT_EQ(Own.DeletePreset(1), Tamsel::TAMSEL_STATUS_OK);
    }
    // Its report reaches no session of the tab's: that one is Yankee's still.
    TamselSim::FlushEvents();
    ASSERT_TRUE(Registry->CreateSessionByIP(SharedIP));
    View->CheckConnection();
    View->UpdateStatus();
    Pump();
    EXPECT_EQ(Row(1), nullptr);
    EXPECT_NE(Line().indexOf("Video Mode: "), -1) << Line().toStdString();
}
