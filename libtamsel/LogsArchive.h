#pragma once
// The unit's logs as a zip archive (stored, uncompressed), one "<name>.log"
// file per log, one line feed after each line.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Tamsel::Standin::LogsArchive {

std::vector<uint8_t> Zip(const std::map<std::string, std::vector<std::string>>& Logs);

} // namespace Tamsel::Standin::LogsArchive
