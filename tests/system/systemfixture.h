#pragma once
// The program's windows (registry, main window, hidden system creator) over a
// small simulated network with a manual clock:
//   127.0.0.1  "kona-unit"  Server Miran, Kona and NDI, audio on SDI 2, four
//              adapters, two presets (one named in UTF-8) and two assets
//   127.0.0.2  "bmd-unit"   Server Torva, two BMD outputs (1080p 50, 1080i 50),
//              two adapters
//   127.0.0.3  "ndi-unit"   Zirel, NDI only, no nickname, one preset
//   127.0.0.4  "pento-unit" Server Pento, Kona only

#include "program_shell.h"
#include "sim_network.h"
#include "systemcreator.h"

#include "TamselSession.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QFileDialog;
class QTimer;

namespace SystemTest {

extern const std::string KonaGUID, BMDGUID, NDIGUID, PentoGUID;
extern const std::string UTF8PresetName;

// What the operator does in the next modal file dialog: the file it was
// given (typed into the name box; empty: the dialog is cancelled), and what
// the dialog looked like. An overwrite question is answered Yes.
struct FileDialogAnswer {
    explicit FileDialogAnswer(QString File);
    ~FileDialogAnswer();

    bool Seen = false;
    QString Filter, DefaultSuffix;
    int AcceptMode = -1, FileMode = -1;
    bool NonNative = false, Modal = false, HasParent = true, Asked = false;

private:
    struct Pending;
    std::unique_ptr<Pending> Timer;
};

// A failure message box of the state-file commands, as the operator saw it.
struct ShownFailure {
    QString Title, Text;
};

class SystemWindows : public ::testing::Test, protected ProgramShell {
protected:
    SystemWindows();
    ~SystemWindows() override;
    void SetUp() override;
    void TearDown() override;
    // Loads the units above with changes of the test's own.
    void LoadNetwork(const std::function<void(std::vector<SimNetwork::UnitDef>&)>& Change = {});

    template <typename T> T* Child(const char* Name) {
        T* Found = Creator->findChild<T*>(Name);
        EXPECT_NE(Found, nullptr) << Name;
        return Found;
    }
    QComboBox* Combo(const char* Name) { return Child<QComboBox>(Name); }
    static QStringList Items(QComboBox* Box);
    // Picks the unit at IP ("None" for none) in the list as the operator does.
    void Choose(const char* List, const std::string& IP);
    // Picks the item of the unit with this GUID (its tool tip's), for units
    // that share an address.
    void ChooseUnit(const char* List, const std::string& GUID);
    // The GUID the tool tip of a list's current item names.
    QString ChosenGUID(const char* List);
    // Picks the item with this text in a picker.
    void Pick(const char* Picker, const QString& Text);
    // Shows the creator and fills its unit lists as its timer would.
    void ShowCreator();
    void Refresh();
    // Presses Create; returns what it logged on standard error.
    std::string Create();

    // The unit's own view of things, through a session of the test's own.
    std::vector<Tamsel::Preset> PresetsOf(const std::string& IP);
    std::vector<Tamsel::Asset> AssetsOf(const std::string& IP);
    Tamsel::KonaHardwareState KonaOf(const std::string& IP);
    Tamsel::LANTamsel Listed(const std::string& GUID);
    // Commands that change a unit, all units together.
    static int Changes();
    int Tabs() const;
    TamselView* ViewAt(int Index) const;

    // The state-file failure boxes shown so far, each closed with OK as soon
    // as it came up.
    std::vector<ShownFailure> Failures;

private:
    std::unique_ptr<QTimer> FailureWatch;
};

} // namespace SystemTest
