#pragma once
// State files (".tmst"): the two texts of a unit's state download joined by
// TMST_DELIM, with no header and no trailing newline. Readers treat a file as
// text: a NUL byte ends its content. Save and Load talk to the unit and log
// every failure, and hand the logged text to the caller for the operator.

#include <QByteArray>
#include <QString>

#include <string>

namespace Tamsel {
class Session;
}

namespace StateFile {

// Two line feeds, the word, two line feeds: 14 bytes.
inline constexpr char TMST_DELIM[] = "\n\nTMST_DELIM\n\n";
// A state file is read into memory whole; larger files are refused.
constexpr qint64 MaximumSize = qint64(256) * 1024 * 1024;

QByteArray Compose(const std::string& First, const std::string& Second);
// The texts of a file's content (up to its first NUL): the first ends at the
// first separator, the second at the next one or at the end. False when the
// content holds no separator.
bool Split(const QByteArray& Content, std::string& First, std::string& Second);

// Downloads the unit's state and writes it to Path. An existing file is
// replaced only once the whole state is written, so it survives any failure,
// and keeps its permissions, owner and group (refused when not even the group
// can be kept); a read-only one, and a path naming anything but a regular file
// (a FIFO, a device, a folder), are refused. On failure, Failure
// (when given) receives the text logged.
bool Save(Tamsel::Session& Session, const QString& Path, std::string* Failure = nullptr);
// Reads the state file at Path (a regular file up to MaximumSize) and sends
// its two texts to the unit; on failure as Save.
bool Load(Tamsel::Session& Session, const QString& Path, std::string* Failure = nullptr);

} // namespace StateFile
