#pragma once
// The analog audio routing document: which players' audio goes to the unit's
// analog XLR output, stored in a preset's sink options under "kona" and sent
// to the unit with it. A JSON object whose one member "AudioCfg" is the set
// of player bits, written in the indented form:
//     {
//         "AudioCfg": 2
//     }
// (three lines, each ended by a line feed).

#include "TamselEnums.h"

#include <cstdint>
#include <string>

namespace AudioRouting {

// Key of the document in Tamsel::Preset::SinkOptions.
extern const char* const SinkOptionsKey;

// The document for these player bits, byte for byte as the unit expects it.
std::string Write(uint32_t PlayerBits);

// The player bits of a stored document. Anything else counts as no player:
// a text that is not a JSON object, an object without "AudioCfg", or a
// value that is not a whole number within the 32-bit signed range. Other
// members are ignored.
int32_t Read(const std::string& Document);

} // namespace AudioRouting
