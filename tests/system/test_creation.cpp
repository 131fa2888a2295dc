// Creating a system: the hardware state sent and kept, clean-up, BMD outputs,
// mirrors and the new tab, with the unit refusing steps on demand.
#include "systemfixture.h"

#include "mainwindow.h"
#include "qt_test_helpers.h"
#include "sessionmanager.h"
#include "shell/loadingdialog.h"
#include "systemcreator.h"
#include "tamselview.h"

#include "TamselSim.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace SystemTest;
using namespace Tamsel;

namespace {

class Creation : public SystemWindows {
protected:
    void SetUp() override {
        SystemWindows::SetUp();
        ShowCreator();
    }
    // Seeds the registry's cache of BMD output modes, as the unit's view would.
    void CacheBMD(const std::string& GUID, SessionManager::BMDModeList Modes) {
        const std::lock_guard<std::mutex> Lock(Registry->BMDResolutionCacheMutex);
        Registry->BMDResolutionCache[GUID] = std::move(Modes);
    }
    std::pair<ResolutionMode, RefreshMode> BMDOutput(const std::string& IP, uint32_t Index) {
        Session Unit(IP, 1);
        std::pair<ResolutionMode, RefreshMode> Mode{};
        EXPECT_EQ(Unit.GetBMDResolution(Index, Mode.first, Mode.second), TAMSEL_STATUS_OK);
        return Mode;
    }
    static std::vector<std::string> Names(const std::vector<Preset>& Presets) {
        std::vector<std::string> List;
        for (const Preset& P : Presets)
            List.push_back(P.Name);
        return List;
    }
};

struct Outputs {
    std::array<ResolutionMode, 4> Resolutions;
    RefreshMode Rate;
    HDRMode HDR;
    EOTFMode EOTF;
    bool ConstLumin;
    KonaAudioConfig Audio;
};

void ExpectState(const KonaHardwareState& State, const Outputs& Expected, const char* What) {
    EXPECT_EQ(State.Resolutions, Expected.Resolutions) << What;
    EXPECT_EQ(State.RefreshRate, Expected.Rate) << What;
    EXPECT_EQ(State.HDRMode, Expected.HDR) << What;
    EXPECT_EQ(State.EOTFSetting, Expected.EOTF) << What;
    EXPECT_EQ(State.ConstLumin, Expected.ConstLumin) << What;
    EXPECT_EQ(State.AudioConfig, Expected.Audio) << What;
}

} // namespace

TEST_F(Creation, KonaUnitGetsTheChoicesAndItsTab) {
    struct Case {
        bool NDI;
        SinkType Sink;
    };
    for (const Case C : {Case{true, SinkType(6)}, Case{false, TAMSEL_SINK_KONA}}) {
        Pick("SDI1ResPicker", "2160p");
        Pick("SDI4ResPicker", C.NDI ? "DCI 2048p" : "1080p");
        Pick("RefreshPicker", "59.94");
        Pick("HDRPicker", "BT2020");
        Pick("EOTFPicker", "PQ");
        Child<QCheckBox>("ConstLuminCheck")->setChecked(false);
        Child<QCheckBox>("NDICheck")->setChecked(C.NDI);
        const std::string Log = Create();

        const Outputs Expected{
            {TAMSEL_RES_2160P, TAMSEL_RES_1080P, TAMSEL_RES_1080P, C.NDI ? TAMSEL_RES_DCI_2048 : TAMSEL_RES_1080P},
            TAMSEL_REFRESH_59_94,
            TAMSEL_HDR_BT2020,
            TAMSEL_EOTF_PQ,
            false,
            TAMSEL_KAC_SDI2};
        ExpectState(KonaOf("127.0.0.1"), Expected, "unit");
        ASSERT_TRUE(Creator->LastHWStateOf(KonaGUID));
        ExpectState(*Creator->LastHWStateOf(KonaGUID), Expected, "last state");
        ASSERT_EQ(Tabs(), 1);
        EXPECT_EQ(ViewAt(0)->GUID, KonaGUID);
        EXPECT_EQ(ViewAt(0)->Sink, C.Sink);
        EXPECT_FALSE(Creator->isVisible());
        EXPECT_TRUE(Creator->isEnabled());
        EXPECT_EQ(Log, "");
        EXPECT_EQ(TamselSim::CallCount("SetBMDResolution"), 0);
        for (QWidget* Top : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<LoadingDialog*>(Top));
        Creator->show();
    }
    EXPECT_EQ(TamselSim::CallCount("DeconfigureSync"), 2);
    EXPECT_EQ(TamselSim::CallCount("AddMirror"), 0);
}

// Each unit keeps the state of its own last creation.
TEST_F(Creation, EachUnitKeepsItsLastState) {
    Pick("RefreshPicker", "25");
    Create();
    ASSERT_TRUE(Creator->LastHWStateOf(KonaGUID));
    EXPECT_EQ(Creator->LastHWStateOf(KonaGUID)->RefreshRate, TAMSEL_REFRESH_25);

    Creator->show();
    Choose("PrimarySelect", "127.0.0.4");
    Pick("RefreshPicker", "50");
    Create();
    ASSERT_TRUE(Creator->LastHWStateOf(PentoGUID));
    EXPECT_EQ(Creator->LastHWStateOf(PentoGUID)->RefreshRate, TAMSEL_REFRESH_50);
    EXPECT_EQ(KonaOf("127.0.0.4").RefreshRate, TAMSEL_REFRESH_50);
    EXPECT_EQ(Creator->LastHWStateOf(KonaGUID)->RefreshRate, TAMSEL_REFRESH_25);
    EXPECT_FALSE(Creator->LastHWStateOf(NDIGUID));
    EXPECT_EQ(Tabs(), 2);
    // The pickers alone, on a zeroed base.
    Pick("RefreshPicker", "24");
    const KonaHardwareState Current = Creator->CompileHWState(nullptr);
    ExpectState(Current,
                {{TAMSEL_RES_1080P, TAMSEL_RES_1080P, TAMSEL_RES_1080P, TAMSEL_RES_1080P},
                 TAMSEL_REFRESH_24,
                 TAMSEL_HDR_DISABLED,
                 TAMSEL_EOTF_NORMAL,
                 true,
                 TAMSEL_KAC_DISABLED},
                "compiled");
    // With modes that share no rate the picker is empty: logged each time a
    // state is compiled, and the base's rate kept.
    Pick("SDI1ResPicker", "720p");
    Pick("SDI2ResPicker", "1080PsF");
    for (int Press = 0; Press < 2; ++Press) {
        KonaHardwareState Base{};
        Base.RefreshRate = TAMSEL_REFRESH_60;
        const std::string Log = CaptureStderr([&] { Creator->CompileHWState(&Base); });
        EXPECT_NE(Log.find(" CompileHWState:"), std::string::npos) << Log;
        EXPECT_NE(Log.find(": Bad refresh rate detected in refresh box\n"), std::string::npos) << Log;
        EXPECT_EQ(Base.RefreshRate, TAMSEL_REFRESH_60);
        EXPECT_EQ(Base.Resolutions[1], TAMSEL_RES_1080PSF);
    }
}

// A unit without a Kona card refuses the Kona mode, which it does not list,
// and gets the modes on the BMD outputs it has; where they end is no failure.
TEST_F(Creation, BMDUnitGetsItsOutputs) {
    CacheBMD(BMDGUID, {{TAMSEL_RES_2160P, TAMSEL_REFRESH_60}, {TAMSEL_RES_1080P, TAMSEL_REFRESH_50}});
    Choose("PrimarySelect", "127.0.0.2");
    Pick("SDI1ResPicker", "720p");
    Pick("SDI2ResPicker", "1080i");
    Pick("RefreshPicker", "59.94");
    const std::string Log = Create();

    ASSERT_TRUE(Creator->LastHWStateOf(BMDGUID));
    ExpectState(*Creator->LastHWStateOf(BMDGUID),
                {{TAMSEL_RES_720P, TAMSEL_RES_1080I, TAMSEL_RES_1080P, TAMSEL_RES_1080P},
                 TAMSEL_REFRESH_59_94,
                 TAMSEL_HDR_DISABLED,
                 TAMSEL_EOTF_NORMAL,
                 true,
                 TAMSEL_KAC_DISABLED},
                "last state");
    EXPECT_NE(Log.find(" OnCreateClicked:"), std::string::npos) << Log;
    EXPECT_NE(Log.find(": Unable to set Kona hardware mode for unit at 127.0.0.2\n"), std::string::npos) << Log;
    EXPECT_EQ(Log.find("BMD"), std::string::npos) << Log;
    EXPECT_EQ(TamselSim::CallCount("SetBMDResolution"), 3);
    EXPECT_EQ(BMDOutput("127.0.0.2", 0), std::make_pair(TAMSEL_RES_720P, TAMSEL_REFRESH_59_94));
    EXPECT_EQ(BMDOutput("127.0.0.2", 1), std::make_pair(TAMSEL_RES_1080I, TAMSEL_REFRESH_59_94));
    EXPECT_EQ(TamselSim::CallCount("DeconfigureSync"), 1);
    ASSERT_EQ(Tabs(), 1);
    EXPECT_EQ(ViewAt(0)->GUID, BMDGUID);
    EXPECT_FALSE(Creator->isVisible());
}

// Only the answer that the unit has no such output ends its BMD outputs
// quietly: an output it has that was not set (refused, or the unit not
// answering for a moment) ends the creation, shown in the window.
TEST_F(Creation, ABMDOutputNotSetEndsTheCreation) {
    struct Case {
        int Output; // the one whose setting fails
        StatusCode Set, Get;
    };
    for (const Case& C : {Case{0, TAMSEL_STATUS_NETWORKERROR, TAMSEL_STATUS_NETWORKERROR},
                          Case{0, TAMSEL_STATUS_FAILED, TAMSEL_STATUS_INTERNALERROR},
                          Case{1, TAMSEL_STATUS_FAILED, TAMSEL_STATUS_FAILED}}) {
        SCOPED_TRACE(C.Output);
        LoadNetwork();
        Creator->show();
        Refresh();
        Choose("PrimarySelect", "127.0.0.2");
        TamselSim::FailCallsAfter("SetBMDResolution", C.Output, 1, C.Set);
        TamselSim::FailNextCalls("GetBMDResolution", 1, C.Get);
        const std::string Log = Create();
        const std::string Failure = "Unable to set BMD resolution of output index " + std::to_string(C.Output) +
                                    " for unit at 127.0.0.2, later outputs were not set";
        EXPECT_NE(Log.find(": " + Failure + "\n"), std::string::npos) << Log;
        EXPECT_EQ(Child<QLabel>("FailureLabel")->text().toStdString(), Failure);
        EXPECT_TRUE(Child<QLabel>("FailureLabel")->isVisible());
        EXPECT_EQ(TamselSim::CallCount("SetBMDResolution"), C.Output + 1);
        EXPECT_EQ(TamselSim::CallCount("DeconfigureSync"), 0);
        EXPECT_FALSE(Creator->LastHWStateOf(BMDGUID));
        EXPECT_EQ(Tabs(), 0);
        EXPECT_TRUE(Creator->isVisible());
    }
}

TEST_F(Creation, DeleteAllWithOneAssetRefused) {
    const std::vector<Asset> Before = AssetsOf("127.0.0.1");
    ASSERT_EQ(Before.size(), 2u);
    Child<QCheckBox>("AssetDelCheck")->setChecked(true);
    Child<QCheckBox>("PresetDelCheck")->setChecked(true);
    TamselSim::FailNextCalls("DeleteAsset", 1, TAMSEL_STATUS_FAILED);
    const std::string Log = Create();

    const std::vector<Asset> After = AssetsOf("127.0.0.1");
    ASSERT_EQ(After.size(), 1u);
    EXPECT_EQ(After[0].FullPath, Before[0].FullPath);
    EXPECT_NE(Log.find("WARNING: "), std::string::npos) << Log;
    EXPECT_NE(Log.find(": Unable to delete asset " + Before[0].FullPath + " on unit at 127.0.0.1\n"), std::string::npos)
        << Log;
    EXPECT_TRUE(PresetsOf("127.0.0.1").empty());
    EXPECT_EQ(Tabs(), 1);
    // The creation went on, and the creator shows what was left.
    EXPECT_TRUE(Creator->isVisible());
    EXPECT_TRUE(Child<QLabel>("FailureLabel")->isVisible());
    EXPECT_EQ(Child<QLabel>("FailureLabel")->text(), "Unable to delete 1 of 2 assets on unit at 127.0.0.1");
}

TEST_F(Creation, RefusedPresetDeletionIsLogged) {
    Child<QCheckBox>("PresetDelCheck")->setChecked(true);
    TamselSim::FailNextCalls("DeletePreset", 1, TAMSEL_STATUS_NETWORKERROR);
    const std::string Log = Create();
    EXPECT_EQ(Names(PresetsOf("127.0.0.1")), std::vector<std::string>{"Opening"});
    EXPECT_NE(Log.find(": Unable to delete preset 1 on unit at 127.0.0.1\n"), std::string::npos) << Log;
    EXPECT_EQ(AssetsOf("127.0.0.1").size(), 2u);
    EXPECT_EQ(Tabs(), 1);
    EXPECT_TRUE(Creator->isVisible());
    EXPECT_EQ(Child<QLabel>("FailureLabel")->text(), "Unable to delete 1 of 2 presets on unit at 127.0.0.1");
}

// Steps that end a creation: what they did stays done, the creator stays up
// with its choices, and nothing after them reaches the unit.
TEST_F(Creation, EndingEarly) {
    struct Case {
        const char* What;
        const char* Failing;
        std::string Logged;
        size_t AssetsLeft;
        int KonaModeCalls;
    };
    const Case Cases[] = {
        // Its audio routing would go back to the unit as none.
        {"Kona state unreadable", "GetKonaHardwareState",
         "Unable to read the Kona hardware state of unit at 127.0.0.1, got code 5 (the unit is not on the network), "
         "nothing was configured.\n",
         2, 0},
        {"assets unreadable", "GetAssets", "Error getting assets to delete for unit at 127.0.0.1\n", 2, 0},
        {"presets unreadable", "GetPresets", "Error getting presets to delete for unit at 127.0.0.1\n", 0, 0},
        {"sinks unreadable", "GetSupportedSinks", "Unable to obtain supported sinks!\n", 0, 1},
    };
    for (const Case& C : Cases) {
        LoadNetwork();
        Creator->show();
        Refresh();
        Child<QCheckBox>("AssetDelCheck")->setChecked(true);
        Child<QCheckBox>("PresetDelCheck")->setChecked(true);
        Pick("RefreshPicker", "30");
        TamselSim::FailNextCalls(C.Failing, 1, TAMSEL_STATUS_NETWORKERROR);
        const std::string Log = Create();
        EXPECT_NE(Log.find(C.Logged), std::string::npos) << C.What << ": " << Log;
        EXPECT_NE(Log.find("ERROR: "), std::string::npos) << C.What << ": " << Log;
        EXPECT_EQ(AssetsOf("127.0.0.1").size(), C.AssetsLeft) << C.What;
        EXPECT_EQ(TamselSim::CallCount("SetKonaHardwareMode"), C.KonaModeCalls) << C.What;
        EXPECT_EQ(KonaOf("127.0.0.1").AudioConfig, TAMSEL_KAC_SDI2) << C.What;
        EXPECT_EQ(TamselSim::CallCount("DeconfigureSync"), 0) << C.What;
        EXPECT_EQ(Tabs(), 0) << C.What;
        EXPECT_TRUE(Creator->isVisible()) << C.What;
        EXPECT_TRUE(Creator->isEnabled()) << C.What;
        EXPECT_TRUE(Child<QCheckBox>("AssetDelCheck")->isChecked()) << C.What;
        EXPECT_EQ(Combo("RefreshPicker")->currentText(), "30") << C.What;
        // The outputs were not set: the unit keeps no state of this creation.
        EXPECT_FALSE(Creator->LastHWStateOf(KonaGUID)) << C.What;
        EXPECT_EQ(Child<QLabel>("FailureLabel")->text().toStdString() + "\n", C.Logged) << C.What;
        EXPECT_TRUE(Child<QLabel>("FailureLabel")->isVisible()) << C.What;
    }
}

TEST_F(Creation, NothingWithoutAPrimaryOrWithItselfAsBackup) {
    Choose("PrimarySelect", "None");
    EXPECT_EQ(Create(), "");
    EXPECT_EQ(TamselSim::CallCount("GetKonaHardwareState"), 0);

    Refresh();
    Choose("BackupSelect", "127.0.0.1");
    Child<QCheckBox>("AssetDelCheck")->setChecked(true);
    const std::string Log = Create();
    EXPECT_NE(Log.find("ERROR: "), std::string::npos) << Log;
    EXPECT_NE(Log.find(": The backup unit at 127.0.0.1 is the primary unit at 127.0.0.1, nothing was configured.\n"),
              std::string::npos)
        << Log;
    EXPECT_EQ(Changes(), 0);
    EXPECT_EQ(TamselSim::CallCount("GetKonaHardwareState"), 0);
    EXPECT_EQ(AssetsOf("127.0.0.1").size(), 2u);
    EXPECT_TRUE(Creator->LastHWStates.empty());
    EXPECT_EQ(Tabs(), 0);
    EXPECT_TRUE(Creator->isVisible());
}

TEST_F(Creation, UnreachablePrimaryOrViewChangesNothingFurther) {
    TamselSim::FailNextCalls("GetUnitID", 1, TAMSEL_STATUS_NETWORKERROR);
    Registry->Sessions.clear();
    std::string Log = Create();
    EXPECT_NE(Log.find(": Unable to establish a connection to 127.0.0.1\n"), std::string::npos) << Log;
    EXPECT_EQ(Changes(), 0);
    EXPECT_TRUE(Creator->isVisible());

    // A unit that cannot say which unit it is is not changed.
    ASSERT_TRUE(Registry->CreateSessionByIP("127.0.0.1"));
    TamselSim::FailNextCalls("GetUnitID", 1, TAMSEL_STATUS_NETWORKERROR);
    Log = Create();
    EXPECT_NE(Log.find(": Unable to tell which unit answers at 127.0.0.1, got code 5 (the unit is not on the network), "
                       "nothing was configured.\n"),
              std::string::npos)
        << Log;
    EXPECT_EQ(Changes(), 0);
    EXPECT_EQ(TamselSim::CallCount("GetKonaHardwareState"), 0);
    EXPECT_EQ(Tabs(), 0);

    // The unit is configured, but its view cannot read the unit's identity
    // (which the creation read before it changed anything).
    ASSERT_TRUE(Registry->CreateSessionByIP("127.0.0.1"));
    TamselSim::FailCallsAfter("GetUnitID", 1, 1, TAMSEL_STATUS_NETWORKERROR);
    Log = Create();
    EXPECT_NE(Log.find("ERROR: "), std::string::npos) << Log;
    EXPECT_NE(Log.find(": Unable to open a view of the unit at 127.0.0.1\n"), std::string::npos) << Log;
    EXPECT_EQ(TamselSim::CallCount("DeconfigureSync"), 1);
    EXPECT_EQ(Tabs(), 0);
    EXPECT_TRUE(Creator->isVisible());
    EXPECT_TRUE(Creator->isEnabled());
}

TEST_F(Creation, MirrorsPushAndPullTheirPresets) {
    struct Case {
        bool Pull;
        std::vector<std::string> Presets; // on both units afterwards
    };
    const Case Cases[] = {{false, {"Opening", UTF8PresetName}}, {true, {"Backup loop"}}};
    for (const Case& C : Cases) {
        LoadNetwork();
        Creator->show();
        Refresh();
        Choose("BackupSelect", "127.0.0.3");
        Child<QRadioButton>(C.Pull ? "PullDataRadio" : "PushDataRadio")->click();
        const std::string Log = CaptureStdout([this] { Create(); });
        EXPECT_NE(Log.find("DEBUG: "), std::string::npos) << Log;
        EXPECT_NE(Log.find(": Configuring unit at IP 127.0.0.3 as a mirror for 127.0.0.1\n"), std::string::npos) << Log;
        EXPECT_EQ(Listed(KonaGUID).CurrentRole, TAMSEL_ROLE_PRIMARY);
        EXPECT_EQ(Listed(NDIGUID).CurrentRole, TAMSEL_ROLE_MIRROR);
        EXPECT_EQ(Names(PresetsOf("127.0.0.1")), C.Presets) << C.Pull;
        EXPECT_EQ(Names(PresetsOf("127.0.0.3")), C.Presets) << C.Pull;
        EXPECT_EQ(Tabs(), 1);
        Window->OnTabCloseClick(0);
    }

    // A refused mirror is logged and shown: the tab opens all the same, the
    // creator stays shown with the failure.
    LoadNetwork();
    Creator->show();
    Refresh();
    Choose("BackupSelect", "127.0.0.3");
    TamselSim::FailNextCalls("AddMirror", 1, TAMSEL_STATUS_FAILED);
    const std::string Log = Create();
    const std::string Failure = "Unable to add the unit at 127.0.0.3 as a mirror for 127.0.0.1";
    EXPECT_NE(Log.find("WARNING: "), std::string::npos) << Log;
    EXPECT_NE(Log.find(": " + Failure + "\n"), std::string::npos) << Log;
    EXPECT_EQ(Listed(NDIGUID).CurrentRole, TAMSEL_ROLE_SINGLE);
    EXPECT_EQ(Tabs(), 1);
    EXPECT_TRUE(Creator->isVisible());
    auto* Shown = Child<QLabel>("FailureLabel");
    EXPECT_TRUE(Shown->isVisible());
    EXPECT_EQ(Shown->text().toStdString(), Failure);
}

// A unit still paired with another after its creation is told: a primary
// would go on pushing its presets to its old mirror.
TEST_F(Creation, AStaleSyncIsShown) {
    Choose("BackupSelect", "127.0.0.3");
    Create();
    ASSERT_EQ(Listed(NDIGUID).CurrentRole, TAMSEL_ROLE_MIRROR);
    Creator->show();
    Refresh();
    TamselSim::FailNextCalls("DeconfigureSync", 1, TAMSEL_STATUS_NETWORKERROR);
    const std::string Log = Create();
    const std::string Failure = "Unable to deconfigure the sync of unit at 127.0.0.1 with other units, got code 5 "
                                "(the unit is not on the network)";
    EXPECT_NE(Log.find("WARNING: "), std::string::npos) << Log;
    EXPECT_NE(Log.find(": " + Failure + "\n"), std::string::npos) << Log;
    EXPECT_EQ(Tabs(), 1);
    EXPECT_TRUE(Creator->isVisible());
    EXPECT_TRUE(Child<QLabel>("FailureLabel")->isVisible());
    EXPECT_EQ(Child<QLabel>("FailureLabel")->text().toStdString(), Failure);
}

// The loading dialog lets events in, the operator's among them: a second
// press of Create while the first creation loads its view starts nothing.
TEST_F(Creation, NoSecondCreationWhileOneRuns) {
    auto* Button = Child<QPushButton>("CreateButton");
    bool DisabledMeanwhile = false;
    QTimer::singleShot(0, Button, [&] {
        DisabledMeanwhile = !Creator->isEnabled();
        QTest::mouseClick(Button, Qt::LeftButton);
    });
    Create();
    EXPECT_TRUE(DisabledMeanwhile);
    EXPECT_EQ(TamselSim::CallCount("SetKonaHardwareMode"), 1);
    EXPECT_EQ(Tabs(), 1);
    EXPECT_TRUE(Creator->isEnabled());
}

// The unit lists refresh every two seconds, also while the loading dialog
// lets events in: a refresh that finds the chosen primary gone would select
// the first listed unit, and the creation must not go on with that one.
TEST_F(Creation, ChoicesAsPressedHoldWhileTheCreationRuns) {
    Choose("PrimarySelect", "127.0.0.4");
    Pick("SDI1ResPicker", "720p");
    Pick("RefreshPicker", "50");
    Child<QCheckBox>("AssetDelCheck")->setChecked(true);
    const KonaHardwareState KonaBefore = KonaOf("127.0.0.1");
    QTimer::singleShot(0, Creator.get(), [this] {
        TamselSim::SetOnline(PentoGUID, false);
        Refresh(); // as the window's timer would
    });
    const std::string Log = Create();

    EXPECT_EQ(AssetsOf("127.0.0.1").size(), 2u);
    ExpectState(KonaOf("127.0.0.1"),
                {KonaBefore.Resolutions, KonaBefore.RefreshRate, KonaBefore.HDRMode, KonaBefore.EOTFSetting,
                 KonaBefore.ConstLumin, KonaBefore.AudioConfig},
                "first listed unit");
    EXPECT_EQ(Tabs(), 0);
    EXPECT_TRUE(Creator->isVisible());
    // The chosen unit, gone, is what the creation reports.
    EXPECT_TRUE(Creator->LastHWStates.empty());
    EXPECT_NE(Log.find(": The primary unit at 127.0.0.4 is not on the network, nothing was configured.\n"),
              std::string::npos)
        << Log;
}

// Opened from the chooser, the creator is the only window besides the
// loading dialog. Closed while its creation runs, the program ends when no
// tab opens, and goes on with the main window when one does.
TEST_F(Creation, CreatorClosedWhileItsCreationRuns) {
    for (const bool ViewOpens : {false, true}) {
        Refresh();
        ASSERT_TRUE(Registry->CreateSessionByIP("127.0.0.1"));
        ASSERT_FALSE(Window->isVisible());
        if (!ViewOpens)
            TamselSim::FailNextCalls("GetUnitID", 1, TAMSEL_STATUS_NETWORKERROR);
        // Told only while the event loop runs.
        QSignalSpy Ending(qApp, &QGuiApplication::lastWindowClosed);
        QTimer::singleShot(0, qApp, [this] {
            // Runs inside the creation, in the loading dialog's event processing.
            QTimer::singleShot(0, Creator.get(), [this] { Creator->close(); });
            Create();
            QCoreApplication::exit(3);
        });
        EXPECT_EQ(RunEventLoopGuarded(), 3);
        EXPECT_EQ(Ending.count(), ViewOpens ? 0 : 1) << ViewOpens;
        EXPECT_FALSE(Creator->isVisible()) << ViewOpens;
        EXPECT_EQ(Window->isVisible(), ViewOpens);
        EXPECT_EQ(Tabs(), ViewOpens ? 1 : 0);
        EXPECT_TRUE(Creator->isEnabled()) << ViewOpens;
        Creator->show();
    }
}
