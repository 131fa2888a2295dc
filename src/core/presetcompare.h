#pragma once
// Whether two presets or two run states are the same in every member, as the
// unit would store them. Used to tell a real change from a refetch that
// brought the same preset again.

#include "TamselRecords.h"

bool SamePreset(const Tamsel::Preset& A, const Tamsel::Preset& B);
bool SameCanvas(const Tamsel::CanvasInfo& A, const Tamsel::CanvasInfo& B);
// Whether two canvases have the same place, size and outputs.
bool SameLayout(const Tamsel::ProjectorCanvasConfig& A, const Tamsel::ProjectorCanvasConfig& B);
// Whether two placements of an asset are the same in all six coordinates.
bool SamePlace(const Tamsel::Cube& A, const Tamsel::Cube& B);
bool SameState(const Tamsel::PresetState& A, const Tamsel::PresetState& B);
