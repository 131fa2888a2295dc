#pragma once
// Builds simulated units from a JSON description (the format is described in
// README.md). Drive folders named in the description are copied into Scratch.

#include "Unit.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tamsel::Standin::NetworkJson {

// Null with a message in Error for a bad document.
std::optional<std::vector<std::unique_ptr<Unit>>> Parse(const std::string& Text, const std::filesystem::path& BaseDir,
                                                        const std::filesystem::path& Scratch, std::string& Error);

} // namespace Tamsel::Standin::NetworkJson
