#include "core/statefile.h"

#include "core/log.h"
#include "core/statustext.h"

#include "TamselSession.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <string>

#include <unistd.h>

namespace StateFile {

namespace {

constexpr int SeparatorSize = sizeof(TMST_DELIM) - 1;
const std::string MaximumSizeText = std::to_string(MaximumSize / (1024 * 1024)) + " MiB";

std::string Bytes(const QByteArray& Data, int From, int To) {
    return std::string(Data.constData() + From, size_t(To - From));
}

// Ends a failed Save or Load: the line opened at the call site (so it names
// Save or Load) gets Message, and Failure, when asked for, a copy for the
// operator.
bool Fail(Log::Line&& Line, const std::string& Message, std::string* Failure) {
    Line << Message;
    if (Failure)
        *Failure = Message;
    return false;
}

// The mode bits of a file, as QFileDevice permissions. Qt's "User" flags
// answer for the current user (all of them for root), so only the owner,
// group and other bits are taken.
QFileDevice::Permissions ModeBits(const QFileInfo& Info) {
    return Info.permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                 QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                 QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

// Gives the open file New the owner and group of Old where the user may:
// root any, another user only a group of its own (the owner then becomes
// that user). False when not even the group can be kept, so that those
// sharing the file through its group would lose it.
bool KeepOwnerAndGroup(const QFileDevice& New, const QFileInfo& Old) {
    const int Handle = New.handle();
    return fchown(Handle, Old.ownerId(), Old.groupId()) == 0 || fchown(Handle, uid_t(-1), Old.groupId()) == 0;
}

// A file the user may not write, or one marked read-only for everyone (which
// root could write all the same).
bool IsReadOnly(const QFileInfo& Info) {
    constexpr auto AnyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !Info.isWritable() || !(Info.permissions() & AnyWrite);
}

// What Split gives back must be what was saved; a text holding the separator
// or a NUL byte would load as something else.
bool LoadsBackAsSaved(const std::string& First, const std::string& Second) {
    std::string ReadFirst, ReadSecond;
    return Split(Compose(First, Second), ReadFirst, ReadSecond) && ReadFirst == First && ReadSecond == Second;
}

} // namespace

QByteArray Compose(const std::string& First, const std::string& Second) {
    QByteArray File;
    File.reserve(int(First.size() + SeparatorSize + Second.size()));
    File.append(First.data(), int(First.size()));
    File.append(TMST_DELIM, SeparatorSize);
    File.append(Second.data(), int(Second.size()));
    return File;
}

bool Split(const QByteArray& Content, std::string& First, std::string& Second) {
    const int Nul = Content.indexOf('\0');
    const QByteArray Text = Nul < 0 ? Content : Content.left(Nul);
    const int FirstEnd = Text.indexOf(TMST_DELIM);
    if (FirstEnd < 0)
        return false;
    const int SecondStart = FirstEnd + SeparatorSize;
    const int Next = Text.indexOf(TMST_DELIM, SecondStart);
    First = Bytes(Text, 0, FirstEnd);
    Second = Bytes(Text, SecondStart, Next < 0 ? Text.size() : Next);
    return true;
}

bool Save(Tamsel::Session& Session, const QString& Path, std::string* Failure) {
    const std::string Name = Path.toStdString();
    const std::string Refused = "Failed to write save state to path " + Name;
    // Replacing the file would not need its own write permission, only the
    // folder's: a read-only file is left alone.
    const QFileInfo Existing(Path);
    // A FIFO, a device or a folder would be replaced by a file (a link is
    // followed to what it names).
    if (Existing.exists() && !Existing.isFile())
        return Fail(TLOG_WARNING, Refused + ", it is not a regular file.", Failure);
    if (Existing.exists() && IsReadOnly(Existing))
        return Fail(TLOG_WARNING, Refused + ", the file is read-only.", Failure);
    std::string First, Second;
    const Tamsel::StatusCode Status = Session.DownloadState(First, Second);
    if (Status != Tamsel::TAMSEL_STATUS_OK)
        return Fail(TLOG_WARNING, "Failed to download state! Got code " + StatusText(Status), Failure);
    // Checked before anything is composed: Load refuses a larger file.
    if (qint64(First.size()) + SeparatorSize + qint64(Second.size()) > MaximumSize)
        return Fail(TLOG_WARNING,
                    Refused + ", the state is larger than " + MaximumSizeText + " and would not load back.", Failure);
    if (!LoadsBackAsSaved(First, Second))
        return Fail(TLOG_WARNING, Refused + ", the state holds the separator or a NUL byte and would not load back.",
                    Failure);

    // Written beside the file and put in its place only when complete; a
    // failure leaves the old file as it was and removes the partial one.
    // Unbuffered, so that a short write (a full disk) shows in the count
    // rather than being lost in the flush at commit.
    QSaveFile File(Path);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Fail(TLOG_WARNING, Refused + ", unable to open for write.", Failure);
    // The new file replaces the old one with the old one's permissions,
    // owner and group included.
    if (Existing.exists() && !(File.setPermissions(ModeBits(Existing)) && KeepOwnerAndGroup(File, Existing)))
        return Fail(TLOG_WARNING, Refused + ", unable to keep the file's permissions.", Failure);
    const QByteArray Content = Compose(First, Second);
    if (File.write(Content) != Content.size() || !File.commit())
        return Fail(TLOG_WARNING, Refused + ", unable to write it whole.", Failure);
    return true;
}

bool Load(Tamsel::Session& Session, const QString& Path, std::string* Failure) {
    const std::string Name = Path.toStdString();
    // Asked before opening: a FIFO or device would block the GUI thread, and a
    // huge file would be read into memory whole.
    const QFileInfo Info(Path);
    const std::string NoInfo = "Failed to acquire info about load file " + Name;
    if (!Info.exists())
        return Fail(TLOG_WARNING, NoInfo, Failure);
    if (!Info.isFile())
        return Fail(TLOG_WARNING, NoInfo + ", it is not a regular file.", Failure);
    if (Info.size() > MaximumSize)
        return Fail(TLOG_WARNING,
                    "Load file " + Name + " is too large: " + std::to_string(Info.size()) + " bytes, more than " +
                        MaximumSizeText + ".",
                    Failure);
    const qint64 Size = Info.size();
    QFile File(Path);
    QByteArray Content;
    if (File.open(QIODevice::ReadOnly)) {
        // Up to the size first found: a file that grows meanwhile is cut there.
        while (Content.size() < Size) {
            const QByteArray Part = File.read(Size - Content.size());
            if (Part.isEmpty())
                break;
            Content += Part;
        }
    }
    if (Content.size() < Size)
        return Fail(TLOG_ERROR, "Incomplete read of file " + Name, Failure);

    std::string First, Second;
    if (!Split(Content, First, Second))
        return Fail(TLOG_WARNING, "Load file " + Name + " holds no state separator, nothing was sent.", Failure);
    const Tamsel::StatusCode Status = Session.UploadState(First, Second);
    if (Status != Tamsel::TAMSEL_STATUS_OK)
        return Fail(TLOG_WARNING, "Failed to upload state! Got code " + StatusText(Status), Failure);
    return true;
}

} // namespace StateFile
