// The operator's choices in the system creator against a changing network:
// chosen units that drop off it, refreshes that find the same units, output
// settings the unit refuses, and the NDI modes each unit's view shows.
#include "systemfixture.h"

#include "mainwindow.h"
#include "qt_test_helpers.h"
#include "systemcreator.h"
#include "tamselview.h"

#include "TamselSim.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <iostream>
#include <streambuf>
#include <string>
#include <utility>

using namespace SystemTest;
using namespace Tamsel;

namespace {

const char* const Pickers[] = {"PrimarySelect", "BackupSelect",  "AdapterBox",    "SDI1ResPicker", "SDI2ResPicker",
                               "SDI3ResPicker", "SDI4ResPicker", "RefreshPicker", "HDRPicker",     "EOTFPicker"};

class CreatorChoices : public SystemWindows {
protected:
    void SetUp() override {
        SystemWindows::SetUp();
        ShowCreator();
        Refresh();
    }
    // The failure the creator shows, empty when it shows none.
    QString ShownFailure() {
        auto* Label = Creator->findChild<QLabel*>("FailureLabel");
        return Label && Label->isVisible() ? Label->text() : QString();
    }
    // Every command a creation sends, all units together.
    static int UnitCalls() {
        int Count = 0;
        for (const char* Command : {"GetUnitID", "Connected", "Reconnect", "GetKonaHardwareState", "GetAssets",
                                    "DeleteAsset", "GetPresets", "DeletePreset", "SetKonaHardwareMode",
                                    "GetSupportedSinks", "SetBMDResolution", "DeconfigureSync", "AddMirror"})
            Count += TamselSim::CallCount(Command);
        return Count;
    }
    QString StatusOf(TamselView* View) {
        View->UpdateStatus();
        return View->findChild<QLabel*>("StatusLabel")->text();
    }
};

} // namespace

// A chosen unit that drops off the network stays chosen, marked unavailable;
// Create then asks nothing of any unit and says why, until the unit is back.
TEST_F(CreatorChoices, ChosenUnitsOffTheNetworkStayChosen) {
    Choose("PrimarySelect", "127.0.0.2");
    Choose("BackupSelect", "127.0.0.3");
    Child<QCheckBox>("AssetDelCheck")->setChecked(true);
    const size_t KonaAssets = AssetsOf("127.0.0.1").size();
    ASSERT_GT(KonaAssets, 0u);

    TamselSim::SetOnline(BMDGUID, false);
    TamselSim::SetOnline(NDIGUID, false);
    for (int Tick = 0; Tick < 2; ++Tick) {
        Refresh();
        EXPECT_EQ(Combo("PrimarySelect")->currentText(), "127.0.0.2 - Server Torva (unavailable)") << Tick;
        EXPECT_EQ(Combo("BackupSelect")->currentText(), "127.0.0.3 - Zirel (unavailable)") << Tick;
    }
    // Each only in the list it is chosen in, and the Torva's outputs 1 and 2
    // still offer no UHD mode.
    EXPECT_FALSE(Items(Combo("BackupSelect")).contains("127.0.0.2 - Server Torva (unavailable)"));
    EXPECT_FALSE(Items(Combo("PrimarySelect")).contains("127.0.0.3 - Zirel (unavailable)"));
    EXPECT_FALSE(Items(Combo("SDI1ResPicker")).contains("2160p"));
    EXPECT_TRUE(Items(Combo("SDI3ResPicker")).contains("2160p"));

    struct Step {
        bool PrimaryBack;
        std::string Failure;
    };
    for (const Step& S : {Step{false, "The primary unit at 127.0.0.2 is not on the network, nothing was configured."},
                          Step{true, "The backup unit at 127.0.0.3 is not on the network, nothing was configured."}}) {
        TamselSim::SetOnline(BMDGUID, S.PrimaryBack);
        Refresh();
        TamselSim::ResetCallCounts();
        const std::string Log = Create();
        EXPECT_EQ(UnitCalls(), 0) << S.Failure;
        EXPECT_EQ(ShownFailure().toStdString(), S.Failure);
        EXPECT_NE(Log.find("ERROR: "), std::string::npos) << Log;
        EXPECT_NE(Log.find(" OnCreateClicked:"), std::string::npos) << Log;
        EXPECT_NE(Log.find(": " + S.Failure + "\n"), std::string::npos) << Log;
        EXPECT_TRUE(Creator->isVisible());
        EXPECT_EQ(Tabs(), 0);
    }
    EXPECT_EQ(Combo("PrimarySelect")->currentText(), "127.0.0.2 - Server Torva");
    EXPECT_EQ(Items(Combo("AdapterBox")), QStringList({"Adapter 1", "Adapter 2"}));

    // Both back: the creation acts on them, and on no other unit.
    TamselSim::SetOnline(NDIGUID, true);
    Refresh();
    EXPECT_EQ(Combo("BackupSelect")->currentText(), "127.0.0.3 - Zirel");
    Create();
    EXPECT_EQ(ShownFailure(), "");
    ASSERT_EQ(Tabs(), 1);
    EXPECT_EQ(ViewAt(0)->GUID, BMDGUID);
    EXPECT_EQ(Listed(NDIGUID).CurrentRole, TAMSEL_ROLE_MIRROR);
    EXPECT_EQ(AssetsOf("127.0.0.1").size(), KonaAssets);
    EXPECT_EQ(Listed(KonaGUID).CurrentRole, TAMSEL_ROLE_SINGLE);
}

TEST_F(CreatorChoices, CreateIsNotOfferedWithoutACommonRate) {
    auto* Button = Child<QPushButton>("CreateButton");
    EXPECT_TRUE(Button->isEnabled());
    Pick("SDI1ResPicker", "720p");
    Pick("SDI2ResPicker", "1080PsF");
    ASSERT_EQ(Combo("RefreshPicker")->count(), 0);
    EXPECT_FALSE(Button->isEnabled());
    EXPECT_EQ(Button->toolTip(), "The output modes chosen have no refresh rate in common");
    Refresh();
    EXPECT_FALSE(Button->isEnabled());
    TamselSim::ResetCallCounts();
    Create();
    EXPECT_EQ(UnitCalls(), 0);
    EXPECT_EQ(Tabs(), 0);

    Pick("SDI2ResPicker", "1080i");
    EXPECT_TRUE(Button->isEnabled());
    EXPECT_EQ(Button->toolTip(), "");
}

// An output setting the unit refuses ends the creation: no tab, the creator
// stays shown with the failure; the next Create that succeeds clears it.
TEST_F(CreatorChoices, RefusedOutputsKeepTheCreatorShown) {
    struct Case {
        const char* IP;
        const char* Refused;
        std::string Failure;
    };
    const Case Cases[] = {
        {"127.0.0.1", "SetKonaHardwareMode", "Unable to set Kona hardware mode for unit at 127.0.0.1"},
        {"127.0.0.2", "SetBMDResolution",
         "Unable to set BMD resolution of output index 0 for unit at 127.0.0.2, later outputs were not set"},
    };
    for (const Case& C : Cases) {
        LoadNetwork();
        Creator->show();
        Refresh();
        Choose("PrimarySelect", C.IP);
        TamselSim::FailNextCalls(C.Refused, 1, TAMSEL_STATUS_FAILED);
        const std::string Log = Create();
        EXPECT_NE(Log.find(": " + C.Failure + "\n"), std::string::npos) << Log;
        EXPECT_EQ(ShownFailure().toStdString(), C.Failure);
        EXPECT_TRUE(Creator->isVisible()) << C.IP;
        EXPECT_EQ(Tabs(), 0) << C.IP;
        EXPECT_EQ(TamselSim::CallCount("DeconfigureSync"), 0) << C.IP;

        Create();
        EXPECT_EQ(ShownFailure(), "") << C.IP;
        EXPECT_FALSE(Creator->isVisible()) << C.IP;
        EXPECT_EQ(Tabs(), 1) << C.IP;
        Window->OnTabCloseClick(0);
    }
}

// A refresh that finds the same units and adapters changes no choice, and a
// fault that lasts is logged when it appears only.
TEST_F(CreatorChoices, ARefreshFindingTheSameUnitsChangesNoChoice) {
    std::string Log = CaptureStderr([&] { Choose("PrimarySelect", "127.0.0.2"); });
    EXPECT_NE(Log.find(": Unable to get network info for adapter ID 2\n"), std::string::npos) << Log;
    Choose("BackupSelect", "127.0.0.3");
    QTest::keyClick(Combo("AdapterBox"), Qt::Key_Down);
    ASSERT_EQ(Combo("AdapterBox")->currentText(), "Adapter 2");
    Pick("SDI1ResPicker", "720p");
    Pick("RefreshPicker", "59.94");
    Pick("HDRPicker", "BT2020");
    std::vector<std::unique_ptr<QSignalSpy>> Changes;
    for (const char* Name : Pickers)
        Changes.push_back(std::make_unique<QSignalSpy>(Combo(Name), qOverload<int>(&QComboBox::currentIndexChanged)));

    Log = CaptureStderr([&] {
        for (int Tick = 0; Tick < 3; ++Tick)
            Refresh();
    });
    EXPECT_EQ(Log, "");
    for (size_t Index = 0; Index < Changes.size(); ++Index)
        EXPECT_EQ(Changes[Index]->count(), 0) << Pickers[Index];
    EXPECT_EQ(Child<QLineEdit>("IPEdit")->text(), "10.20.0.2");

    // A third adapter appears: listed, and the choice stays.
    LoadNetwork([](std::vector<SimNetwork::UnitDef>& Units) { Units[1].MoreIPs = {"10.20.0.2", "10.20.0.3"}; });
    Refresh();
    EXPECT_EQ(Items(Combo("AdapterBox")), QStringList({"Adapter 1", "Adapter 2", "Adapter 3"}));
    EXPECT_EQ(Combo("AdapterBox")->currentText(), "Adapter 2");
    EXPECT_EQ(Child<QLineEdit>("IPEdit")->text(), "10.20.0.2");
}

// A primary that does not answer for its adapters at one refresh keeps the
// adapters listed and the one chosen.
TEST_F(CreatorChoices, AdaptersNotReadForAMomentKeepTheChoice) {
    Choose("PrimarySelect", "127.0.0.1");
    QTest::keyClick(Combo("AdapterBox"), Qt::Key_Down);
    QTest::keyClick(Combo("AdapterBox"), Qt::Key_Down);
    ASSERT_EQ(Combo("AdapterBox")->currentText(), "Adapter 3");
    const QString Address = Child<QLineEdit>("IPEdit")->text();
    for (const StatusCode Status : {TAMSEL_STATUS_FAILED, TAMSEL_STATUS_NETWORKERROR}) {
        SCOPED_TRACE(Status);
        TamselSim::FailNextCalls("GetIP", 1, Status);
        const std::string Log = CaptureStderr([&] { Refresh(); });
        EXPECT_NE(Log.find("WARNING: "), std::string::npos) << Log;
        EXPECT_NE(Log.find(": Unable to get network info for adapter ID 0\n"), std::string::npos) << Log;
        EXPECT_EQ(Items(Combo("AdapterBox")), QStringList({"Adapter 1", "Adapter 2", "Adapter 3", "Adapter 4"}));
        EXPECT_EQ(Combo("AdapterBox")->currentText(), "Adapter 3");
        EXPECT_EQ(Child<QLineEdit>("IPEdit")->text(), Address);
        Refresh();
        EXPECT_EQ(Combo("AdapterBox")->currentText(), "Adapter 3");
    }
    // Another primary that does not answer shows none of the first one's.
    TamselSim::FailNextCalls("GetIP", 1, TAMSEL_STATUS_NETWORKERROR);
    CaptureStderr([&] { Choose("PrimarySelect", "127.0.0.2"); });
    EXPECT_EQ(Combo("AdapterBox")->count(), 0);
    EXPECT_EQ(Child<QLineEdit>("IPEdit")->text(), "");
}

TEST_F(CreatorChoices, OpenListsKeepTheirHighlightOverARefresh) {
    Choose("PrimarySelect", "127.0.0.1");
    for (const char* Name : Pickers) {
        QComboBox* Box = Combo(Name);
        Box->showPopup();
        QAbstractItemView* List = Box->view();
        ASSERT_TRUE(List->isVisible()) << Name;
        QTest::keyClick(List, Qt::Key_Down);
        const int Highlighted = List->currentIndex().row();
        ASSERT_NE(Highlighted, Box->currentIndex()) << Name;
        Refresh();
        EXPECT_TRUE(List->isVisible()) << Name;
        EXPECT_EQ(List->currentIndex().row(), Highlighted) << Name;
        Box->hidePopup();
    }
}

// A hand scrolling past the creator changes none of its choices; a list
// clicked or tabbed into is the operator's to turn.
TEST_F(CreatorChoices, ChoicesChangeUnderTheWheelOnlyWithTheFocus) {
    Choose("PrimarySelect", "127.0.0.1");
    QApplication::setActiveWindow(Creator.get());
    for (const char* Name : Pickers) {
        QComboBox* Box = Combo(Name);
        ASSERT_GT(Box->count(), 1) << Name;
        if (QWidget* Focused = QApplication::focusWidget())
            Focused->clearFocus();
        EXPECT_FALSE(WheelChanges(Box)) << Name;
        Box->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(Box->hasFocus()) << Name;
        EXPECT_TRUE(WheelChanges(Box)) << Name;
        Box->clearFocus();
    }
}

// Each unit's NDI line shows the modes of its own last creation; a unit no
// creation configured shows them as unknown.
TEST_F(CreatorChoices, NDIUnitsShowTheirOwnModes) {
    const QString Green = "<b><font color=\"#00cd00\">";
    const QString Closing = "</font></b>";
    const auto CreateFor = [this](const std::string& IP, const char* Mode, const char* Rate) {
        Creator->show();
        Choose("PrimarySelect", IP);
        for (const char* Output : {"SDI1ResPicker", "SDI2ResPicker", "SDI3ResPicker", "SDI4ResPicker"})
            Pick(Output, Mode);
        Pick("RefreshPicker", Rate);
        Create();
        EXPECT_FALSE(Creator->isVisible()) << IP;
    };
    CreateFor("127.0.0.1", "720p", "50");
    TamselView* NDIView = OpenUnitView("127.0.0.3");
    ASSERT_TRUE(NDIView);
    EXPECT_EQ(StatusOf(NDIView), "NDI Video Mode: " + Green + " unknown" + Closing);

    CreateFor("127.0.0.3", "1080p", "25");
    TamselView* Created = ViewAt(Tabs() - 1);
    ASSERT_TRUE(Created);
    ASSERT_EQ(Created->GUID, NDIGUID);
    const QString Own = "NDI Video Mode: " + Green + " 1080p 1080p 1080p 1080p  @ 25fps" + Closing;
    EXPECT_EQ(StatusOf(Created), Own);
    CreateFor("127.0.0.1", "720p", "60");
    EXPECT_EQ(StatusOf(Created), Own);
}

// A chosen unit that left the network since the last refresh is found gone
// when Create is pressed: nothing is asked of any unit, and the operator is
// told which.
TEST_F(CreatorChoices, UnitsGoneSinceTheLastRefreshStopTheCreation) {
    const size_t KonaAssets = AssetsOf("127.0.0.1").size();
    Child<QCheckBox>("AssetDelCheck")->setChecked(true);
    struct Case {
        const std::string* GUID;
        std::string Failure;
    };
    for (const Case& C :
         {Case{&NDIGUID, "The backup unit at 127.0.0.3 is not on the network, nothing was configured."},
          Case{&KonaGUID, "The primary unit at 127.0.0.1 is not on the network, nothing was configured."}}) {
        Choose("PrimarySelect", "127.0.0.1");
        Choose("BackupSelect", "127.0.0.3");
        TamselSim::SetOnline(*C.GUID, false);
        TamselSim::ResetCallCounts();
        const std::string Log = Create();
        EXPECT_NE(Log.find(": " + C.Failure + "\n"), std::string::npos) << Log;
        EXPECT_EQ(ShownFailure().toStdString(), C.Failure);
        EXPECT_EQ(UnitCalls(), 0) << C.Failure;
        EXPECT_TRUE(Creator->isVisible());
        EXPECT_EQ(Tabs(), 0);
        TamselSim::SetOnline(*C.GUID, true);
        Refresh();
    }
    EXPECT_EQ(AssetsOf("127.0.0.1").size(), KonaAssets);
    EXPECT_EQ(Listed(NDIGUID).CurrentRole, TAMSEL_ROLE_SINGLE);
}

namespace {

// Units that share the address 127.0.0.5 with units of the fixture; each is
// also reachable at an address of its own, where the test reads it.
const std::string XrayGUID = "xray-unit", YankeeGUID = "yankee-unit", ZuluGUID = "zulu-unit";

class SharedAddress : public CreatorChoices {
protected:
    void SetUp() override {
        CreatorChoices::SetUp();
        LoadShared();
    }
    void LoadShared() {
        LoadNetwork([](std::vector<SimNetwork::UnitDef>& Units) {
            const auto Add = [&Units](const std::string& GUID, const char* Name, const char* Own, const char* Type) {
                SimNetwork::UnitDef Unit;
                Unit.GUID = GUID;
                Unit.Nickname = Name;
                Unit.IP = "127.0.0.5";
                Unit.MoreIPs = {Own};
                Unit.Type = Type;
                Unit.Presets = {SimNetwork::PresetDef(1, std::string(Name) + " show")};
                Units.push_back(Unit);
            };
            Add(XrayGUID, "Xray", "127.0.0.15", "SERVER_MIRAN");
            Add(YankeeGUID, "Yankee", "127.0.0.16", "SERVER_MIRAN");
            Add(ZuluGUID, "Zulu", "127.0.0.17", "SERVER_PENTO");
        });
        Refresh();
    }
    // What a creation could take from a unit, read at its own address.
    std::pair<size_t, size_t> Holdings(const char* OwnIP) { return {PresetsOf(OwnIP).size(), AssetsOf(OwnIP).size()}; }
};

} // namespace

// The unit chosen is that unit, not its address: taken off the network it
// stays chosen and unavailable, whatever unit answers at its address then,
// and Create changes no unit (the other one least of all).
TEST_F(SharedAddress, AnotherUnitAtTheChosenAddressIsNotTheChosenOne) {
    struct Case {
        const char* What;
        const char* List;       // where Xray is chosen
        const std::string* Now; // the unit at 127.0.0.5 when Create is pressed
        const char* NowIP;      // its own address
        bool Refreshed;         // the lists refreshed since
        std::string Failure;
    };
    const Case Cases[] = {
        {"primary, same model, refreshed", "PrimarySelect", &YankeeGUID, "127.0.0.16", true,
         "The primary unit at 127.0.0.5 is not on the network (another unit, GUID yankee-unit, is at its address), "
         "nothing was configured."},
        {"primary, other model, swapped just before Create", "PrimarySelect", &ZuluGUID, "127.0.0.17", false,
         "The primary unit at 127.0.0.5 is not on the network (another unit, GUID zulu-unit, is at its address), "
         "nothing was configured."},
        {"backup, same model, refreshed", "BackupSelect", &YankeeGUID, "127.0.0.16", true,
         "The backup unit at 127.0.0.5 is not on the network (another unit, GUID yankee-unit, is at its address), "
         "nothing was configured."},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        LoadShared();
        TamselSim::SetOnline(YankeeGUID, false);
        TamselSim::SetOnline(ZuluGUID, false);
        Refresh();
        Choose("PrimarySelect", "127.0.0.1");
        Choose("BackupSelect", "None");
        ChooseUnit(C.List, XrayGUID);
        Child<QCheckBox>("AssetDelCheck")->setChecked(true);
        Child<QCheckBox>("PresetDelCheck")->setChecked(true);
        TamselSim::SetOnline(XrayGUID, false);
        Refresh();
        ASSERT_EQ(Combo(C.List)->currentText(), "127.0.0.5 - Server Miran (unavailable)");
        TamselSim::SetOnline(*C.Now, true);
        if (C.Refreshed) {
            Refresh();
            EXPECT_EQ(Combo(C.List)->currentText(), "127.0.0.5 - Server Miran (unavailable)");
            EXPECT_EQ(ChosenGUID(C.List).toStdString(), XrayGUID);
            EXPECT_TRUE(Items(Combo(C.List)).contains("127.0.0.5 - Server Miran"));
        }
        const auto Before = Holdings(C.NowIP);
        const auto FirstBefore = Holdings("127.0.0.1");
        TamselSim::ResetCallCounts();
        const std::string Log = Create();

        EXPECT_NE(Log.find(": " + C.Failure + "\n"), std::string::npos) << Log;
        EXPECT_EQ(ShownFailure().toStdString(), C.Failure);
        EXPECT_EQ(UnitCalls(), 0);
        EXPECT_EQ(Holdings(C.NowIP), Before);
        EXPECT_EQ(Holdings("127.0.0.1"), FirstBefore);
        EXPECT_EQ(Listed(*C.Now).CurrentRole, TAMSEL_ROLE_SINGLE);
        EXPECT_EQ(Tabs(), 0);
        EXPECT_TRUE(Creator->isVisible());
    }
}

// Both units on the network at one address, the chosen one not answering
// there: the creation reads which unit answers before its first call and
// changes nothing. The backup too, which the primary is told by its address.
TEST_F(SharedAddress, CreateChecksWhichUnitAnswersBeforeItsFirstCall) {
    TamselSim::SetOnline(ZuluGUID, false);
    struct Case {
        const char* List;
        std::string Failure;
    };
    const Case Cases[] = {
        {"PrimarySelect", "The unit answering at 127.0.0.5 (GUID xray-unit) is not the primary unit chosen "
                          "(GUID yankee-unit), nothing was configured."},
        {"BackupSelect", "The unit answering at 127.0.0.5 (GUID xray-unit) is not the backup unit chosen "
                         "(GUID yankee-unit), nothing was configured."},
    };
    const auto Xray = Holdings("127.0.0.15");
    const auto Yankee = Holdings("127.0.0.16");
    const auto First = Holdings("127.0.0.1");
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.List);
        Refresh();
        Choose("PrimarySelect", "127.0.0.1");
        Choose("BackupSelect", "None");
        ChooseUnit(C.List, YankeeGUID);
        Child<QCheckBox>("AssetDelCheck")->setChecked(true);
        TamselSim::ResetCallCounts();
        const std::string Log = Create();

        EXPECT_NE(Log.find("ERROR: "), std::string::npos) << Log;
        EXPECT_NE(Log.find(": " + C.Failure + "\n"), std::string::npos) << Log;
        EXPECT_EQ(ShownFailure().toStdString(), C.Failure);
        EXPECT_EQ(Changes(), 0);
        EXPECT_EQ(TamselSim::CallCount("GetKonaHardwareState"), 0);
        EXPECT_EQ(Holdings("127.0.0.15"), Xray);
        EXPECT_EQ(Holdings("127.0.0.16"), Yankee);
        EXPECT_EQ(Holdings("127.0.0.1"), First);
        EXPECT_EQ(Tabs(), 0);
        EXPECT_TRUE(Creator->isVisible());
    }
    // The unit that does answer there is created as chosen.
    Choose("BackupSelect", "None");
    ChooseUnit("PrimarySelect", XrayGUID);
    Create();
    EXPECT_EQ(ShownFailure(), "");
    ASSERT_EQ(Tabs(), 1);
    EXPECT_EQ(ViewAt(0)->GUID, XrayGUID);
    EXPECT_TRUE(AssetsOf("127.0.0.15").empty());
    EXPECT_EQ(Holdings("127.0.0.16"), Yankee);
}

namespace {

// Runs Then once, when a line holding Text is written to the stream: the
// program's own log line marks the moment in a blocking sequence.
class OnLogLine : public std::streambuf {
public:
    OnLogLine(std::ostream& Stream, std::string Text, std::function<void()> Then)
        : Stream(Stream), Old(Stream.rdbuf(this)), Text(std::move(Text)), Then(std::move(Then)) {}
    ~OnLogLine() override { Stream.rdbuf(Old); }

protected:
    std::streamsize xsputn(const char* Data, std::streamsize Size) override {
        if (Then && std::string(Data, size_t(Size)).find(Text) != std::string::npos)
            std::exchange(Then, nullptr)();
        return Size;
    }
    int_type overflow(int_type C) override { return traits_type::not_eof(C); }

private:
    std::ostream& Stream;
    std::streambuf* Old;
    std::string Text;
    std::function<void()> Then;
};

} // namespace

// The backup replaced by another unit at its address while the primary is
// being configured, after the check at the creation's start: the primary is
// told the backup by its address alone, so the unit answering there is
// checked again before; the other unit is not paired, nor do its presets
// replace the primary's.
TEST_F(SharedAddress, ABackupReplacedDuringTheCreationIsNotPaired) {
    const auto Yankee = Holdings("127.0.0.16");
    const auto First = Holdings("127.0.0.1");
    TamselSim::SetOnline(YankeeGUID, false);
    TamselSim::SetOnline(ZuluGUID, false);
    Refresh();
    Choose("PrimarySelect", "127.0.0.1");
    ChooseUnit("BackupSelect", XrayGUID);
    Child<QRadioButton>("PullDataRadio")->click();
    std::string Log;
    {
        const OnLogLine Swap(std::cout, "as a mirror for 127.0.0.1", [] {
            TamselSim::SetOnline(XrayGUID, false);
            TamselSim::SetOnline(YankeeGUID, true);
        });
        Log = Create();
    }
    const std::string Failure = "The unit answering at 127.0.0.5 (GUID yankee-unit) is not the backup unit chosen "
                                "(GUID xray-unit), no mirror was added.";
    EXPECT_NE(Log.find(": " + Failure + "\n"), std::string::npos) << Log;
    EXPECT_EQ(TamselSim::CallCount("AddMirror"), 0);
    EXPECT_EQ(Listed(YankeeGUID).CurrentRole, TAMSEL_ROLE_SINGLE);
    EXPECT_EQ(Listed(KonaGUID).CurrentRole, TAMSEL_ROLE_SINGLE);
    EXPECT_EQ(Holdings("127.0.0.1"), First);
    EXPECT_EQ(Holdings("127.0.0.16"), Yankee);
    // The primary was configured: its tab opens, the creator stays with why
    // it has no mirror.
    EXPECT_EQ(Tabs(), 1);
    EXPECT_TRUE(Creator->isVisible());
    EXPECT_EQ(ShownFailure().toStdString(), Failure);
}

// A backup at the primary's address cannot be told apart from it by the
// primary, which is told it by address; another unit there is named as such.
TEST_F(SharedAddress, ABackupSharingThePrimarysAddressIsRefusedAsAnotherUnit) {
    TamselSim::SetOnline(ZuluGUID, false);
    Refresh();
    ChooseUnit("PrimarySelect", XrayGUID);
    ChooseUnit("BackupSelect", YankeeGUID);
    TamselSim::ResetCallCounts();
    const std::string Log = Create();
    const std::string Failure = "The backup unit at 127.0.0.5 (GUID yankee-unit) shares its address with the primary "
                                "unit (GUID xray-unit), nothing was configured.";
    EXPECT_NE(Log.find(": " + Failure + "\n"), std::string::npos) << Log;
    EXPECT_EQ(ShownFailure().toStdString(), Failure);
    EXPECT_EQ(Changes(), 0);
    EXPECT_EQ(Tabs(), 0);
}

// The adapters listed are the chosen unit's own, never those of another unit
// whose session the registry finds at its address.
TEST_F(SharedAddress, TheAdaptersListedAreTheChosenUnitsOwn) {
    TamselSim::SetOnline(ZuluGUID, false);
    Refresh();
    CaptureStderr([&] { ChooseUnit("PrimarySelect", XrayGUID); });
    ASSERT_EQ(Items(Combo("AdapterBox")), QStringList({"Adapter 1", "Adapter 2"}));
    QTest::keyClick(Combo("AdapterBox"), Qt::Key_Down);
    ASSERT_EQ(Child<QLineEdit>("IPEdit")->text(), "127.0.0.15");

    std::string Log = CaptureStderr([&] { ChooseUnit("PrimarySelect", YankeeGUID); });
    EXPECT_NE(Log.find("WARNING: "), std::string::npos) << Log;
    EXPECT_NE(Log.find(": The primary unit at 127.0.0.5 (GUID yankee-unit) has no session of its own there, another "
                       "unit's is; its adapters are not listed\n"),
              std::string::npos)
        << Log;
    EXPECT_EQ(Combo("AdapterBox")->count(), 0);
    EXPECT_EQ(Child<QLineEdit>("IPEdit")->text(), "");
    Log = CaptureStderr([&] { Refresh(); });
    EXPECT_EQ(Log, "");
    EXPECT_EQ(Combo("AdapterBox")->count(), 0);
}

// The registry keeps a session at the address for a unit that left; once
// reconnected it reaches the unit now there, and is not handed out as that
// unit's: the unit now there is created, as chosen, on a session of its own.
TEST_F(SharedAddress, TheUnitThatTookTheAddressIsCreatedOnASessionOfItsOwn) {
    TamselSim::SetOnline(YankeeGUID, false);
    TamselSim::SetOnline(ZuluGUID, false);
    Refresh();
    ChooseUnit("PrimarySelect", XrayGUID);
    TamselSim::SetOnline(XrayGUID, false);
    TamselSim::SetOnline(YankeeGUID, true);
    Refresh();
    const std::string Listing = CaptureStderr([&] { ChooseUnit("PrimarySelect", YankeeGUID); });
    EXPECT_EQ(Listing.find("WARNING: "), std::string::npos) << Listing;
    EXPECT_EQ(Items(Combo("AdapterBox")), QStringList({"Adapter 1", "Adapter 2"}));
    Child<QCheckBox>("PresetDelCheck")->setChecked(true);
    const auto Yankee = Holdings("127.0.0.16");
    ASSERT_EQ(Yankee.first, 1u);
    Create();

    EXPECT_EQ(ShownFailure(), "");
    EXPECT_EQ(Holdings("127.0.0.16"), std::make_pair(size_t(0), Yankee.second));
    ASSERT_EQ(Tabs(), 1);
    EXPECT_EQ(ViewAt(0)->GUID, YankeeGUID);
    EXPECT_NE(ViewAt(0)->GetSessionHandle().Session, nullptr);
}

// The failure shown goes when its cause does (the unit back on the network)
// or when the choices change, and stays while neither happens.
TEST_F(CreatorChoices, AFailureGoesWithItsCauseOrOtherChoices) {
    struct Case {
        const char* What;
        std::function<void()> Arrange;
        std::function<void()> Change;
    };
    const Case Cases[] = {
        {"the primary back on the network",
         [this] {
             Choose("PrimarySelect", "127.0.0.2");
             TamselSim::SetOnline(BMDGUID, false);
         },
         [] { TamselSim::SetOnline(BMDGUID, true); }},
        {"another backup", [this] { Choose("BackupSelect", "127.0.0.1"); },
         [this] { Choose("BackupSelect", "127.0.0.3"); }},
        {"another HDR mode", [] { TamselSim::FailNextCalls("SetKonaHardwareMode", 1, TAMSEL_STATUS_FAILED); },
         [this] { Pick("HDRPicker", "BT2020"); }},
        {"a box ticked", [] { TamselSim::FailNextCalls("GetSupportedSinks", 1, TAMSEL_STATUS_FAILED); },
         [this] { Child<QCheckBox>("NDICheck")->setChecked(true); }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        LoadNetwork();
        Refresh();
        Choose("PrimarySelect", "127.0.0.1");
        Choose("BackupSelect", "None");
        C.Arrange();
        Refresh();
        Create();
        ASSERT_NE(ShownFailure(), "");
        Refresh();
        EXPECT_NE(ShownFailure(), "");
        C.Change();
        Refresh();
        EXPECT_EQ(ShownFailure(), "");
        EXPECT_TRUE(Creator->isVisible());
    }
}

// The destructive choices start afresh for each new creation, after one that
// was done and when the creator is shown anew: the Delete boxes unticked, and
// no backup, whose pairing takes it from its system and replaces the presets
// of one unit with the other's (the primary's, pulling).
TEST_F(CreatorChoices, DestructiveChoicesDoNotCarryOver) {
    auto* Assets = Child<QCheckBox>("AssetDelCheck");
    auto* Presets = Child<QCheckBox>("PresetDelCheck");
    auto* Pull = Child<QRadioButton>("PullDataRadio");
    const auto ChooseAll = [&] {
        Assets->setChecked(true);
        Presets->setChecked(true);
        Choose("BackupSelect", "127.0.0.3");
        Pull->click();
    };
    const auto ExpectAfresh = [&](const char* When) {
        EXPECT_FALSE(Assets->isChecked()) << When;
        EXPECT_FALSE(Presets->isChecked()) << When;
        EXPECT_EQ(Combo("BackupSelect")->currentText(), "None") << When;
        EXPECT_FALSE(Pull->isChecked()) << When;
        EXPECT_TRUE(Child<QRadioButton>("PushDataRadio")->isChecked()) << When;
    };
    ChooseAll();
    Create();
    ASSERT_EQ(Tabs(), 1);
    ASSERT_EQ(Listed(NDIGUID).CurrentRole, TAMSEL_ROLE_MIRROR);
    ASSERT_FALSE(Creator->isVisible());
    Window->findChild<QAction*>("NewMenuItem")->trigger();
    ASSERT_TRUE(Creator->isVisible());
    Refresh();
    Choose("PrimarySelect", "127.0.0.4");
    ExpectAfresh("after a creation");
    // Created for the next primary, the backup stays the first one's mirror
    // and the next primary keeps its presets.
    const size_t PentoPresets = PresetsOf("127.0.0.4").size();
    Create();
    EXPECT_EQ(Tabs(), 2);
    EXPECT_EQ(PresetsOf("127.0.0.4").size(), PentoPresets);
    EXPECT_EQ(Listed(PentoGUID).CurrentRole, TAMSEL_ROLE_SINGLE);
    EXPECT_EQ(Listed(KonaGUID).CurrentRole, TAMSEL_ROLE_PRIMARY);

    // Closed without a creation, and shown again.
    Window->findChild<QAction*>("NewMenuItem")->trigger();
    Refresh();
    ChooseAll();
    QTest::mouseClick(Child<QPushButton>("CloseButton"), Qt::LeftButton);
    Window->findChild<QAction*>("NewMenuItem")->trigger();
    Refresh();
    ExpectAfresh("shown anew");

    // A creation done whose mirror was refused leaves the creator shown,
    // with its destructive choices gone for the next.
    Choose("PrimarySelect", "127.0.0.4");
    ChooseAll();
    TamselSim::FailNextCalls("AddMirror", 1, TAMSEL_STATUS_FAILED);
    Create();
    ASSERT_NE(ShownFailure(), "");
    EXPECT_TRUE(Creator->isVisible());
    ExpectAfresh("after a refused mirror");
}
