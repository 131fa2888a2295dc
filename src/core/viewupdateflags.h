#pragma once
// Which bit of a unit view's update flags stands for a state event type.

#include "TamselEnums.h"

namespace ViewUpdate {

// Bit (Type - 1) for the five reportable types; 0 for TAMSEL_STATE_INVALID and
// any value outside the enumeration, which the view ignores.
int FlagFor(Tamsel::StateEventType Type);

// Every reportable type in processing order (presets first, time codes last).
constexpr Tamsel::StateEventType ReportedTypes[] = {Tamsel::TAMSEL_STATE_PRESETS, Tamsel::TAMSEL_STATE_PRESETSTATES,
                                                    Tamsel::TAMSEL_STATE_ASSETS, Tamsel::TAMSEL_STATE_HWSTATE,
                                                    Tamsel::TAMSEL_STATE_TIMECODE};

} // namespace ViewUpdate
