#pragma once
// What a preset builder's save writes over the unit's copy of an edited
// preset. The builder holds a copy taken when it was opened, while the unit
// view keeps changing the preset on the unit (gotos and countdowns, trims,
// volumes, the video balance): the save takes what the builder edits from the
// builder and everything else from the unit's current copy.

#include "TamselRecords.h"

// Edited: the builder's compiled preset; Opened: the builder's compiled preset
// as it was opened, before any edit (none when not known); OnUnit: the unit's
// current copy of the same preset.
//
// From Edited: what the builder changed from Opened (all of it when Opened is
// not known) of name, notes, loop, fade out, freeze at end, link, the analog
// audio routing and the tabs, and the canvases the builder changed with their
// assets and placements. From OnUnit: everything else, among it each canvas the builder left as Opened
// has it while the unit's has the same layout (the unit view sizes its asset
// and routes its outputs), the picture settings of every asset that stays on
// its canvas (same place, same path) and the tab order within unchanged tabs.
Tamsel::Preset KeepUnitChanges(const Tamsel::Preset& Edited, const Tamsel::Preset* Opened,
                               const Tamsel::Preset& OnUnit);
