// The system creator window: its form, the unit lists, the output pickers and
// the network adapters, and how it is opened and closed.
#include "systemfixture.h"

#include "mainwindow.h"
#include "qt_test_helpers.h"
#include "sessionmanager.h"
#include "shell/tamselchooser.h"
#include "systemcreator.h"

#include "TamselSim.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace SystemTest;

namespace {

// The full mode list in picker order; Items compares lists in order, so a reordering here fails
// every test that uses it.
const QStringList AllModes = {"720p",    "1080i",     "1080p",       "1080PsF",   "2160p",
                              "2160PsF", "DCI 2048p", "DCI 2048PsF", "DCI 4096p", "DCI 4096PsF"};
// AllModes without the four 2160 and 4096 modes, in the same order, as offered by an output that
// cannot take them.
const QStringList HDModes = {"720p", "1080i", "1080p", "1080PsF", "DCI 2048p", "DCI 2048PsF"};
// The rates in the order RefreshPicker lists them; the first is the one chosen at start.
const QStringList AllRates = {"23.98", "24", "25", "29.97", "30", "50", "59.94", "60"};
// Output pickers by output number minus one, so index 0 is output 1;
// OutputModesPerModelAndThe1080pFallback indexes its expected lists the same way.
const char* const ResPickers[] = {"SDI1ResPicker", "SDI2ResPicker", "SDI3ResPicker", "SDI4ResPicker"};

// Adds nothing to SystemWindows; every test below uses its Creator, Window, Registry and helpers
// such as Combo, Child, Choose, Pick and Refresh.
class CreatorWindow : public SystemWindows {};

} // namespace

// Checks the form before any show or refresh: these values are what the tests below start from.
TEST_F(CreatorWindow, FormAsBuilt) {
    EXPECT_EQ(SystemCreator::Instance, Creator.get());
    EXPECT_EQ(Creator->objectName(), "ServerSystemCreatorUI");
    EXPECT_EQ(Creator->windowTitle(), "System Creator");
    EXPECT_EQ(Creator->size(), QSize(528, 627));
    EXPECT_FALSE(Creator->windowIcon().isNull());
    // With no parent the creator is a top-level window of its own, which
    // CloseAsTheLastWindowEndsTheEventLoop relies on.
    EXPECT_EQ(Creator->parentWidget(), nullptr);
    EXPECT_FALSE(Creator->isVisible());

    // Each pair is an object name and its expected text, read through the "text" property so
    // labels, radios, checkboxes and buttons share one check.
    const std::pair<const char*, const char*> Texts[] = {
        {"label", "Configure your system below"},
        {"label_2", "Server Connection"},
        {"label_3", "Primary"},
        {"label_4", "Backup (optional)"},
        {"label_5", "Output Modes (SDI/NDI)"},
        {"label_6", "Output 1"},
        {"label_9", "Output 4"},
        {"label_10", "Refresh Rate"},
        {"label_11", "HDR (High Dynamic Range)"},
        {"label_12", "Optional HDR Mode"},
        {"label_13", "Electrical Optical Transfer"},
        {"label_14", "IP Protocols"},
        {"label_15", "Network Adapter"},
        {"label_16", "IP Address"},
        {"label_17", "System Housekeeping"},
        {"PushDataRadio", "▼ Push Data To Backup"},
        {"PullDataRadio", "▲ Pull Data From Backup"},
        {"ConstLuminCheck", "Constant Luminosity"},
        {"NDICheck", "NDI"},
        {"AssetDelCheck", "Delete all Assets"},
        {"PresetDelCheck", "Delete all Presets"},
        {"ConnectButton", "Connect to Existing"},
        {"CloseButton", "Close"},
        {"CreateButton", "Create"},
    };
    // fromUtf8 is needed because the two data-direction texts hold non-ASCII arrows.
    for (const auto& [Name, Text] : Texts)
        EXPECT_EQ(Child<QWidget>(Name)->property("text").toString(), QString::fromUtf8(Text)) << Name;
    EXPECT_EQ(Child<QLabel>("label")->font().family(), "DejaVu Sans");
    EXPECT_EQ(Child<QLabel>("label")->font().pointSize(), 14);
    EXPECT_EQ(Child<QLabel>("label")->alignment(), Qt::AlignCenter);
    for (const char* Name : {"label_2", "label_5", "label_11", "label_14", "label_17"})
        EXPECT_EQ(Child<QLabel>(Name)->font().pointSize(), 12) << Name;
    EXPECT_EQ(Child<QCheckBox>("ConstLuminCheck")->font().pointSize(), 8);
    // A placeholder shows only while the list is empty, which holds before the first refresh (see
    // the count check below).
    EXPECT_EQ(Combo("PrimarySelect")->placeholderText(), "Primary server");
    EXPECT_EQ(Combo("BackupSelect")->placeholderText(), "Optional backup server");

    // Starting choices.
    EXPECT_TRUE(Child<QRadioButton>("PushDataRadio")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>("PullDataRadio")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>("ConstLuminCheck")->isChecked());
    for (const char* Name : {"NDICheck", "AssetDelCheck", "PresetDelCheck"})
        EXPECT_FALSE(Child<QCheckBox>(Name)->isChecked()) << Name;
    // Before any unit limits them, every output offers all modes and starts at 1080p.
    for (const char* Name : ResPickers) {
        EXPECT_EQ(Items(Combo(Name)), AllModes) << Name;
        EXPECT_EQ(Combo(Name)->currentText(), "1080p") << Name;
    }
    EXPECT_EQ(Items(Combo("RefreshPicker")), AllRates);
    EXPECT_EQ(Combo("RefreshPicker")->currentText(), "23.98");
    EXPECT_EQ(Items(Combo("HDRPicker")), QStringList({"Disabled", "BT2020", "DCI P3", "Dolbyvision"}));
    EXPECT_EQ(Items(Combo("EOTFPicker")), QStringList({"Normal", "HLG", "PQ", "Unspecified"}));
    EXPECT_EQ(Combo("HDRPicker")->currentIndex(), 0);
    EXPECT_EQ(Combo("EOTFPicker")->currentIndex(), 0);
    // The unit lists and adapters stay empty until a refresh runs while the creator is shown.
    for (const char* Name : {"PrimarySelect", "BackupSelect", "AdapterBox"})
        EXPECT_EQ(Combo(Name)->count(), 0) << Name;
    // The failure of a creation shows here, and nothing before one.
    EXPECT_EQ(Child<QLabel>("FailureLabel")->text(), "");
    // isVisibleTo is relative to the creator, because the creator itself is hidden and plain
    // isVisible would be false whatever the label's state.
    EXPECT_FALSE(Child<QLabel>("FailureLabel")->isVisibleTo(Creator.get()));
    EXPECT_TRUE(Child<QPushButton>("CreateButton")->isEnabled());

    // The two data directions exclude each other.
    Child<QRadioButton>("PullDataRadio")->click();
    EXPECT_FALSE(Child<QRadioButton>("PushDataRadio")->isChecked());
}

TEST_F(CreatorWindow, UnitListsWithToolTips) {
    // The callback edits the unit definitions before they load: a copy of the fourth unit gets its
    // own GUID and address and a type number the program does not know.
    LoadNetwork([](std::vector<SimNetwork::UnitDef>& Units) {
        Units.push_back(Units[3]);
        Units.back().GUID = "newer-model";
        Units.back().IP = "127.0.0.5";
        Units.back().TypeNumber = 9; // a model newer than this program
    });
    ShowCreator();
    // "None" comes first, then one item per unit as "IP - model"; the unknown type shows as
    // <INVALID> where the model would be.
    const QStringList Expected = {"None",
                                  "127.0.0.1 - Server Miran",
                                  "127.0.0.2 - Server Torva",
                                  "127.0.0.3 - Zirel",
                                  "127.0.0.4 - Server Pento",
                                  "127.0.0.5 - <INVALID>"};
    EXPECT_EQ(Items(Combo("PrimarySelect")), Expected);
    EXPECT_EQ(Items(Combo("BackupSelect")), Expected);
    // With units present the primary starts at the first unit, index 1 after "None", and the
    // backup starts at "None".
    EXPECT_EQ(Combo("PrimarySelect")->currentIndex(), 1);
    EXPECT_EQ(Combo("BackupSelect")->currentIndex(), 0);

    const Tamsel::LANTamsel Kona = Listed(KonaGUID);
    // The tooltip lines are IP, GUID, Nickname, Type, Version, "API: v" plus version, and current
    // role; both versions are read from the listed unit, not written out here.
    const QString KonaTip = "IP: 127.0.0.1\nGUID: kona-unit\nNickname: Stage\nType: Server Miran\nVersion: " +
                            QString::fromStdString(Kona.CommunicatorVersion) + "\nAPI: v" +
                            QString::fromStdString(Kona.APIVersion) + "\nCurrent role: Single";
    for (const char* List : {"PrimarySelect", "BackupSelect"}) {
        QComboBox* Box = Combo(List);
        // The "None" item carries no tooltip at all.
        EXPECT_FALSE(Box->itemData(0, Qt::ToolTipRole).isValid()) << List;
        EXPECT_EQ(Box->itemData(1, Qt::ToolTipRole).toString(), KonaTip) << List;
        // No nickname: "None" on the third line.
        EXPECT_EQ(Box->itemData(3, Qt::ToolTipRole).toString().split('\n')[2], "Nickname: None") << List;
        // Item 5 is the added unit; line index 3, the type, shows <INVALID> as its list text does.
        EXPECT_EQ(Box->itemData(5, Qt::ToolTipRole).toString().split('\n')[3], "Type: <INVALID>") << List;
    }
}

// A unit chosen by the operator (or, as primary, by the refresh) that leaves
// the network stays chosen, marked unavailable (see test_creator_choices).
TEST_F(CreatorWindow, NoneAsPrimaryComesBackAndAVanishedBackupStays) {
    ShowCreator();
    Choose("PrimarySelect", "127.0.0.2");
    Choose("BackupSelect", "127.0.0.3");
    // Units still on the network keep their choices across a refresh.
    Refresh();
    EXPECT_EQ(Combo("PrimarySelect")->currentText(), "127.0.0.2 - Server Torva");
    EXPECT_EQ(Combo("BackupSelect")->currentText(), "127.0.0.3 - Zirel");

    // "None" is not kept as primary: the next refresh picks the first unit, index 1, again. The
    // backup that went offline stays chosen with " (unavailable)", and its plain item is dropped,
    // so it is listed once.
    Choose("PrimarySelect", "None");
    TamselSim::SetOnline(NDIGUID, false);
    Refresh();
    EXPECT_EQ(Combo("PrimarySelect")->currentIndex(), 1);
    EXPECT_EQ(Combo("BackupSelect")->currentText(), "127.0.0.3 - Zirel (unavailable)");
    EXPECT_FALSE(Items(Combo("BackupSelect")).contains("127.0.0.3 - Zirel"));

    // No unit at all: "None" and the chosen units, and once they are no
    // longer chosen only "None"; the output pickers then offer every mode.
    std::string Error;
    // Loading an empty list takes every unit off the network; the primary list still holds the
    // Miran because the refresh above chose it.
    ASSERT_TRUE(SimNetwork::Load({}, Error)) << Error;
    Refresh();
    EXPECT_EQ(Items(Combo("PrimarySelect")), QStringList({"None", "127.0.0.1 - Server Miran (unavailable)"}));
    EXPECT_EQ(Items(Combo("BackupSelect")), QStringList({"None", "127.0.0.3 - Zirel (unavailable)"}));
    // Once both lists are back on "None" and no unit exists, nothing can be chosen in their place.
    Choose("PrimarySelect", "None");
    Choose("BackupSelect", "None");
    Refresh();
    EXPECT_EQ(Items(Combo("PrimarySelect")), QStringList{"None"});
    EXPECT_EQ(Items(Combo("BackupSelect")), QStringList{"None"});
    // With no primary there is no model to limit the outputs, so each offers AllModes.
    for (const char* Name : ResPickers)
        EXPECT_EQ(Items(Combo(Name)), AllModes) << Name;
}

TEST_F(CreatorWindow, RefreshesEveryTwoSecondsOnlyWhileShown) {
    // The first QTimer child of the creator is taken as its refresh timer.
    auto* Timer = Creator->findChild<QTimer*>();
    ASSERT_TRUE(Timer);
    EXPECT_EQ(Timer->interval(), 2000);
    // The timer runs even while the creator is hidden, so any guard against hidden refreshes must
    // sit in the timeout handler.
    EXPECT_TRUE(Timer->isActive());

    // Hidden: no discovery, no unit call, nothing registered.
    ASSERT_TRUE(QMetaObject::invokeMethod(Timer, "timeout"));
    ASSERT_TRUE(QMetaObject::invokeMethod(Timer, "timeout"));
    EXPECT_EQ(Combo("PrimarySelect")->count(), 0);
    for (const char* Command : {"GetLANTamsels", "GetIP", "GetUnitID", "Connected"})
        EXPECT_EQ(TamselSim::CallCount(Command), 0) << Command;
    // A hidden refresh opens no session with any unit.
    EXPECT_TRUE(Registry->Sessions.empty());

    Creator->show();
    // GetLANTamsels is counted once over show and this timeout, so showing alone does not
    // discover; the five items are "None" and the four loaded units.
    ASSERT_TRUE(QMetaObject::invokeMethod(Timer, "timeout"));
    EXPECT_EQ(Combo("PrimarySelect")->count(), 5);
    EXPECT_EQ(TamselSim::CallCount("GetLANTamsels"), 1);
}

// Every refresh reads the chosen primary's adapters, the first one included.
TEST_F(CreatorWindow, EveryRefreshReadsThePrimarysAdapters) {
    ShowCreator();
    EXPECT_EQ(Items(Combo("AdapterBox")), QStringList({"Adapter 1", "Adapter 2", "Adapter 3", "Adapter 4"}));
    EXPECT_EQ(Child<QLineEdit>("IPEdit")->text(), "127.0.0.1");
    // One GetIP per adapter of the primary, here four; the second refresh reads all four again,
    // for eight in all.
    EXPECT_EQ(TamselSim::CallCount("GetIP"), 4);
    // Reading the adapters registered a session for the primary.
    EXPECT_TRUE(Registry->GetSessionByGUID(KonaGUID));
    Refresh();
    EXPECT_EQ(TamselSim::CallCount("GetIP"), 8);
}

TEST_F(CreatorWindow, OutputModesPerModelAndThe1080pFallback) {
    ShowCreator();
    // Expected modes for outputs 1 to 4 per primary: the Pento has no UHD mode on any output, and
    // the Torva has them only on outputs 3 and 4.
    const std::pair<const char*, std::array<QStringList, 4>> Cases[] = {
        {"127.0.0.4", {HDModes, HDModes, HDModes, HDModes}},
        {"127.0.0.2", {HDModes, HDModes, AllModes, AllModes}},
        {"127.0.0.1", {AllModes, AllModes, AllModes, AllModes}},
        {"127.0.0.3", {AllModes, AllModes, AllModes, AllModes}},
    };
    for (const auto& [IP, Outputs] : Cases) {
        // The primary changes first and the refresh then rebuilds the output pickers for its
        // model.
        Choose("PrimarySelect", IP);
        Refresh();
        for (int Output = 0; Output < 4; ++Output)
            EXPECT_EQ(Items(Combo(ResPickers[Output])), Outputs[Output]) << IP << " output " << Output + 1;
    }

    // 2160p on outputs 1 and 3; the Torva keeps output 3, the Pento neither.
    Pick("SDI1ResPicker", "2160p");
    Pick("SDI3ResPicker", "2160p");
    Pick("SDI4ResPicker", "720p");
    Choose("PrimarySelect", "127.0.0.2");
    Refresh();
    EXPECT_EQ(Combo("SDI1ResPicker")->currentText(), "1080p");
    EXPECT_EQ(Combo("SDI3ResPicker")->currentText(), "2160p");
    EXPECT_EQ(Combo("SDI4ResPicker")->currentText(), "720p");
    Choose("PrimarySelect", "127.0.0.4");
    Refresh();
    EXPECT_EQ(Combo("SDI3ResPicker")->currentText(), "1080p");
    EXPECT_EQ(Combo("SDI4ResPicker")->currentText(), "720p");
}

TEST_F(CreatorWindow, RefreshPickerFollowsTheOutputModes) {
    ShowCreator();
    Pick("RefreshPicker", "59.94");
    struct Step {
        const char* Picker;
        const char* Mode;
        QStringList Rates;
        QString Chosen;
    };
    // The rates offered are those every output mode shares. 720p narrows them to 50, 59.94 and 60,
    // and 59.94 is kept. With 1080PsF there is no common rate, so the list is empty with nothing
    // chosen. With 1080p and 1080PsF the shared rates run from 23.98 to 30 and, 59.94 being gone,
    // the first is chosen. 1080i with 1080p gives 50 for the same reason.
    const Step Steps[] = {
        {"SDI3ResPicker", "2160p", AllRates, "59.94"},
        {"SDI1ResPicker", "720p", {"50", "59.94", "60"}, "59.94"},
        {"SDI2ResPicker", "1080PsF", {}, ""},
        {"SDI1ResPicker", "1080p", {"23.98", "24", "25", "29.97", "30"}, "23.98"},
        {"SDI2ResPicker", "1080i", {"50", "59.94", "60"}, "50"},
    };
    for (const Step& S : Steps) {
        Pick(S.Picker, S.Mode);
        EXPECT_EQ(Items(Combo("RefreshPicker")), S.Rates) << S.Picker << " " << S.Mode;
        EXPECT_EQ(Combo("RefreshPicker")->currentText(), S.Chosen) << S.Picker << " " << S.Mode;
    }
    // A rebuild of the output pickers keeps the choices.
    Refresh();
    EXPECT_EQ(Combo("SDI2ResPicker")->currentText(), "1080i");
    EXPECT_EQ(Combo("RefreshPicker")->currentText(), "50");
}

TEST_F(CreatorWindow, AdapterNumbersAndAddresses) {
    ShowCreator();
    Refresh();
    QComboBox* Adapters = Combo("AdapterBox");
    auto* Address = Child<QLineEdit>("IPEdit");
    // The address shows the chosen adapter's IP and cannot be edited.
    EXPECT_TRUE(Address->isReadOnly());

    // The item numbered 2 is adapter index 1; the choice outlives a refresh.
    QTest::keyClick(Adapters, Qt::Key_Down);
    EXPECT_EQ(Adapters->currentText(), "Adapter 2");
    EXPECT_EQ(Address->text(), "10.10.0.21");
    Refresh();
    EXPECT_EQ(Adapters->currentText(), "Adapter 2");
    EXPECT_EQ(Address->text(), "10.10.0.21");

    // A primary with two adapters: the third does not answer.
    std::string Log = CaptureStderr([&] { Choose("PrimarySelect", "127.0.0.2"); });
    EXPECT_EQ(Items(Adapters), QStringList({"Adapter 1", "Adapter 2"}));
    EXPECT_NE(Log.find("WARNING: "), std::string::npos) << Log;
    EXPECT_NE(Log.find(" PopulateNetworkWidgets:"), std::string::npos) << Log;
    EXPECT_NE(Log.find(": Unable to get network info for adapter ID 2\n"), std::string::npos) << Log;
    // "Adapter 2" stays chosen across the change of primary because the new one also has it; the
    // address shown is the new unit's.
    EXPECT_EQ(Adapters->currentText(), "Adapter 2");
    EXPECT_EQ(Address->text(), "10.20.0.2");

    // Back to a primary with four: "Adapter 2" again, with this unit's address.
    Choose("PrimarySelect", "127.0.0.1");
    QTest::keyClick(Adapters, Qt::Key_Down);
    Choose("PrimarySelect", "127.0.0.4");
    Choose("PrimarySelect", "127.0.0.2");
    Choose("PrimarySelect", "127.0.0.1");
    QTest::keyClick(Adapters, Qt::Key_Down);
    // ASSERT, not EXPECT: the steps after this depend on Adapter 2 being chosen after the walk
    // through primaries with fewer adapters.
    ASSERT_EQ(Adapters->currentText(), "Adapter 2");
    LoadNetwork([](std::vector<SimNetwork::UnitDef>& Units) {
        // Three more addresses for the fourth unit give the Pento adapters 2 to 4, with Adapter 2
        // at 10.40.0.2.
        Units[3].MoreIPs = {"10.40.0.2", "10.40.0.3", "10.40.0.4"};
    });
    Refresh();
    Choose("PrimarySelect", "127.0.0.4");
    EXPECT_EQ(Adapters->currentText(), "Adapter 2");
    EXPECT_EQ(Address->text(), "10.40.0.2");

    // An adapter that fails when chosen, and an item without the prefix.
    TamselSim::FailNextCalls("GetIP", 1, Tamsel::TAMSEL_STATUS_FAILED);
    Log = CaptureStderr([&] { QTest::keyClick(Adapters, Qt::Key_Down); });
    EXPECT_NE(Log.find(" OnAdapterBoxChanged:"), std::string::npos) << Log;
    EXPECT_NE(Log.find(": Failed to get net info for adapter 2\n"), std::string::npos) << Log;
    EXPECT_EQ(Address->text(), "10.40.0.2");
    // An item without the "Adapter" prefix has no number to read, so choosing it logs an error and
    // the address stays.
    Adapters->addItem("Wired");
    Log = CaptureStderr([&] { QTest::keyClick(Adapters, Qt::Key_End); });
    EXPECT_NE(Log.find("ERROR: "), std::string::npos) << Log;
    EXPECT_NE(Log.find(": Invalid data detected! Got \"Wired\".\n"), std::string::npos) << Log;
    EXPECT_EQ(Address->text(), "10.40.0.2");
}

// Logged when it appears, not again at each refresh while it lasts.
TEST_F(CreatorWindow, UnreachablePrimaryIsLoggedAndLeavesThePickers) {
    const QStringList Before = Items(Combo("SDI1ResPicker"));
    // Two GetUnitID failures: the refresh run by showing logs the error, lists no adapters and
    // leaves the pickers as they were before the show.
    TamselSim::FailNextCalls("GetUnitID", 2, Tamsel::TAMSEL_STATUS_NETWORKERROR);
    std::string Log = CaptureStderr([&] { ShowCreator(); });
    EXPECT_NE(Log.find("ERROR: "), std::string::npos) << Log;
    EXPECT_NE(Log.find(" PopulateNetworkWidgets:"), std::string::npos) << Log;
    EXPECT_NE(Log.find(": Unable to establish a connection to 127.0.0.1\n"), std::string::npos) << Log;
    EXPECT_EQ(Combo("AdapterBox")->count(), 0);
    EXPECT_EQ(Items(Combo("SDI1ResPicker")), Before);
    // The second failure is used by this refresh and is not logged again; the call count of 2
    // shows the unit was still asked.
    Log = CaptureStderr([&] { Refresh(); });
    EXPECT_EQ(Log, "");
    EXPECT_EQ(TamselSim::CallCount("GetUnitID"), 2);
    // Reachable again: its adapters.
    Refresh();
    EXPECT_EQ(Combo("AdapterBox")->count(), 4);
}

TEST_F(CreatorWindow, OpenedFromTheMenuAndTheChooserAndLeadingBackToIt) {
    // The "new" menu action opens the creator.
    Window->findChild<QAction*>("NewMenuItem")->trigger();
    EXPECT_TRUE(Creator->isVisible());
    Creator->hide();

    // QPointer becomes null once the chooser is deleted, so the check can be made after the
    // deletion.
    QPointer<TamselChooser> Chooser = new TamselChooser(Window.get());
    Chooser->show();
    QTest::mouseClick(Chooser->findChild<QPushButton*>("CreateButton"), Qt::LeftButton);
    // Deferred deletions are run now, so a chooser removed with deleteLater is gone before the
    // isNull check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Chooser.isNull());
    EXPECT_TRUE(Creator->isVisible());

    // Connect hides the creator and opens a new top-level chooser, found by scanning the top-level
    // widgets.
    QTest::mouseClick(Child<QPushButton>("ConnectButton"), Qt::LeftButton);
    EXPECT_FALSE(Creator->isVisible());
    QList<TamselChooser*> Choosers;
    for (QWidget* Top : QApplication::topLevelWidgets())
        if (auto* Found = qobject_cast<TamselChooser*>(Top))
            Choosers << Found;
    ASSERT_EQ(Choosers.size(), 1);
    EXPECT_TRUE(Choosers[0]->isVisible());
    EXPECT_EQ(Choosers[0]->Window, Window.get());
    // The test deletes the chooser it found so that it does not outlive the test.
    delete Choosers[0];
}

// With no unit tab yet the creator may be the only window: Close ends the
// program then, as closing any last window does, and keeps the choices.
TEST_F(CreatorWindow, CloseAsTheLastWindowEndsTheEventLoop) {
    ShowCreator();
    Child<QCheckBox>("NDICheck")->setChecked(true);
    Pick("SDI2ResPicker", "720p");
    // The main window is hidden, so the creator is the only window shown.
    ASSERT_FALSE(Window->isVisible());
    QSignalSpy Quitting(qApp, &QCoreApplication::aboutToQuit);
    // The click is queued with a zero-delay timer so that it runs inside the event loop started on
    // the next line; closing the last window then ends that loop.
    QTimer::singleShot(0, qApp, [this] { QTest::mouseClick(Child<QPushButton>("CloseButton"), Qt::LeftButton); });
    EXPECT_EQ(RunEventLoopGuarded(), 0);
    // aboutToQuit fires once, and the choices made before closing are still there afterwards.
    EXPECT_EQ(Quitting.count(), 1);
    EXPECT_FALSE(Creator->isVisible());
    EXPECT_TRUE(Child<QCheckBox>("NDICheck")->isChecked());
    EXPECT_EQ(Combo("SDI2ResPicker")->currentText(), "720p");
}
