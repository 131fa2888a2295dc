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

using namespace SystemTest;

namespace {

class StateCommands : public SystemWindows {
protected:
    void SetUp() override {
        SystemWindows::SetUp();
        ASSERT_TRUE(Folder.isValid());
        ASSERT_TRUE(OpenUnitView("127.0.0.1"));
        ASSERT_TRUE(OpenUnitView("127.0.0.3"));
        Current(0);
    }
    void Current(int Tab) { Window->findChild<QTabWidget*>("TamselTabs")->setCurrentIndex(Tab); }
    void Trigger(const char* Action) { Window->findChild<QAction*>(Action)->trigger(); }
    std::pair<std::string, std::string> Download(const std::string& IP) {
        Tamsel::Session Unit(IP, 1);
        std::pair<std::string, std::string> State;
        EXPECT_EQ(Unit.DownloadState(State.first, State.second), Tamsel::TAMSEL_STATUS_OK);
        return State;
    }
    static QByteArray Read(const QString& Path) {
        QFile File(Path);
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    }

    QTemporaryDir Folder;
};

} // namespace

TEST_F(StateCommands, SaveThenLoadOnTheSameAndAnotherUnit) {
    const auto Saved = Download("127.0.0.1");
    FileDialogAnswer SaveAnswer(Folder.filePath("Spectacle é & «1»"));
    Trigger("SaveMenuItem");
    ASSERT_TRUE(SaveAnswer.Seen);
    EXPECT_EQ(SaveAnswer.Filter, "Tamsel state files (*.tmst)");
    EXPECT_EQ(SaveAnswer.AcceptMode, QFileDialog::AcceptSave);
    EXPECT_EQ(SaveAnswer.FileMode, QFileDialog::AnyFile);
    EXPECT_EQ(SaveAnswer.DefaultSuffix, "tmst");
    EXPECT_TRUE(SaveAnswer.NonNative);
    EXPECT_TRUE(SaveAnswer.Modal);
    EXPECT_FALSE(SaveAnswer.HasParent);
    // Typed without an extension, saved with ".tmst".
    const QString File = Folder.filePath("Spectacle é & «1».tmst");
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files), QStringList{"Spectacle é & «1».tmst"});
    EXPECT_EQ(Read(File), StateFile::Compose(Saved.first, Saved.second));

    // The unit changes; loading the file restores it byte for byte.
    {
        Tamsel::Session Unit("127.0.0.1", 1);
        ASSERT_EQ(Unit.DeletePreset(2), Tamsel::TAMSEL_STATUS_OK);
        ASSERT_EQ(Unit.SetUnitNickname("Changed"), Tamsel::TAMSEL_STATUS_OK);
    }
    ASSERT_NE(Download("127.0.0.1"), Saved);
    FileDialogAnswer LoadAnswer(File);
    Trigger("LoadMenuItem");
    ASSERT_TRUE(LoadAnswer.Seen);
    EXPECT_EQ(LoadAnswer.Filter, "Tamsel state files (*.tmst)");
    EXPECT_EQ(LoadAnswer.AcceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(LoadAnswer.FileMode, QFileDialog::ExistingFile);
    EXPECT_EQ(LoadAnswer.DefaultSuffix, "");
    EXPECT_TRUE(LoadAnswer.NonNative);
    EXPECT_EQ(Download("127.0.0.1"), Saved);

    // Another unit takes the saved presets, the UTF-8 name unchanged.
    Current(1);
    FileDialogAnswer OtherAnswer(File);
    Trigger("LoadMenuItem");
    ASSERT_TRUE(OtherAnswer.Seen);
    const std::vector<Tamsel::Preset> Presets = PresetsOf("127.0.0.3");
    ASSERT_EQ(Presets.size(), 2u);
    EXPECT_EQ(Presets[0].Name, "Opening");
    EXPECT_EQ(Presets[1].Name, UTF8PresetName);
    EXPECT_EQ(Download("127.0.0.3").first, Saved.first);
}

TEST_F(StateCommands, CancelledDialogsTouchNothing) {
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
    const QString File = Folder.filePath("kept.tmst");
    {
        QFile Old(File);
        ASSERT_TRUE(Old.open(QIODevice::WriteOnly));
        Old.write("earlier");
    }
    TamselSim::FailNextCalls("DownloadState", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
    FileDialogAnswer Answer(File);
    const std::string Log = CaptureStderr([this] { Trigger("SaveMenuItem"); });
    EXPECT_TRUE(Answer.Asked);
    EXPECT_NE(Log.find(": Failed to download state! Got code 5\n"), std::string::npos) << Log;
    EXPECT_EQ(Read(File), "earlier");
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.tmst"});

    FileDialogAnswer Again(File);
    Trigger("SaveMenuItem");
    EXPECT_TRUE(Again.Asked);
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
        ASSERT_EQ(Old.write(Saved), Saved.size());
    }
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
    EXPECT_FALSE(TamselSim::LastUploadState(KonaGUID, First, Second));
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"offline.tmst"});
}
