/*
 * Maps paths as a simulated unit writes them onto its drives and onto host folders. Split breaks a
 * path into non-empty parts. Resolve picks the drive whose mount point is the longest leading
 * match and hands the rest to Relative, which applies "." and "..". UnitPath and HostPath rebuild
 * a path from a drive and those parts, either in the unit's own form or under the drive's host
 * folder. The Windows flag chooses the separators and the case rule for drive names.
 */
#include "DrivePaths.h"

#include <cctype>

namespace Tamsel::Standin {

std::vector<std::string> DrivePaths::Split(const std::string& Path) const {
    std::vector<std::string> Parts;
    std::string Part;
    for (char C : Path) {
        // A Windows unit also takes forward slashes, as its shell does.
        if (C == '/' || (Windows && C == '\\')) {
            if (!Part.empty())
                Parts.push_back(Part);
            Part.clear();
        } else {
            Part += C;
        }
    }
    if (!Part.empty())
        Parts.push_back(Part);
    return Parts;
}

bool DrivePaths::SameComponent(const std::string& A, const std::string& B, bool First) const {
    // Only the first part on a Windows unit, the drive name, ignores case, so "d:" matches "D:";
    // later parts compare exactly.
    if (!(Windows && First))
        return A == B;
    if (A.size() != B.size())
        return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (std::toupper(static_cast<unsigned char>(A[I])) != std::toupper(static_cast<unsigned char>(B[I])))
            return false;
    return true;
}

std::optional<DrivePaths::Resolved> DrivePaths::Resolve(const std::vector<DriveInfo>& Drives,
                                                        const std::string& UnitPath) const {
    if (UnitPath.empty() || UnitPath.find('\0') != std::string::npos)
        return std::nullopt;
    if (!Windows && UnitPath.front() != '/')
        return std::nullopt;
    const std::vector<std::string> Parts = Split(UnitPath);
    std::optional<Resolved> Best;
    size_t BestLength = 0;
    for (size_t D = 0; D < Drives.size(); ++D) {
        if (Drives[D].Ejected)
            continue;
        const std::vector<std::string> Mount = Split(Drives[D].Mountpoint);
        // The longest mount point wins. A mount with no more parts than the current best is
        // skipped, so among equals the first listed drive stays. With "/mnt" and "/mnt/Assets",
        // the path "/mnt/Assets/a" resolves to the second with parts {a}.
        if (Mount.size() > Parts.size() || (Best && Mount.size() <= BestLength))
            continue;
        bool Match = true;
        for (size_t I = 0; I < Mount.size() && Match; ++I)
            Match = SameComponent(Mount[I], Parts[I], I == 0);
        if (!Match)
            continue;
        // The remainder is rejoined with '/', a separator on both kinds of unit, so that Relative
        // resolves its "." and "..". A failure there ends the whole lookup, not only this drive.
        std::vector<std::string> Rest(Parts.begin() + static_cast<std::ptrdiff_t>(Mount.size()), Parts.end());
        std::string Joined;
        for (const auto& P : Rest)
            Joined += P + "/";
        auto Below = Relative(Joined);
        if (!Below)
            return std::nullopt; // escapes the drive it starts on
        Best = Resolved{D, *Below};
        BestLength = Mount.size();
    }
    return Best;
}

std::optional<std::vector<std::string>> DrivePaths::Relative(const std::string& Subpath,
                                                             std::vector<std::string> Base) const {
    if (Subpath.find('\0') != std::string::npos)
        return std::nullopt;
    for (const std::string& Part : Split(Subpath)) {
        if (Part == ".")
            continue;
        if (Part == "..") {
            // Climbing into Base is allowed but climbing past it is not: Relative("a/../../b",
            // {x}) goes {x, a}, {x}, {}, {b}.
            if (Base.empty())
                return std::nullopt;
            Base.pop_back();
            continue;
        }
        Base.push_back(Part);
    }
    return Base;
}

std::string DrivePaths::UnitPath(const DriveInfo& Drive, const std::vector<std::string>& Parts) const {
    const char Sep = Separator();
    std::string Path;
    for (const std::string& M : Split(Drive.Mountpoint)) {
        // A Windows path starts with the drive name, with no separator before it: "D:\" and
        // {Clips, a} give "D:\Clips\a", while "/mnt/Assets" and {a} give "/mnt/Assets/a".
        if (!Windows || !Path.empty())
            Path += Sep;
        Path += M;
    }
    if (Parts.empty())
        return Windows ? Path + Sep : (Path.empty() ? std::string(1, Sep) : Path);
    for (const std::string& P : Parts)
        Path += Sep + P;
    return Path;
}

std::filesystem::path DrivePaths::HostPath(const DriveInfo& Drive, const std::vector<std::string>& Parts) const {
    std::filesystem::path Path = Drive.HostFolder;
    for (const std::string& P : Parts)
        Path /= P;
    return Path;
}

std::string DrivePaths::FileName(const std::string& UnitPath) const {
    const std::vector<std::string> Parts = Split(UnitPath);
    // Trailing separators are ignored: "/mnt/a/" gives "a" and "/" gives "".
    return Parts.empty() ? std::string() : Parts.back();
}

} // namespace Tamsel::Standin
