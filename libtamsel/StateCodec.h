#pragma once
// The two texts of a unit's state download (its presets, and its
// configuration: nickname, watch paths, assets and outputs) and their upload.
// One record per line; strings are quoted with every control byte, blank,
// quote and percent sign written as %XX, so the texts hold no NUL byte and no
// line but the records' own. Other bytes (UTF-8 text) pass unchanged, and the
// output is deterministic, so a download after an upload gives the same bytes.

#include "Unit.h"

#include <string>
#include <vector>

namespace Tamsel::Standin::StateCodec {

std::string EncodePresets(const std::vector<Preset>& Presets);
std::string EncodeConfiguration(const Unit& U);
// Restores both texts onto the unit; false (and the unit unchanged) when
// either text is malformed.
bool Restore(Unit& U, const std::string& Presets, const std::string& Configuration);

} // namespace Tamsel::Standin::StateCodec
