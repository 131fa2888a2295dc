#pragma once
// Which video modes and rates a unit's outputs accept: the modes its model
// offers on each output and the rate range of each mode.

#include "TamselEnums.h"

#include <cstdint>

namespace Tamsel::Standin::OutputModes {

bool IsValidMode(ResolutionMode Mode);
bool IsValidRate(RefreshMode Rate);
// Whether the model offers the mode on the output (0 to 3).
bool ModelOffers(UnitType Type, uint32_t Output, ResolutionMode Mode);
// Whether the mode runs at the rate.
bool RateFits(ResolutionMode Mode, RefreshMode Rate);
// Both: the output takes the mode at the rate.
bool Accepts(UnitType Type, uint32_t Output, ResolutionMode Mode, RefreshMode Rate);

} // namespace Tamsel::Standin::OutputModes
