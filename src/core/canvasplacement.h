#pragma once
// Placing an asset on a canvas by one of the client library's fixed
// placements, as the simulator panes and the preset builder do.

#include "TamselEnums.h"
#include "TamselRecords.h"

#include <string>

namespace Simulator {

// Places the asset at Path on the canvas by the alignment, in place of the
// canvas's assets. When Path is already the canvas's first asset, its video
// balance (hue, saturation, brightness, contrast) stays. False, and the
// canvas unchanged, when the library refuses the placement (an empty path or
// a zero asset size, as an audio-only asset may report).
bool PlaceAsset(Tamsel::CanvasInfo& Canvas, Tamsel::EasyCanvasAlignment Alignment, const std::string& Path,
                const Tamsel::Size2D& AssetSize);

} // namespace Simulator
