#pragma once
// Media files on the simulated drives: which names count as media, their
// metadata (from a "<file>.meta.json" sidecar, or fixed defaults) and checksums.

#include "TamselRecords.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace Tamsel::Standin {

namespace MediaFiles {

constexpr const char* SidecarSuffix = ".meta.json";

bool IsMedia(const std::string& FileName);
bool IsSidecar(const std::string& FileName);
std::filesystem::path SidecarOf(const std::filesystem::path& File);
// What a file reports without a sidecar (1920x1080, 25 fps, stereo, 30 s); no
// container format or size.
AssetMetadata Defaults(const std::string& UnitPath);
// Base with the metadata fields of a sidecar or unit description; throws
// nlohmann::json::exception for a field of the wrong type.
AssetMetadata WithFields(AssetMetadata Base, const nlohmann::json& Fields);
// Metadata of a file on this machine reported under UnitPath; null when the
// file does not exist. A malformed sidecar counts as absent.
std::optional<AssetMetadata> Read(const std::filesystem::path& File, const std::string& UnitPath);
// Hex digest of the file's bytes (empty when unreadable).
std::string Checksum(const std::filesystem::path& File);
// Last change of the file in whole seconds since the epoch (0 when unreadable).
int64_t ModifiedSeconds(const std::filesystem::path& File);

} // namespace MediaFiles

} // namespace Tamsel::Standin
