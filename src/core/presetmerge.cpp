#include "core/presetmerge.h"

#include "core/audiorouting.h"
#include "core/presetcompare.h"

#include <algorithm>

namespace {

bool SameTabs(const Tamsel::Preset& A, const Tamsel::Preset& B) {
    return A.TabDisplayOrder.size() == B.TabDisplayOrder.size() &&
           std::equal(A.TabDisplayOrder.begin(), A.TabDisplayOrder.end(), B.TabDisplayOrder.begin(),
                      [](const auto& X, const auto& Y) { return X.first == Y.first; });
}

// The video balance is set in the unit view alone: an asset the builder left
// on its canvas keeps the unit's.
void KeepPictureSettings(Tamsel::CanvasInfo& Edited, const Tamsel::CanvasInfo& OnUnit) {
    if (Edited.Assets.empty() || OnUnit.Assets.empty() ||
        Edited.Assets.front().FullPath != OnUnit.Assets.front().FullPath)
        return;
    Tamsel::PinnedAsset& Kept = Edited.Assets.front();
    const Tamsel::PinnedAsset& Set = OnUnit.Assets.front();
    Kept.Hue = Set.Hue;
    Kept.Saturation = Set.Saturation;
    Kept.Brightness = Set.Brightness;
    Kept.Contrast = Set.Contrast;
}

// Whether the builder left canvas I as it was opened, and the unit's canvas I
// is still the one the builder saw (same layout): the unit's copy then holds
// all there is of it.
bool LeftAsOpened(size_t I, const Tamsel::Preset& Edited, const Tamsel::Preset* Opened, const Tamsel::Preset& OnUnit) {
    return Opened && I < Opened->Canvases.size() && I < OnUnit.Canvases.size() &&
           SameCanvas(Edited.Canvases[I], Opened->Canvases[I]) &&
           SameLayout(Opened->Canvases[I].CanvasCfg, OnUnit.Canvases[I].CanvasCfg);
}

} // namespace

Tamsel::Preset KeepUnitChanges(const Tamsel::Preset& Edited, const Tamsel::Preset* Opened,
                               const Tamsel::Preset& OnUnit) {
    Tamsel::Preset Saved = OnUnit;
    Saved.Name = Edited.Name;
    Saved.Notes = Edited.Notes;
    Saved.Loop = Edited.Loop;
    Saved.FadeOutMS = Edited.FadeOutMS;
    Saved.FreezeAtEnd = Edited.FreezeAtEnd;
    Saved.Link = Edited.Link;
    Saved.Canvases = Edited.Canvases;
    for (size_t I = 0; I < Saved.Canvases.size() && I < OnUnit.Canvases.size(); ++I) {
        if (LeftAsOpened(I, Edited, Opened, OnUnit))
            Saved.Canvases[I] = OnUnit.Canvases[I];
        else
            KeepPictureSettings(Saved.Canvases[I], OnUnit.Canvases[I]);
    }
    // Within the same tabs the unit's order stands: the table may have moved
    // the preset meanwhile.
    if (!SameTabs(Edited, OnUnit))
        Saved.TabDisplayOrder = Edited.TabDisplayOrder;
    const auto Routing = Edited.SinkOptions.find(AudioRouting::SinkOptionsKey);
    if (Routing != Edited.SinkOptions.end())
        Saved.SinkOptions[Routing->first] = Routing->second;
    // The builder only fills in a missing volume list.
    if (Saved.Volume.empty())
        Saved.Volume = Edited.Volume;
    return Saved;
}
