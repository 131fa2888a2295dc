/*
 * Attaches the asset to a cleared copy of the canvas and commits that copy's assets only on
 * success, carrying the old first asset's colour settings over when the path is unchanged.
 */
#include "core/canvasplacement.h"

#include "TamselSession.h"

#include <utility>

namespace Simulator {

bool PlaceAsset(Tamsel::CanvasInfo& Canvas, Tamsel::EasyCanvasAlignment Alignment, const std::string& Path,
                const Tamsel::Size2D& AssetSize) {
    // Attached on a copy: a refused attach must not leave the canvas empty.
    Tamsel::CanvasInfo Scratch = Canvas;
    // Cleared first, so the empty check below shows whether the attach added anything.
    Scratch.Assets.clear();
    if (!Tamsel::AttachAssetToCanvas(Alignment, Path, AssetSize, Scratch) || Scratch.Assets.empty())
        return false;
    if (!Canvas.Assets.empty() && Canvas.Assets.front().FullPath == Path) {
        const Tamsel::PinnedAsset& Old = Canvas.Assets.front();
        Tamsel::PinnedAsset& New = Scratch.Assets.front();
        New.Hue = Old.Hue;
        New.Saturation = Old.Saturation;
        New.Brightness = Old.Brightness;
        New.Contrast = Old.Contrast;
    }
    Canvas.Assets = std::move(Scratch.Assets);
    return true;
}

} // namespace Simulator
