#include "core/statefile.h"

#include "core/log.h"

#include "TamselSession.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace StateFile {

namespace {

constexpr int SeparatorSize = sizeof(TMST_DELIM) - 1;

std::string Bytes(const QByteArray& Data, int From, int To) {
    return std::string(Data.constData() + From, size_t(To - From));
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

bool Save(Tamsel::Session& Session, const QString& Path) {
    const std::string Name = Path.toStdString();
    std::string First, Second;
    const Tamsel::StatusCode Status = Session.DownloadState(First, Second);
    if (Status != Tamsel::TAMSEL_STATUS_OK) {
        TLOG_WARNING << "Failed to download state! Got code " << Status;
        return false;
    }
    // Checked before anything is composed: Load refuses a larger file.
    if (qint64(First.size()) + SeparatorSize + qint64(Second.size()) > MaximumSize) {
        TLOG_WARNING << "Failed to write save state to path " << Name << ", the state is larger than "
                     << MaximumSize / (1024 * 1024) << " MiB and would not load back.";
        return false;
    }
    if (!LoadsBackAsSaved(First, Second)) {
        TLOG_WARNING << "Failed to write save state to path " << Name
                     << ", the state holds the separator or a NUL byte and would not load back.";
        return false;
    }

    // Written beside the file and put in its place only when complete; a
    // failure leaves the old file as it was and removes the partial one.
    // Unbuffered, so that a short write (a full disk) shows in the count
    // rather than being lost in the flush at commit.
    QSaveFile File(Path);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        TLOG_WARNING << "Failed to write save state to path " << Name << ", unable to open for write.";
        return false;
    }
    const QByteArray Content = Compose(First, Second);
    if (File.write(Content) != Content.size() || !File.commit()) {
        TLOG_WARNING << "Failed to write save state to path " << Name << ", unable to write it whole.";
        return false;
    }
    return true;
}

bool Load(Tamsel::Session& Session, const QString& Path) {
    const std::string Name = Path.toStdString();
    // Asked before opening: a FIFO or device would block the GUI thread, and a
    // huge file would be read into memory whole.
    const QFileInfo Info(Path);
    if (!Info.isFile() || Info.size() > MaximumSize) {
        TLOG_WARNING << "Failed to acquire info about load file " << Name;
        return false;
    }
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
    if (Content.size() < Size) {
        TLOG_ERROR << "Incomplete read of file " << Name;
        return false;
    }

    std::string First, Second;
    if (!Split(Content, First, Second)) {
        TLOG_WARNING << "Load file " << Name << " holds no state separator, nothing was sent.";
        return false;
    }
    const Tamsel::StatusCode Status = Session.UploadState(First, Second);
    if (Status != Tamsel::TAMSEL_STATUS_OK) {
        TLOG_WARNING << "Failed to upload state! Got code " << Status;
        return false;
    }
    return true;
}

} // namespace StateFile
