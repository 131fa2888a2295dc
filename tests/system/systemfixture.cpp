/*
 * Test fixture that loads a simulated network of four units and drives the program's windows over
 * it: helpers pick items in the creator's combo boxes by shown address or by the GUID line in an
 * item's tool tip, read each unit back through a session of the test's own, and count commands
 * that change units. Modal dialogs run their own event loop, so a polling timer finds the active
 * modal widget from inside that loop. FileDialogAnswer uses one to fill in or cancel a file
 * dialog; the fixture uses another to record and close failure boxes.
 */
#include "systemfixture.h"

#include "mainwindow.h"
#include "qt_test_helpers.h"
#include "state.h"
#include "systemcreator.h"
#include "tamselview.h"

#include "TamselSim.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace SystemTest {

const std::string KonaGUID = "kona-unit";
const std::string BMDGUID = "bmd-unit";
const std::string NDIGUID = "ndi-unit";
const std::string PentoGUID = "pento-unit";
// Mixes non-ASCII letters, so a preset name must survive UTF-8 conversion both ways.
const std::string UTF8PresetName = "Ouverture – «Größe» 開幕";

// Polls for the dialog from the event loop the dialog itself runs.
struct FileDialogAnswer::Pending : QTimer {};

// Polls every 10 ms and stops at the first file dialog found, so one answer serves exactly one
// dialog.
FileDialogAnswer::FileDialogAnswer(QString File) : Timer(std::make_unique<Pending>()) {
    Timer->setInterval(10);
    QObject::connect(Timer.get(), &QTimer::timeout, [this, File] {
        auto* Dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!Dialog)
            return;
        Timer->stop();
        Seen = true;
        // Joined with ";;", the separator QFileDialog uses between filters in a single filter
        // string.
        Filter = Dialog->nameFilters().join(";;");
        DefaultSuffix = Dialog->defaultSuffix();
        AcceptMode = Dialog->acceptMode();
        FileMode = Dialog->fileMode();
        NonNative = Dialog->testOption(QFileDialog::DontUseNativeDialog);
        Modal = Dialog->isModal();
        HasParent = Dialog->parentWidget() != nullptr;
        // An empty file name cancels the dialog instead of accepting it.
        if (File.isEmpty()) {
            Dialog->reject();
            return;
        }
        // An overwrite question comes up inside accept().
        QTimer::singleShot(50, Timer.get(), [this] {
            auto* Question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (Question && Question->button(QMessageBox::Yes)) {
                Asked = true;
                Question->button(QMessageBox::Yes)->click();
            }
        });
        // Typed (QTest::keyClicks knows no key for non-ASCII letters).
        Dialog->findChild<QLineEdit*>("fileNameEdit")->setText(File);
        // Called by name through the meta-object system, since accept is a slot.
        QMetaObject::invokeMethod(Dialog, "accept");
    });
    Timer->start();
}

FileDialogAnswer::~FileDialogAnswer() = default;

// Watches for the fixture's whole life; modal boxes with any other object name are left alone.
SystemWindows::SystemWindows() : FailureWatch(std::make_unique<QTimer>()) {
    // Runs inside the box's own event loop.
    FailureWatch->setInterval(10);
    QObject::connect(FailureWatch.get(), &QTimer::timeout, [this] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!Box || Box->objectName() != State::FailureBoxName)
            return;
        // Title and text are recorded before OK closes the box, because both are gone once it is
        // destroyed.
        Failures.push_back({Box->windowTitle(), Box->text()});
        Box->button(QMessageBox::Ok)->click();
    });
    FailureWatch->start();
}

SystemWindows::~SystemWindows() = default;

void SystemWindows::SetUp() {
    // Run before each test's own steps, so every test starts on a manual clock, no round-trip
    // delay and a freshly loaded network.
    TamselSim::SetManualClock(true);
    TamselSim::SetRoundTripDelay(0);
    LoadNetwork();
}

void SystemWindows::TearDown() {
    // Widgets scheduled with deleteLater are destroyed before the simulator flushes its pending
    // events.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TamselSim::FlushEvents();
}

void SystemWindows::LoadNetwork(const std::function<void(std::vector<SimNetwork::UnitDef>&)>& Change) {
    using SimNetwork::PresetDef;
    // Only the listed fields are set; the first unit keeps UnitDef's defaults for IP and Type.
    std::vector<SimNetwork::UnitDef> Units(4);
    Units[0].GUID = KonaGUID;
    Units[0].Nickname = "Stage";
    Units[0].MoreIPs = {"10.10.0.21", "10.10.0.22", "10.10.0.23"};
    Units[0].KonaAudio = Tamsel::TAMSEL_KAC_SDI2;
    Units[0].Presets = {PresetDef(1, "Opening"), PresetDef(2, UTF8PresetName)};
    Units[1].GUID = BMDGUID;
    Units[1].IP = "127.0.0.2";
    Units[1].Type = "SERVER_TORVA";
    Units[1].Sinks = {"bmd"};
    Units[1].BMDOutputs = {{"1080p", "50"}, {"1080i", "50"}};
    Units[1].MoreIPs = {"10.20.0.2"};
    Units[2].GUID = NDIGUID;
    Units[2].IP = "127.0.0.3";
    Units[2].Type = "ZIREL";
    Units[2].Sinks = {"ndi"};
    Units[2].Presets = {PresetDef(7, "Backup loop")};
    Units[3].GUID = PentoGUID;
    Units[3].IP = "127.0.0.4";
    Units[3].Nickname = "Small";
    Units[3].Type = "SERVER_PENTO";
    Units[3].Sinks = {"kona"};
    // Runs after the defaults, so a test's edits override them or drop units.
    if (Change)
        Change(Units);
    std::string Error;
    // On failure the assertion returns from LoadNetwork only, leaving call counts unreset.
    ASSERT_TRUE(SimNetwork::Load(Units, Error)) << Error;
    // Loading calls the simulator too; resetting makes CallCount see only the test's own calls.
    TamselSim::ResetCallCounts();
}

QStringList SystemWindows::Items(QComboBox* Box) {
    QStringList Texts;
    for (int Index = 0; Index < Box->count(); ++Index)
        Texts << Box->itemText(Index);
    return Texts;
}

void SystemWindows::Choose(const char* List, const std::string& IP) {
    QComboBox* Box = Combo(List);
    const QString Text = QString::fromStdString(IP);
    for (int Index = 0; Index < Box->count(); ++Index)
        if (Box->itemText(Index) == Text || Box->itemText(Index).startsWith(Text + " - ")) {
            Box->setCurrentIndex(Index);
            return;
        }
    ADD_FAILURE() << "no item for " << IP << " in " << List;
}

void SystemWindows::ChooseUnit(const char* List, const std::string& GUID) {
    QComboBox* Box = Combo(List);
    // Newlines on both sides make the GUID a whole tool-tip line, so one GUID that prefixes
    // another cannot match.
    const QString Line = "\nGUID: " + QString::fromStdString(GUID) + "\n";
    for (int Index = 0; Index < Box->count(); ++Index)
        if (Box->itemData(Index, Qt::ToolTipRole).toString().contains(Line)) {
            Box->setCurrentIndex(Index);
            return;
        }
    ADD_FAILURE() << "no item for " << GUID << " in " << List;
}

QString SystemWindows::ChosenGUID(const char* List) {
    QComboBox* Box = Combo(List);
    // Returns the text after "GUID: " (six characters) on the current item's tool-tip line, or an
    // empty string when no line has it.
    for (const QString& Line : Box->itemData(Box->currentIndex(), Qt::ToolTipRole).toString().split('\n'))
        if (Line.startsWith("GUID: "))
            return Line.mid(6);
    return QString();
}

void SystemWindows::Pick(const char* Picker, const QString& Text) {
    QComboBox* Box = Combo(Picker);
    const int Index = Box->findText(Text);
    // The assertion returns before a missing text could set index -1.
    ASSERT_GE(Index, 0) << Text.toStdString() << " in " << Picker;
    Box->setCurrentIndex(Index);
}

void SystemWindows::ShowCreator() {
    Creator->show();
    Refresh();
}

void SystemWindows::Refresh() {
    Creator->RefreshLANTamsels();
}

std::string SystemWindows::Create() {
    // Only what the click writes to standard error is returned; standard output is left
    // uncaptured.
    return CaptureStderr([this] { QTest::mouseClick(Child<QPushButton>("CreateButton"), Qt::LeftButton); });
}

std::vector<Tamsel::Preset> SystemWindows::PresetsOf(const std::string& IP) {
    Tamsel::Session Unit(IP, 1);
    std::vector<Tamsel::Preset> Presets;
    EXPECT_EQ(Unit.GetPresets(Presets), Tamsel::TAMSEL_STATUS_OK) << IP;
    return Presets;
}

std::vector<Tamsel::Asset> SystemWindows::AssetsOf(const std::string& IP) {
    Tamsel::Session Unit(IP, 1);
    std::vector<Tamsel::Asset> Assets;
    EXPECT_EQ(Unit.GetAssets(Assets), Tamsel::TAMSEL_STATUS_OK) << IP;
    return Assets;
}

Tamsel::KonaHardwareState SystemWindows::KonaOf(const std::string& IP) {
    Tamsel::Session Unit(IP, 1);
    // Zeroed, so a failed read returns an all-zero state next to the reported failure.
    Tamsel::KonaHardwareState State{};
    EXPECT_EQ(Unit.GetKonaHardwareState(State), Tamsel::TAMSEL_STATUS_OK) << IP;
    return State;
}

Tamsel::LANTamsel SystemWindows::Listed(const std::string& GUID) {
    for (const Tamsel::LANTamsel& Unit : Tamsel::GetLANTamsels())
        if (Unit.GUID == GUID)
            return Unit;
    ADD_FAILURE() << GUID << " is not listed";
    // Returned after the failure so callers still get a value to compare.
    return {};
}

int SystemWindows::Changes() {
    int Count = 0;
    // Only commands that alter a unit; reads such as GetAssets are not counted.
    for (const char* Command :
         {"DeleteAsset", "DeletePreset", "SetKonaHardwareMode", "SetBMDResolution", "DeconfigureSync", "AddMirror"})
        Count += TamselSim::CallCount(Command);
    return Count;
}

int SystemWindows::Tabs() const {
    return Window->findChild<QTabWidget*>("TamselTabs")->count();
}

TamselView* SystemWindows::ViewAt(int Index) const {
    return qobject_cast<TamselView*>(Window->findChild<QTabWidget*>("TamselTabs")->widget(Index));
}

} // namespace SystemTest
