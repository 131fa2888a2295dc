#include "core/assetpaths.h"

#include <algorithm>

namespace AssetPaths {

namespace {

bool IsWindows(const std::string& HostOS) {
    return HostOS == "WINDOWS";
}

bool IsSeparator(const std::string& HostOS, QChar C) {
    return C == Separator(HostOS) || (IsWindows(HostOS) && C == '/');
}

// A part the host reads as the parent folder: "..", and on Windows, which
// drops trailing dots and blanks, any other part of dots and blanks alone
// with two dots or more.
bool ClimbsUp(const std::string& HostOS, const QString& Part) {
    if (Part == "..")
        return true;
    if (!IsWindows(HostOS) || Part.count('.') < 2)
        return false;
    return std::all_of(Part.begin(), Part.end(), [](QChar C) { return C == '.' || C == ' '; });
}

void ChopLeading(QString& Text, QChar Sep) {
    int Count = 0;
    while (Count < Text.size() && Text[Count] == Sep)
        ++Count;
    Text.remove(0, Count);
}

void ChopTrailing(QString& Text, QChar Sep) {
    while (Text.endsWith(Sep))
        Text.chop(1);
}

} // namespace

QChar Separator(const std::string& HostOS) {
    return IsWindows(HostOS) ? '\\' : '/';
}

bool AdmitsDrive(Tamsel::UnitType Type, const std::string& HostOS, bool InternalOnly, const std::string& Mountpoint) {
    if (Type == Tamsel::TAMSEL_UTYPE_ZIREL || HostOS == "DARWIN")
        return true;
    if (IsWindows(HostOS)) {
        if (Mountpoint.empty())
            return false;
        const auto Letter = static_cast<signed char>(Mountpoint.front());
        return InternalOnly ? Letter == 'D' : Letter > 'D';
    }
    return InternalOnly ? Mountpoint == "/mnt/Assets" : Mountpoint != "/";
}

bool StaysOnDrive(const std::string& HostOS, const QString& Subpath) {
    if (Subpath.contains(QChar(0)))
        return false;
    if (IsWindows(HostOS)) {
        if (Subpath.contains(':'))
            return false;
        if (Subpath.size() >= 2 && IsSeparator(HostOS, Subpath[0]) && IsSeparator(HostOS, Subpath[1]))
            return false;
    }
    QString Part;
    for (const QChar C : Subpath + Separator(HostOS)) {
        if (!IsSeparator(HostOS, C)) {
            Part += C;
            continue;
        }
        if (ClimbsUp(HostOS, Part))
            return false;
        Part.clear();
    }
    return true;
}

QString ItemPath(const std::string& HostOS, const QString& Drive, const QString& Path, const QString& Name) {
    if (Drive.isEmpty())
        return QString();
    const QChar Sep = Separator(HostOS);
    QString Folder = Path;
    ChopLeading(Folder, Sep);
    ChopTrailing(Folder, Sep);
    QString Mount = Drive;
    ChopTrailing(Mount, Sep);
    QString Entry = Name;
    ChopLeading(Entry, Sep);

    // A Windows drive is named by its letter alone: one of separators alone
    // has none.
    if (IsWindows(HostOS) && Mount.isEmpty())
        return QString();
    QString Result = IsWindows(HostOS) ? Mount.left(1) + ":" + Sep : Mount + Sep;
    Result += Folder + Sep + Entry;
    // One pass from the left over pairs: three separators leave two.
    return Result.replace(QString(2, Sep), QString(Sep));
}

SplitPath Split(const std::string& FullPath) {
    const size_t Last = FullPath.find_last_of("/\\");
    if (Last == std::string::npos)
        return {std::string(), FullPath};
    return {FullPath.substr(0, Last), FullPath.substr(Last + 1)};
}

int IngestProgress::Percent() const {
    if (Total == 0)
        return -1;
    return static_cast<int>(static_cast<double>(Done) / static_cast<double>(Total) * 100.0);
}

IngestProgress MeasureIngest(const std::unordered_set<std::string>& Names, const std::vector<Tamsel::Asset>& Assets) {
    IngestProgress Progress;
    for (const Tamsel::Asset& A : Assets) {
        const std::string Name = Split(A.FullPath).Name;
        if (!Names.count(Name))
            continue;
        if (A.Status == Tamsel::TAMSEL_ASSETSTATE_ERROR || A.Status == Tamsel::TAMSEL_ASSETSTATE_INVALID) {
            Progress.Failed.push_back(Name);
            continue;
        }
        const int64_t Total = std::max<int64_t>(A.TotalSize, 0);
        Progress.Total += static_cast<uint64_t>(Total);
        Progress.Done += static_cast<uint64_t>(std::clamp<int64_t>(A.CurrentSize, 0, Total));
    }
    return Progress;
}

} // namespace AssetPaths
