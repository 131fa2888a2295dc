#include "core/assetpaths.h"

#include "core/displaytext.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>

namespace AssetPaths {

namespace {

bool IsWindows(const std::string& HostOS) {
    return HostOS == "WINDOWS";
}

bool IsSeparator(const std::string& HostOS, char C) {
    return C == Separator(HostOS) || (IsWindows(HostOS) && C == '/');
}

// A part the host reads as the parent folder: "..", and on Windows, which
// drops trailing dots and blanks, any other part of dots and blanks alone
// with two dots or more.
bool ClimbsUp(const std::string& HostOS, const std::string& Part) {
    if (Part == "..")
        return true;
    if (!IsWindows(HostOS) || std::count(Part.begin(), Part.end(), '.') < 2)
        return false;
    return std::all_of(Part.begin(), Part.end(), [](char C) { return C == '.' || C == ' '; });
}

void ChopLeading(std::string& Text, char Sep) {
    Text.erase(0, Text.find_first_not_of(Sep));
}

void ChopTrailing(std::string& Text, char Sep) {
    while (!Text.empty() && Text.back() == Sep)
        Text.pop_back();
}

// Length of the valid UTF-8 sequence starting at Pos, 0 when there is none
// (a stray byte, an overlong form, a surrogate or a code point past U+10FFFF).
size_t Utf8SequenceAt(const std::string& Bytes, size_t Pos) {
    const auto Lead = static_cast<unsigned char>(Bytes[Pos]);
    const size_t Length = Lead < 0x80           ? 1
                          : (Lead >> 5) == 0x6  ? 2
                          : (Lead >> 4) == 0xE  ? 3
                          : (Lead >> 3) == 0x1E ? 4
                                                : 0;
    if (Length == 0 || Pos + Length > Bytes.size())
        return 0;
    if (Length == 1)
        return 1;
    const QByteArray Sequence(Bytes.data() + Pos, int(Length));
    // Qt refuses overlong forms, surrogates and too large code points.
    return QString::fromUtf8(Sequence).toUtf8() == Sequence ? Length : 0;
}

constexpr ushort EscapedByte = 0xDC00; // + the byte, 0x80 to 0xFF: a lone low surrogate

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

std::optional<std::string> FolderOnDrive(const std::string& HostOS, const std::string& Subpath) {
    if (Subpath.find('\0') != std::string::npos)
        return std::nullopt;
    if (IsWindows(HostOS)) {
        if (Subpath.find(':') != std::string::npos)
            return std::nullopt;
        if (Subpath.size() >= 2 && IsSeparator(HostOS, Subpath[0]) && IsSeparator(HostOS, Subpath[1]))
            return std::nullopt;
    }
    // The folders entered, less those climbed out of: a climb with none left
    // leaves the drive's top folder.
    const char Sep = Separator(HostOS).toLatin1();
    std::vector<std::string> Folders;
    std::string Part;
    for (const char C : Subpath + Sep) {
        if (!IsSeparator(HostOS, C)) {
            Part += C;
            continue;
        }
        if (ClimbsUp(HostOS, Part)) {
            if (Folders.empty())
                return std::nullopt;
            Folders.pop_back();
        } else if (!Part.empty() && Part != ".") {
            Folders.push_back(Part);
        }
        Part.clear();
    }
    std::string Folder;
    for (const std::string& F : Folders)
        Folder += (Folder.empty() && !IsSeparator(HostOS, Subpath.front()) ? "" : std::string(1, Sep)) + F;
    return Folder;
}

bool StaysOnDrive(const std::string& HostOS, const std::string& Subpath) {
    return FolderOnDrive(HostOS, Subpath).has_value();
}

std::string ItemPath(const std::string& HostOS, const std::string& Drive, const std::string& Path,
                     const std::string& Name) {
    if (Drive.empty())
        return std::string();
    const char Sep = Separator(HostOS).toLatin1();
    std::string Folder = Path;
    ChopLeading(Folder, Sep);
    ChopTrailing(Folder, Sep);
    std::string Mount = Drive;
    ChopTrailing(Mount, Sep);
    std::string Entry = Name;
    ChopLeading(Entry, Sep);

    // A Windows drive is named by its letter alone: one of separators alone
    // has none.
    if (IsWindows(HostOS) && Mount.empty())
        return std::string();
    std::string Joined = IsWindows(HostOS) ? Mount.substr(0, 1) + ':' + Sep : Mount + Sep;
    Joined += Folder + Sep + Entry;
    // One pass from the left over pairs: three separators leave two.
    std::string Result;
    for (size_t I = 0; I < Joined.size(); ++I) {
        Result += Joined[I];
        if (Joined[I] == Sep && I + 1 < Joined.size() && Joined[I + 1] == Sep)
            ++I;
    }
    return Result;
}

namespace {

// The parts of Folder between the separators of the host, empty ones kept
// (a leading separator gives an empty first part).
std::vector<std::string> Parts(const std::string& Folder, char Sep) {
    std::vector<std::string> Result(1);
    for (const char C : Folder) {
        if (C == Sep)
            Result.emplace_back();
        else
            Result.back() += C;
    }
    return Result;
}

} // namespace

QString FolderText(const std::string& HostOS, const std::string& Folder) {
    QStringList Shown;
    for (const std::string& Part : Parts(Folder, Separator(HostOS).toLatin1()))
        Shown << DisplayText::FromUnit(Part);
    return Shown.join(Separator(HostOS));
}

std::string TypedFolder(const std::string& HostOS, const QString& Typed, const std::string& Shown) {
    const char Sep = Separator(HostOS).toLatin1();
    const std::vector<std::string> ShownParts = Parts(Shown, Sep);
    // On Windows a typed slash separates parts as a backslash does.
    QString Normalised = Typed;
    if (IsWindows(HostOS))
        Normalised.replace('/', Separator(HostOS));
    const QStringList TypedParts = Normalised.split(Separator(HostOS));
    std::string Folder;
    bool AsShown = true;
    for (int Index = 0; Index < TypedParts.size(); ++Index) {
        if (Index > 0)
            Folder += Sep;
        AsShown = AsShown && size_t(Index) < ShownParts.size() &&
                  TypedParts[Index] == DisplayText::FromUnit(ShownParts[size_t(Index)]);
        Folder += AsShown ? ShownParts[size_t(Index)] : TypedParts[Index].toStdString();
    }
    return Folder;
}

QString PathText(const std::string& Bytes) {
    QString Text;
    for (size_t Pos = 0; Pos < Bytes.size();) {
        const size_t Length = Utf8SequenceAt(Bytes, Pos);
        if (Length == 0) {
            Text += QChar(ushort(EscapedByte + static_cast<unsigned char>(Bytes[Pos])));
            ++Pos;
            continue;
        }
        Text += QString::fromUtf8(Bytes.data() + Pos, int(Length));
        Pos += Length;
    }
    return Text;
}

std::string PathBytes(const QString& Text) {
    std::string Bytes;
    int Start = 0; // of the run of ordinary characters not yet encoded
    const auto Flush = [&](int End) {
        Bytes += Text.mid(Start, End - Start).toStdString();
        Start = End + 1;
    };
    for (int I = 0; I < Text.size(); ++I) {
        const ushort Code = Text[I].unicode();
        const bool Escaped =
            Code >= EscapedByte + 0x80 && Code <= EscapedByte + 0xFF && (I == 0 || !Text[I - 1].isHighSurrogate());
        if (!Escaped)
            continue;
        Flush(I);
        Bytes += char(Code - EscapedByte);
    }
    Flush(Text.size());
    return Bytes;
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
