#pragma once
// Paths on a simulated unit's drives, mapped onto folders of this machine. A
// unit path never leaves its drive: ".." past the mount point is refused.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Tamsel::Standin {

struct DriveInfo {
    std::string Mountpoint; // as the unit lists it: "/mnt/Assets", "D:\"
    std::filesystem::path HostFolder;
    int64_t Total = 0;
    bool External = false;
    bool Ejected = false;
};

class DrivePaths {
public:
    explicit DrivePaths(bool Windows) : Windows(Windows) {}

    char Separator() const { return Windows ? '\\' : '/'; }

    struct Resolved {
        size_t Drive = 0;
        std::vector<std::string> Parts; // below the mount point
    };
    // The drive (not ejected) and the folder parts that a full unit path names.
    std::optional<Resolved> Resolve(const std::vector<DriveInfo>& Drives, const std::string& UnitPath) const;
    // Parts of a path relative to a folder; empty, leading and doubled separators
    // are allowed. Null when it climbs above the folder or holds a NUL byte.
    std::optional<std::vector<std::string>> Relative(const std::string& Subpath,
                                                     std::vector<std::string> Base = {}) const;
    // The full unit path in the unit's own form.
    std::string UnitPath(const DriveInfo& Drive, const std::vector<std::string>& Parts) const;
    std::filesystem::path HostPath(const DriveInfo& Drive, const std::vector<std::string>& Parts) const;
    // Last part of a unit path ("" for none).
    std::string FileName(const std::string& UnitPath) const;

private:
    std::vector<std::string> Split(const std::string& Path) const;
    bool SameComponent(const std::string& A, const std::string& B, bool First) const;

    bool Windows;
};

} // namespace Tamsel::Standin
