#pragma once
// Paths on a unit's drives as the asset browser and the asset table build and
// cut them, which drives a browser lists, and how far the ingest of remembered
// files has come. All of it is the unit's own file system, never this
// machine's.

#include "TamselEnums.h"
#include "TamselRecords.h"

#include <QChar>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace AssetPaths {

// "\" when HostOS is exactly "WINDOWS", "/" for every other value.
QChar Separator(const std::string& HostOS);

// Whether a browser on a unit of that type and host lists the drive mounted
// at Mountpoint: the unit's asset drive for an internal-only browser, its
// other drives otherwise. On a "WINDOWS" host the drive letter is the first
// byte, read as a signed number, so a non-ASCII first byte is never a letter
// after "D"; an empty mount point has no letter at all.
bool AdmitsDrive(Tamsel::UnitType Type, const std::string& HostOS, bool InternalOnly, const std::string& Mountpoint);

// Whether a folder typed relative to a drive stays on it. A leading separator
// is the drive's top folder (the program writes "\Assets" and "/show1" so);
// ".." parts may climb back out of folders entered before them
// ("/show1/sub/.."), never above the top. Refused are also a NUL and, on a
// "WINDOWS" host, where both separators count, a drive letter or stream (any
// colon) and a network path (two leading separators); there parts of dots
// alone that the host reads as ".." climb as ".." does.
bool StaysOnDrive(const std::string& HostOS, const std::string& Subpath);
// The same folder with its "." and ".." parts resolved and the host's
// separator between its parts, a leading one kept ("/show1/sub/.." gives
// "/show1", "a/./b/" gives "a\b" on "WINDOWS"); none when it leaves the drive.
std::optional<std::string> FolderOnDrive(const std::string& HostOS, const std::string& Subpath);

// Full path on the unit of the entry Name of folder Path on the drive
// mounted at Drive (Name empty: the folder itself, with a trailing
// separator), all of them the unit's bytes. Empty when Drive is, or on a
// "WINDOWS" host holds no more than separators: no drive, no path.
std::string ItemPath(const std::string& HostOS, const std::string& Drive, const std::string& Path,
                     const std::string& Name);

// A folder of the unit's (its bytes) as the folder box shows it: each part
// between separators shown as a name is (UTF-8 when valid, else Latin-1), so
// that one part in Latin-1 does not change how the others read.
QString FolderText(const std::string& HostOS, const std::string& Folder);
// The folder an operator typed over the box that showed Shown (bytes, as
// FolderText showed them): the leading parts still reading as they were shown
// keep the unit's bytes, the rest is taken as typed (UTF-8). So a folder typed
// below or above one named in Latin-1 keeps that name's bytes.
std::string TypedFolder(const std::string& HostOS, const QString& Typed, const std::string& Shown);

// A path of the unit's as a QString that gives back the same bytes with
// PathBytes, whatever they are: UTF-8 where valid, each other byte as the
// lone surrogate U+DC80 to U+DCFF. For paths handed on, not for showing
// (DisplayText::FromUnit shows a name).
QString PathText(const std::string& Bytes);
std::string PathBytes(const QString& Text);

// An asset's full path cut at its last slash or backslash, whatever the host:
// the folder before it (empty without one) and the name after it (the whole
// path without one).
struct SplitPath {
    std::string Folder;
    std::string Name;
};
SplitPath Split(const std::string& FullPath);

// Bytes to copy and copied of the assets whose names are remembered. An asset
// in ERROR or INVALID will not grow any more: it is not counted, and its name
// is listed in Failed. A CurrentSize outside 0 to TotalSize counts as the
// nearer bound.
struct IngestProgress {
    uint64_t Total = 0;
    uint64_t Done = 0;
    std::vector<std::string> Failed;
    // Done of Total in percent, truncated; -1 when Total is 0.
    int Percent() const;
};
IngestProgress MeasureIngest(const std::unordered_set<std::string>& Names, const std::vector<Tamsel::Asset>& Assets);

} // namespace AssetPaths
