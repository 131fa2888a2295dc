// State files: what Save writes, what Load sends, and the failures that must
// leave the file and the unit as they were.
#include "core/statefile.h"

#include "TamselSession.h"
#include "TamselSim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Lets the simulator be told or asked about the demo unit, as in SetNextDownloadState and
// LastUploadState.
const std::string KonaGUID = "3f6c1d2e-7a41-4c5b-9e10-00000000a001"; // the demo unit at 127.0.0.1
// A std::string copy, so test contents can be built by concatenation.
const std::string Delim = StateFile::TMST_DELIM;

// Each test starts from the demo simulation with a manual clock, zeroed call counts, a fresh
// session to the demo unit, and an empty folder.
class StateFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        TamselSim::SetManualClock(true);
        TamselSim::LoadDemo();
        TamselSim::ResetCallCounts();
        // Created after LoadDemo, so the session connects to the freshly loaded unit.
        Unit = std::make_unique<Tamsel::Session>("127.0.0.1", 1);
        ASSERT_TRUE(Unit->Connected());
        ASSERT_TRUE(Folder.isValid());
    }
    void TearDown() override { TamselSim::FlushEvents(); }

    QString PathOf(const char* Name) const { return Folder.filePath(Name); }
    static QByteArray Read(const QString& Path) {
        QFile File(Path);
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    }
    // An ASSERT here returns only from this helper. The calling test carries on after a failed
    // write.
    static void Write(const QString& Path, const QByteArray& Content) {
        QFile File(Path);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        ASSERT_EQ(File.write(Content), Content.size());
    }
    // Both texts come from one download. A status other than OK is recorded as a failure while the
    // texts are still returned.
    std::pair<std::string, std::string> Download() {
        std::string First, Second;
        EXPECT_EQ(Unit->DownloadState(First, Second), Tamsel::TAMSEL_STATUS_OK);
        return {First, Second};
    }
    // What Action logged on standard error (kept in memory: the full-disk
    // case limits the size of every file the process writes).
    static std::string Logged(const std::function<void()>& Action) {
        std::ostringstream Buffer;
        std::streambuf* Old = std::cerr.rdbuf(Buffer.rdbuf());
        Action();
        std::cerr.rdbuf(Old);
        return Buffer.str();
    }

    std::unique_ptr<Tamsel::Session> Unit;
    QTemporaryDir Folder;
};

} // namespace

// The separator is 14 bytes: two line feeds, the 10 characters of TMST_DELIM, and two line feeds.
// Compose of two empty texts yields the separator alone, and bytes above 0x7F pass through
// unchanged.
TEST(StateFileFormat, ComposeJoinsTheTextsWithTheSeparator) {
    EXPECT_EQ(Delim.size(), 14u);
    EXPECT_EQ(Delim, "\n\nTMST_DELIM\n\n");
    EXPECT_EQ(StateFile::Compose("", ""), QByteArray(Delim.c_str()));
    EXPECT_EQ(StateFile::Compose("ab", "c\xff"), QByteArray("ab\n\nTMST_DELIM\n\nc\xff"));
}

// Expected results: "a" + Delim + "b" + Delim + "c" splits into "a" and "b", so the second text
// ends at the next separator and "c" is dropped. A NUL ends the second text. A NUL before the
// separator means no split at all. "a\n\nTMST_DELIM\nb" lacks the final line feed, so it holds
// only 13 of the 14 separator bytes and does not split.
TEST(StateFileFormat, SplitTable) {
    struct Case {
        const char* What;
        std::string Content;
        bool Splits;
        std::string First, Second;
    };
    const Case Cases[] = {
        {"plain", "a" + Delim + "b", true, "a", "b"},
        {"separator first", Delim + "b", true, "", "b"},
        {"separator only", Delim, true, "", ""},
        {"separator twice", "a" + Delim + "b" + Delim + "c", true, "a", "b"},
        {"line feeds beside it", "a\n" + Delim + "\nb", true, "a\n", "\nb"},
        {"no separator", "a\n\nTMST_DELIM\nb", false, "", ""},
        {"empty", "", false, "", ""},
        {"NUL before the separator", std::string("a\0", 2) + Delim + "b", false, "", ""},
        {"NUL in the second text", "a" + Delim + std::string("b\0c", 3), true, "a", "b"},
        {"bytes above 0x7F", "\xc3\xa9t\xc3\xa9\xff" + Delim + "\x80\xfe", true, "\xc3\xa9t\xc3\xa9\xff", "\x80\xfe"},
    };
    for (const Case& C : Cases) {
        // Both outputs start as "untouched". A case that claims to split but leaves an output
        // unassigned then shows up as a mismatch.
        std::string First = "untouched", Second = "untouched";
        const bool Splits = StateFile::Split(QByteArray(C.Content.data(), int(C.Content.size())), First, Second);
        EXPECT_EQ(Splits, C.Splits) << C.What;
        if (C.Splits) {
            EXPECT_EQ(First, C.First) << C.What;
            EXPECT_EQ(Second, C.Second) << C.What;
        }
    }
}

TEST_F(StateFileTest, SaveWritesTheDownloadAsItIs) {
    const QString Path = PathOf("unit.tmst");
    const auto State = Download();
    ASSERT_TRUE(StateFile::Save(*Unit, Path));
    const QByteArray Saved = Read(Path);
    EXPECT_EQ(Saved, StateFile::Compose(State.first, State.second));
    // Nothing is appended after the second text.
    EXPECT_FALSE(Saved.endsWith("\n\n"));

    // Empty texts give exactly the separator, over the earlier file.
    TamselSim::SetNextDownloadState(KonaGUID, "", "");
    ASSERT_TRUE(StateFile::Save(*Unit, Path));
    EXPECT_EQ(Read(Path), QByteArray(Delim.c_str()));
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files), QStringList{"unit.tmst"});
}

// Each failure leaves the earlier file byte for byte and nothing beside it.
TEST_F(StateFileTest, FailedSaveKeepsTheEarlierFile) {
    struct Case {
        const char* What;
        std::function<void()> Arrange;
        std::string Logged;
    };
    // Returns a closure that arms the next download with the given texts. The texts are captured
    // by value so the case table can outlive the arguments.
    const auto Download = [](std::string First, std::string Second) {
        return [=] { TamselSim::SetNextDownloadState(KonaGUID, First, Second); };
    };
    // The cases are a refused download and texts whose file Split would not recover exactly. For
    // example, "a\n\nTMST_DELIM\n" followed by the separator first matches the separator at index
    // 1, giving "a".
    const Case Cases[] = {
        {"download refused", [] { TamselSim::FailNextCalls("DownloadState", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR); },
         "TamselUI: WARNING: "},
        {"separator in the first text", Download("a" + Delim + "b", "c"), "would not load back"},
        {"separator in the second text", Download("a", "b" + Delim), "would not load back"},
        {"first text ending in most of a separator", Download("a\n\nTMST_DELIM\n", "b"), "would not load back"},
        {"NUL byte", Download("a", std::string("b\0c", 3)), "would not load back"},
        {"state one byte too large to load", Download(std::string(StateFile::MaximumSize - Delim.size(), 'x'), "y"),
         "larger than 256 MiB and would not load back"},
    };
    const QString Path = PathOf("unit.tmst");
    const QByteArray Old = "the earlier state";
    for (const Case& C : Cases) {
        // Every case starts from the same earlier content.
        Write(Path, Old);
        C.Arrange();
        bool Saved = true;
        std::string Failure;
        const std::string Log = Logged([&] { Saved = StateFile::Save(*Unit, Path, &Failure); });
        EXPECT_FALSE(Saved) << C.What;
        EXPECT_NE(Log.find(C.Logged), std::string::npos) << C.What << ": " << Log;
        // The message returned through Failure is the one logged after ": ".
        EXPECT_NE(Log.find(": " + Failure + "\n"), std::string::npos) << C.What << ": " << Failure;
        EXPECT_NE(Log.find("TamselUI: WARNING: "), std::string::npos) << C.What;
        EXPECT_EQ(Read(Path), Old) << C.What;
        EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"unit.tmst"}) << C.What;
    }
    // Without a Failure pointer the message is still logged, ending with the code's explanation.
    EXPECT_NE(Logged([&] {
                  TamselSim::FailNextCalls("DownloadState", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
                  StateFile::Save(*Unit, Path);
              }).find("Failed to download state! Got code 5 (the unit is not on the network)\n"),
              std::string::npos);
}

// A disk that fills up during the write: the file size limit makes the write
// fail the same way.
TEST_F(StateFileTest, FullDiskKeepsTheEarlierFile) {
    const QString Path = PathOf("unit.tmst");
    const QByteArray Old = "the earlier state";
    Write(Path, Old);
    // The composed state is more than 64 bytes, so the 64-byte limit below cuts the write partway
    // through.
    ASSERT_GT(StateFile::Compose(Download().first, Download().second).size(), 64);

    rlimit Saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Saved), 0);
    // With SIGXFSZ ignored, exceeding the size limit makes write fail with an error instead of
    // ending the process.
    const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit Small = Saved;
    // Only the soft limit is lowered, so raising it back needs no privilege.
    Small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
    bool Written = true;
    const std::string Log = Logged([&] { Written = StateFile::Save(*Unit, Path); });
    // Restored straight after Save, before any assertion, so the assertions never run under the
    // small limit.
    setrlimit(RLIMIT_FSIZE, &Saved);
    std::signal(SIGXFSZ, OldHandler);

    EXPECT_FALSE(Written);
    EXPECT_NE(Log.find("WARNING: "), std::string::npos) << Log;
    EXPECT_NE(Log.find(": Failed to write save state to path " + Path.toStdString() + ", unable to write it whole.\n"),
              std::string::npos)
        << Log;
    EXPECT_EQ(Read(Path), Old);
    // Hidden files are listed too, so a partly written temporary file would be caught.
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"unit.tmst"});
}

TEST_F(StateFileTest, SaveIntoAMissingFolderWritesNothing) {
    const QString Path = PathOf("missing/unit.tmst");
    bool Written = true;
    const std::string Log = Logged([&] { Written = StateFile::Save(*Unit, Path); });
    EXPECT_FALSE(Written);
    EXPECT_NE(Log.find(": Failed to write save state to path " + Path.toStdString() + ", unable to open for write.\n"),
              std::string::npos)
        << Log;
    // The failed open created nothing at the path.
    EXPECT_FALSE(QFile::exists(Path));
}

// What the unit receives for each file: nothing at all, or the two texts
// byte for byte (refused or not).
TEST_F(StateFileTest, LoadSendsWhatTheFileHolds) {
    const auto State = Download();
    struct Case {
        const char* What;
        std::string Content;
        bool Sent;
        std::string First, Second;
        bool Result;
        std::string Logged;
    };
    // Examples: "separator first" sends an empty first text, which the unit refuses with code 1,
    // so Load returns false. "cut inside the separator" keeps 7 of the 14 separator bytes and
    // sends nothing. "NUL inside" sends the texts up to the NUL and succeeds.
    const Case Cases[] = {
        {"a saved state", State.first + Delim + State.second, true, State.first, State.second, true, ""},
        {"separator first", Delim + State.second, true, "", State.second, false,
         "Failed to upload state! Got code 1 (the command failed on the unit)\n"},
        {"separator twice", State.first + Delim + State.second + Delim + "tail", true, State.first, State.second, true,
         ""},
        {"no separator", State.first, false, "", "", false, "holds no state separator"},
        {"empty", "", false, "", "", false, "holds no state separator"},
        {"cut inside the separator", State.first + Delim.substr(0, 7), false, "", "", false,
         "holds no state separator"},
        {"cut inside the second text", State.first + Delim + State.second.substr(0, State.second.size() / 2), true,
         State.first, State.second.substr(0, State.second.size() / 2), false,
         "Failed to upload state! Got code 1 (the command failed on the unit)\n"},
        {"NUL inside", State.first + Delim + State.second + std::string("\0tail", 5), true, State.first, State.second,
         true, ""},
        {"NUL before the separator", std::string("a\0", 2) + Delim + "b", false, "", "", false,
         "holds no state separator"},
        {"bytes above 0x7F", "\xc3\xa9\xff" + Delim + "\x80", true, "\xc3\xa9\xff", "\x80", false,
         "Failed to upload state! Got code 1 (the command failed on the unit)\n"},
    };
    const QString Path = PathOf("load.tmst");
    for (const Case& C : Cases) {
        // Reloading the demo clears the previous case's upload, and the session then reconnects to
        // the reloaded unit.
        TamselSim::LoadDemo();
        ASSERT_TRUE(Unit->Reconnect());
        Write(Path, QByteArray(C.Content.data(), int(C.Content.size())));
        // Starts opposite to the expected result, so an unassigned result cannot pass.
        bool Result = !C.Result;
        const std::string Log = Logged([&] { Result = StateFile::Load(*Unit, Path); });
        EXPECT_EQ(Result, C.Result) << C.What;
        std::string First, Second;
        ASSERT_EQ(TamselSim::LastUploadState(KonaGUID, First, Second), C.Sent) << C.What;
        if (C.Sent) {
            EXPECT_EQ(First, C.First) << C.What;
            EXPECT_EQ(Second, C.Second) << C.What;
        }
        // A case expected to log nothing must leave standard error completely empty.
        if (C.Logged.empty())
            EXPECT_EQ(Log, "") << C.What;
        else
            EXPECT_NE(Log.find(C.Logged), std::string::npos) << C.What << ": " << Log;
    }
}

// Asked of the file system before anything is opened: a FIFO would block,
// a huge file would be read into memory whole.
TEST_F(StateFileTest, LoadReadsOnlyARegularFileOfBoundedSize) {
    const QString Fifo = PathOf("pipe.tmst");
    // Nothing writes to this FIFO, so opening it for reading would wait.
    ASSERT_EQ(mkfifo(Fifo.toLocal8Bit().constData(), 0600), 0);
    const QString Huge = PathOf("huge.tmst");
    {
        QFile File(Huge);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        ASSERT_TRUE(File.resize(StateFile::MaximumSize + 1)); // sparse: no disk space used
    }
    // The message gives the exact byte count, MaximumSize + 1.
    const std::string HugeSize = std::to_string(StateFile::MaximumSize + 1);
    // The folder and the missing file are refused by the same check. For a missing file, the
    // message ends right after the path.
    const std::pair<QString, std::string> Cases[] = {
        {Fifo, "Failed to acquire info about load file " + Fifo.toStdString() + ", it is not a regular file."},
        {Huge, "Load file " + Huge.toStdString() + " is too large: " + HugeSize + " bytes, more than 256 MiB."},
        {Folder.path(),
         "Failed to acquire info about load file " + Folder.path().toStdString() + ", it is not a regular file."},
        {PathOf("missing.tmst"), "Failed to acquire info about load file " + PathOf("missing.tmst").toStdString()},
    };
    for (const auto& [Path, Message] : Cases) {
        bool Result = true;
        std::string Failure;
        const std::string Log = Logged([&] { Result = StateFile::Load(*Unit, Path, &Failure); });
        EXPECT_FALSE(Result) << Path.toStdString();
        EXPECT_NE(Log.find("WARNING: "), std::string::npos) << Log;
        EXPECT_NE(Log.find(": " + Message + "\n"), std::string::npos) << Log;
        EXPECT_EQ(Failure, Message);
    }
    // No case reached the unit: UploadState was never called, and nothing was recorded as
    // uploaded.
    std::string First, Second;
    EXPECT_FALSE(TamselSim::LastUploadState(KonaGUID, First, Second));
    EXPECT_EQ(TamselSim::CallCount("UploadState"), 0);
}

// A file marked read-only is not replaced, even where the user could (root);
// a writable one is replaced with the permissions it had.
TEST_F(StateFileTest, SaveRefusesAReadOnlyFileAndKeepsTheModeOfAReplacedOne) {
    const QString Path = PathOf("unit.tmst");
    // Keeps the permission bits along with the setuid, setgid and sticky bits.
    const auto ModeOf = [&] {
        struct stat Info {};
        EXPECT_EQ(stat(Path.toLocal8Bit().constData(), &Info), 0);
        return Info.st_mode & 07777;
    };
    const QByteArray Old = "the earlier state";
    // Mode 0 removes every permission. The refusal comes from the mode bits and before any
    // download, since DownloadState stays uncalled.
    for (const mode_t ReadOnly : {0444, 0400, 0}) {
        Write(Path, Old);
        ASSERT_EQ(chmod(Path.toLocal8Bit().constData(), ReadOnly), 0);
        TamselSim::ResetCallCounts();
        bool Saved = true;
        std::string Failure;
        const std::string Log = Logged([&] { Saved = StateFile::Save(*Unit, Path, &Failure); });
        EXPECT_FALSE(Saved) << ReadOnly;
        const std::string Message =
            "Failed to write save state to path " + Path.toStdString() + ", the file is read-only.";
        EXPECT_EQ(Failure, Message);
        EXPECT_NE(Log.find("WARNING: "), std::string::npos) << Log;
        EXPECT_NE(Log.find(": " + Message + "\n"), std::string::npos) << Log;
        EXPECT_EQ(TamselSim::CallCount("DownloadState"), 0);
        EXPECT_EQ(ModeOf(), ReadOnly);
        // Write access is restored so the content can be read back and the next iteration's Write
        // can open the file.
        ASSERT_EQ(chmod(Path.toLocal8Bit().constData(), 0600), 0);
        EXPECT_EQ(Read(Path), Old);
    }
    // Any write bit, for owner, group or others, lets the file be replaced. With 0460 even the
    // owner has only read access.
    for (const mode_t Writable : {0640, 0604, 0620, 0755, 0460}) {
        Write(Path, Old);
        ASSERT_EQ(chmod(Path.toLocal8Bit().constData(), Writable), 0);
        std::string Failure = "untouched";
        EXPECT_TRUE(StateFile::Save(*Unit, Path, &Failure)) << Writable;
        // A successful save leaves the Failure string as it was.
        EXPECT_EQ(Failure, "untouched");
        EXPECT_EQ(ModeOf(), Writable);
        EXPECT_EQ(Read(Path), StateFile::Compose(Download().first, Download().second));
    }
}

// A replaced file keeps its owner and group besides its mode: operators
// sharing a show folder through a group keep their access to it.
TEST_F(StateFileTest, SaveKeepsTheOwnerAndGroupOfAReplacedFile) {
    const QString Path = PathOf("shared.tmst");
    Write(Path, "the earlier state");
    const QByteArray Name = Path.toLocal8Bit();
    // Root may give the file any owner and group. Another user may only choose its own uid and a
    // group it belongs to.
    const bool Root = geteuid() == 0;
    // As root any owner will do; otherwise the user's own and one of its groups.
    const uid_t Owner = Root ? 4321 : geteuid();
    gid_t Group = Root ? 4322 : getegid();
    if (!Root) {
        gid_t Groups[64];
        // For a user in more than 64 groups getgroups returns -1, the loop does not run, and the
        // test is skipped.
        const int Count = getgroups(64, Groups);
        // Picks the last supplementary group that differs from the effective group.
        for (int I = 0; I < Count; ++I)
            if (Groups[I] != getegid())
                Group = Groups[I];
        if (Group == getegid())
            GTEST_SKIP() << "the user belongs to one group only";
    }
    ASSERT_EQ(chown(Name.constData(), Owner, Group), 0);
    // A group-writable mode, so keeping the group keeps the group's write access.
    ASSERT_EQ(chmod(Name.constData(), 0664), 0);

    ASSERT_TRUE(StateFile::Save(*Unit, Path));
    struct stat Info {};
    ASSERT_EQ(stat(Name.constData(), &Info), 0);
    EXPECT_EQ(Info.st_uid, Owner);
    EXPECT_EQ(Info.st_gid, Group);
    // The mode survives the replacement along with the owner and group.
    EXPECT_EQ(Info.st_mode & 07777, 0664u);
    EXPECT_EQ(Read(Path), StateFile::Compose(Download().first, Download().second));
}
// A path that names no regular file (a FIFO, a device, a folder, directly or
// through a link) is refused: replacing it would put a file where the system
// keeps something else.
TEST_F(StateFileTest, SaveRefusesWhatIsNoRegularFile) {
    const QString Fifo = PathOf("fifo.tmst");
    ASSERT_EQ(mkfifo(QFile::encodeName(Fifo).constData(), 0644), 0);
    const QString Device = PathOf("null.tmst");
    // Without the privilege to make device nodes, the call fails and the device case is skipped.
    const bool HasDevice = mknod(QFile::encodeName(Device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const QString Link = PathOf("link.tmst");
    // A link to the FIFO, so the check must follow the link rather than stop at the link itself.
    ASSERT_TRUE(QFile::link(Fifo, Link));
    const QString Dir = PathOf("dir.tmst");
    ASSERT_TRUE(QDir().mkdir(Dir));
    for (const QString& Path : {Fifo, Device, Link, Dir}) {
        if (Path == Device && !HasDevice)
            continue; // making a device takes root
        SCOPED_TRACE(Path.toStdString());
        std::string Failure;
        bool Written = true;
        const std::string Log = Logged([&] { Written = StateFile::Save(*Unit, Path, &Failure); });
        EXPECT_FALSE(Written);
        const std::string Expected =
            "Failed to write save state to path " + Path.toStdString() + ", it is not a regular file.";
        EXPECT_EQ(Failure, Expected);
        EXPECT_NE(Log.find("WARNING: "), std::string::npos) << Log;
        EXPECT_NE(Log.find(": " + Expected + "\n"), std::string::npos) << Log;
        // Each refusal comes before any download.
        EXPECT_EQ(TamselSim::CallCount("DownloadState"), 0);
    }
    // None of the paths was replaced: the FIFO is still no regular file, the link is still a link,
    // and the device, if made, is still no file.
    EXPECT_FALSE(QFileInfo(Fifo).isFile());
    EXPECT_TRUE(QFileInfo(Link).isSymLink());
    EXPECT_TRUE(!HasDevice || !QFileInfo(Device).isFile());
}
