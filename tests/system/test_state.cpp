// "Save system state" and "Load system state" of the main window: the file
// dialogs and the round trip through a file, on the same and another unit.
#include "systemfixture.h"

#include "core/statefile.h"
#include "mainwindow.h"
#include "qt_test_helpers.h"
#include "tamselview.h"

#include "TamselSim.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <sys/stat.h>

using namespace SystemTest;

namespace {

class StateCommands : public SystemWindows {
protected:
    // Checks the temporary folder and both views before any test body runs. A failed assertion
    // here ends the test before it touches either unit.
    void SetUp() override {
        SystemWindows::SetUp();
        ASSERT_TRUE(Folder.isValid());
        ASSERT_TRUE(OpenUnitView("127.0.0.1"));
        ASSERT_TRUE(OpenUnitView("127.0.0.3"));
        Current(0);
    }
    // Selects which tab's unit the Save and Load commands act on. The tab widget is found by its
    // object name, and the lookup result is used without a null check.
    void Current(int Tab) { Window->findChild<QTabWidget*>("TamselTabs")->setCurrentIndex(Tab); }
    // Fires a menu action by its object name, which is the same path a menu click takes. Like
    // Current, it dereferences the lookup without a check.
    void Trigger(const char* Action) { Window->findChild<QAction*>(Action)->trigger(); }
    // Reads the unit's state over a session of its own, apart from the window, so files and loads
    // are compared with what the unit really holds. A status other than OK is recorded as a test
    // failure, but the pair is still returned.
    std::pair<std::string, std::string> Download(const std::string& IP) {
        Tamsel::Session Unit(IP, 1);
        std::pair<std::string, std::string> State;
        EXPECT_EQ(Unit.DownloadState(State.first, State.second), Tamsel::TAMSEL_STATUS_OK);
        return State;
    }
    // Gives an empty array when the file cannot be opened. A missing file therefore compares
    // unequal to any nonempty state.
    static QByteArray Read(const QString& Path) {
        QFile File(Path);
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    }

    // Removed with the fixture, together with every file a dialog was answered into.
    QTemporaryDir Folder;
};

} // namespace

// The download taken before saving is the reference for the saved file and for both loads.
TEST_F(StateCommands, SaveThenLoadOnTheSameAndAnotherUnit) {
    const auto Saved = Download("127.0.0.1");
    // The answer has no extension and includes non-ASCII characters, an ampersand and guillemets.
    // The file name must survive encoding on its way to the disk.
    FileDialogAnswer SaveAnswer(Folder.filePath("Spectacle é & «1»"));
    Trigger("SaveMenuItem");
    ASSERT_TRUE(SaveAnswer.Seen);
    // The save dialog must offer only .tmst files, accept a new or existing name, add the suffix,
    // and be Qt's own dialog, modal and without a parent.
    EXPECT_EQ(SaveAnswer.Filter, "Tamsel state files (*.tmst)");
    EXPECT_EQ(SaveAnswer.AcceptMode, QFileDialog::AcceptSave);
    EXPECT_EQ(SaveAnswer.FileMode, QFileDialog::AnyFile);
    EXPECT_EQ(SaveAnswer.DefaultSuffix, "tmst");
    EXPECT_TRUE(SaveAnswer.NonNative);
    EXPECT_TRUE(SaveAnswer.Modal);
    EXPECT_FALSE(SaveAnswer.HasParent);
    // Typed without an extension, saved with ".tmst".
    const QString File = Folder.filePath("Spectacle é & «1».tmst");
    // Exactly one file exists, so the suffix was added to the typed name rather than a second file
    // being made.
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files), QStringList{"Spectacle é & «1».tmst"});
    // The file holds the reference download joined by Compose, byte for byte.
    EXPECT_EQ(Read(File), StateFile::Compose(Saved.first, Saved.second));

    // The unit changes; loading the file restores it byte for byte.
    {
        // A separate session changes a preset and the nickname, then closes at the end of the
        // scope, before the window acts again.
        Tamsel::Session Unit("127.0.0.1", 1);
        ASSERT_EQ(Unit.DeletePreset(2), Tamsel::TAMSEL_STATUS_OK);
        ASSERT_EQ(Unit.SetUnitNickname("Changed"), Tamsel::TAMSEL_STATUS_OK);
    }
    // Makes sure the unit really changed. Otherwise the equality after loading would pass without
    // any load taking place.
    ASSERT_NE(Download("127.0.0.1"), Saved);
    FileDialogAnswer LoadAnswer(File);
    Trigger("LoadMenuItem");
    ASSERT_TRUE(LoadAnswer.Seen);
    EXPECT_EQ(LoadAnswer.Filter, "Tamsel state files (*.tmst)");
    EXPECT_EQ(LoadAnswer.AcceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(LoadAnswer.FileMode, QFileDialog::ExistingFile);
    // The open dialog adds no suffix: the named file must already exist.
    EXPECT_EQ(LoadAnswer.DefaultSuffix, "");
    EXPECT_TRUE(LoadAnswer.NonNative);
    EXPECT_EQ(Download("127.0.0.1"), Saved);

    // Another unit takes the saved presets, the UTF-8 name unchanged.
    Current(1);
    FileDialogAnswer OtherAnswer(File);
    Trigger("LoadMenuItem");
    ASSERT_TRUE(OtherAnswer.Seen);
    // The second unit ends with two presets, and the second one's UTF-8 name arrives unchanged.
    const std::vector<Tamsel::Preset> Presets = PresetsOf("127.0.0.3");
    ASSERT_EQ(Presets.size(), 2u);
    EXPECT_EQ(Presets[0].Name, "Opening");
    EXPECT_EQ(Presets[1].Name, UTF8PresetName);
    // Only the first text must match on the other unit; its second text is not compared.
    EXPECT_EQ(Download("127.0.0.3").first, Saved.first);
}

TEST_F(StateCommands, CancelledDialogsTouchNothing) {
    // Both dialogs are answered with an empty path. The unit must not be called in either
    // direction, and no file may appear.
    FileDialogAnswer SaveAnswer{QString()};
    Trigger("SaveMenuItem");
    FileDialogAnswer LoadAnswer{QString()};
    Trigger("LoadMenuItem");
    EXPECT_TRUE(SaveAnswer.Seen);
    EXPECT_TRUE(LoadAnswer.Seen);
    EXPECT_EQ(TamselSim::CallCount("DownloadState"), 0);
    EXPECT_EQ(TamselSim::CallCount("UploadState"), 0);
    EXPECT_TRUE(QDir(Folder.path()).isEmpty());
}

// Saving over a file asks first; a download that fails then keeps the file.
TEST_F(StateCommands, OverwritingAsksAndAFailedDownloadKeepsTheFile) {
    // A file with known content already exists, so an overwrite would show in its bytes.
    const QString File = Folder.filePath("kept.tmst");
    {
        QFile Old(File);
        ASSERT_TRUE(Old.open(QIODevice::WriteOnly));
        Old.write("earlier");
    }
    // Only the next DownloadState fails, so the second save below reaches the unit.
    TamselSim::FailNextCalls("DownloadState", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
    FileDialogAnswer Answer(File);
    // Standard error is captured so the logged line can be matched against the box's text.
    const std::string Log = CaptureStderr([this] { Trigger("SaveMenuItem"); });
    EXPECT_TRUE(Answer.Asked);
    const std::string Failure = "Failed to download state! Got code 5 (the unit is not on the network)";
    // Only the part from ": " to the line feed is fixed. Whatever precedes it on the line is not
    // checked.
    EXPECT_NE(Log.find(": " + Failure + "\n"), std::string::npos) << Log;
    ASSERT_EQ(Failures.size(), 1u);
    EXPECT_EQ(Failures[0].Text.toStdString(), Failure);
    EXPECT_EQ(Read(File), "earlier");
    // Hidden files are listed too, so a temporary file left beside the target would also fail this
    // check.
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.tmst"});

    // The second save has no failure armed. It asks again and replaces the file with the unit's
    // current state.
    FileDialogAnswer Again(File);
    Trigger("SaveMenuItem");
    EXPECT_TRUE(Again.Asked);
    // A successful save adds no box, so the count stays at one.
    EXPECT_EQ(Failures.size(), 1u);
    const auto State = Download("127.0.0.1");
    EXPECT_EQ(Read(File), StateFile::Compose(State.first, State.second));
}

// The tab's unit went offline: saving keeps the earlier file, loading sends
// nothing that arrives, and both say why.
TEST_F(StateCommands, OfflineUnitKeepsTheFileAndTakesNothing) {
    const QString File = Folder.filePath("offline.tmst");
    const auto Before = Download("127.0.0.1");
    const QByteArray Saved = StateFile::Compose(Before.first, Before.second);
    {
        QFile Old(File);
        ASSERT_TRUE(Old.open(QIODevice::WriteOnly));
        // The number of bytes written must equal the size, so the whole reference state is on
        // disk.
        ASSERT_EQ(Old.write(Saved), Saved.size());
    }
    // The unit is taken offline for both commands and brought back before any assertion. A failing
    // ASSERT therefore cannot leave it offline.
    TamselSim::SetOnline(KonaGUID, false);
    FileDialogAnswer SaveAnswer(File);
    const std::string SaveLog = CaptureStderr([this] { Trigger("SaveMenuItem"); });
    FileDialogAnswer LoadAnswer(File);
    const std::string LoadLog = CaptureStderr([this] { Trigger("LoadMenuItem"); });
    TamselSim::SetOnline(KonaGUID, true);

    ASSERT_TRUE(SaveAnswer.Seen);
    ASSERT_TRUE(LoadAnswer.Seen);
    EXPECT_NE(SaveLog.find("WARNING: "), std::string::npos) << SaveLog;
    EXPECT_NE(SaveLog.find(": Failed to download state! Got code "), std::string::npos) << SaveLog;
    EXPECT_EQ(Read(File), Saved);
    EXPECT_NE(LoadLog.find(": Failed to upload state! Got code "), std::string::npos) << LoadLog;
    std::string First, Second;
    // No upload reached the unit while it was offline.
    EXPECT_FALSE(TamselSim::LastUploadState(KonaGUID, First, Second));
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"offline.tmst"});
    // One box per command, in order: the save's failure first, then the load's.
    ASSERT_EQ(Failures.size(), 2u);
    EXPECT_TRUE(Failures[0].Text.startsWith("Failed to download state! Got code "));
    EXPECT_TRUE(Failures[1].Text.startsWith("Failed to upload state! Got code "));
}

// Every failure is shown in a box over the window, besides its log line, and
// the operator is not left believing the show was saved or loaded.
TEST_F(StateCommands, EachFailureIsShownAsWellAsLogged) {
    const QString ReadOnly = Folder.filePath("kept.tmst");
    const QString NoSeparator = Folder.filePath("plain.tmst");
    const QString Fifo = Folder.filePath("pipe.tmst");
    const QString Huge = Folder.filePath("huge.tmst");
    const auto State = Download("127.0.0.1");
    {
        QFile File(ReadOnly);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(StateFile::Compose(State.first, State.second));
        File.close();
        // Write permission is removed after writing, leaving only read bits for owner and group.
        ASSERT_TRUE(File.setPermissions(QFile::ReadOwner | QFile::ReadGroup));
        QFile Plain(NoSeparator);
        ASSERT_TRUE(Plain.open(QIODevice::WriteOnly));
        Plain.write("no separator here");
        QFile Large(Huge);
        ASSERT_TRUE(Large.open(QIODevice::WriteOnly));
        // One byte past the limit, so only the size check can refuse it.
        ASSERT_TRUE(Large.resize(StateFile::MaximumSize + 1)); // sparse
    }
    ASSERT_EQ(mkfifo(Fifo.toLocal8Bit().constData(), 0600), 0);

    // Each case has an action, the dialog's answer, optional set-up run before the dialog, and a
    // substring the box's text must contain.
    struct Case {
        const char* Action;
        QString File;
        std::function<void()> Arrange;
        QString Shown;
    };
    const Case Cases[] = {
        {"SaveMenuItem", Folder.filePath("missing/show.tmst"), {}, "unable to open for write."},
        {"SaveMenuItem", ReadOnly, {}, "the file is read-only."},
        {"SaveMenuItem", Folder.filePath("refused.tmst"),
         [] { TamselSim::FailNextCalls("DownloadState", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR); },
         "Failed to download state! Got code 5 (the unit is not on the network)"},
        {"LoadMenuItem", NoSeparator, {}, "holds no state separator, nothing was sent."},
        {"LoadMenuItem", Fifo, {}, "Failed to acquire info about load file " + Fifo + ", it is not a regular file."},
        {"LoadMenuItem", Huge, {}, "is too large"},
        {"LoadMenuItem", ReadOnly, [] { TamselSim::FailNextCalls("UploadState", 1, Tamsel::TAMSEL_STATUS_FAILED); },
         "Failed to upload state! Got code 1 (the command failed on the unit)"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.File.toStdString());
        // Cleared per case, so each case must raise exactly one box of its own.
        Failures.clear();
        if (C.Arrange)
            C.Arrange();
        FileDialogAnswer Answer(C.File);
        const std::string Log = CaptureStderr([&] { Trigger(C.Action); });
        ASSERT_TRUE(Answer.Seen);
        ASSERT_EQ(Failures.size(), 1u) << Log;
        // The box's title follows the command that failed.
        EXPECT_EQ(Failures[0].Title, QString(C.Action) == "SaveMenuItem" ? "Save system state" : "Load system state");
        EXPECT_TRUE(Failures[0].Text.contains(C.Shown)) << Failures[0].Text.toStdString();
        // The box says what the log line says.
        EXPECT_NE(Log.find(": " + Failures[0].Text.toStdString() + "\n"), std::string::npos) << Log;
    }
    // The read-only file was neither replaced nor made writable.
    EXPECT_EQ(Read(ReadOnly), StateFile::Compose(State.first, State.second));
    // No write bit is set for owner, group or others.
    EXPECT_EQ(QFile::permissions(ReadOnly) & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther), 0);

    // A save that works shows nothing.
    Failures.clear();
    // Run after the failure cases, to show the failure path leaves nothing that stops a normal
    // save.
    FileDialogAnswer Answer(Folder.filePath("good.tmst"));
    Trigger("SaveMenuItem");
    EXPECT_TRUE(Answer.Seen);
    EXPECT_TRUE(Failures.empty());
}

namespace {

// Unlike StateCommands, opens no views. The test opens its own view at the shared address once the
// simulation with two units there is loaded.
class ReplacedUnitState : public SystemWindows {
protected:
    QTemporaryDir Folder;
};

} // namespace

// The tab's unit is replaced at its address by another unit while the file
// dialog is open, and the tab's connection check runs meanwhile: the other
// unit's state is not saved as the tab's unit's, nor is the file sent to the
// other unit, and the operator is told.
TEST_F(ReplacedUnitState, NothingReachesTheUnitThatTookTheAddressDuringTheDialog) {
    using namespace SimNetwork::Replaced;
    std::string Error;
    // Error receives the reason the shared-address simulation could not be loaded.
    ASSERT_TRUE(LoadXrayAtSharedIP(Error)) << Error;
    TamselView* View = OpenUnitView(SharedIP);
    ASSERT_TRUE(View);
    const QString File = Folder.filePath("xray.tmst");
    QByteArray Saved;
    {
        // Xray's state is downloaded at its own address and written to the file, so a wrong load
        // would give Xray's texts to Yankee.
        Tamsel::Session Xray(XrayIP, 1);
        std::string Presets, Configuration;
        ASSERT_EQ(Xray.DownloadState(Presets, Configuration), Tamsel::TAMSEL_STATUS_OK);
        Saved = StateFile::Compose(Presets, Configuration);
        QFile Out(File);
        ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
        ASSERT_EQ(Out.write(Saved), Saved.size());
    }
    // One unit leaves the shared address and the other takes it. The view's connection check then
    // runs, so the view's idea of its unit is up to date.
    const auto Swap = [View](const char* Leaving, const char* Coming) {
        TamselSim::SetOnline(Leaving, false);
        TamselSim::SetOnline(Coming, true);
        View->CheckConnection();
    };
    for (const char* Action : {"SaveMenuItem", "LoadMenuItem"}) {
        SCOPED_TRACE(Action);
        // Xray answers at the shared address when the dialog opens.
        Swap(YankeeGUID, XrayGUID);
        Failures.clear();
        // Counts are reset per action, so the zero expectations below cover this command alone.
        TamselSim::ResetCallCounts();
        // Runs in the dialog's event loop, before the dialog is answered.
        QTimer::singleShot(0, View, [&] { Swap(XrayGUID, YankeeGUID); });
        FileDialogAnswer Answer(File);
        Window->findChild<QAction*>(Action)->trigger();
        ASSERT_TRUE(Answer.Seen);
        EXPECT_EQ(TamselSim::CallCount("DownloadState"), 0);
        EXPECT_EQ(TamselSim::CallCount("UploadState"), 0);
        ASSERT_EQ(Failures.size(), 1u);
        EXPECT_EQ(Failures[0].Text, "Another unit answers at the unit's address now: the state was neither saved "
                                    "nor sent.");
    }
    QFile In(File);
    ASSERT_TRUE(In.open(QIODevice::ReadOnly));
    // The save attempt left the file exactly as written.
    EXPECT_EQ(In.readAll(), Saved);
    std::string Presets, Configuration;
    // Yankee, which held the address when the dialog was answered, received no upload.
    EXPECT_FALSE(TamselSim::LastUploadState(YankeeGUID, Presets, Configuration));
}
