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

// The analog audio routing document a preset carries, empty when none.
std::string RoutingOf(const Tamsel::Preset& P) {
    const auto Found = P.SinkOptions.find(AudioRouting::SinkOptionsKey);
    return Found != P.SinkOptions.end() ? Found->second : std::string();
}

} // namespace

Tamsel::Preset KeepUnitChanges(const Tamsel::Preset& Edited, const Tamsel::Preset* Opened,
                               const Tamsel::Preset& OnUnit) {
    Tamsel::Preset Saved = OnUnit;
    // A field the builder left as it was opened keeps the unit's value: the
    // unit view may have renamed or moved the preset meanwhile.
    const auto TakeEdited = [&](auto Field) {
        if (!Opened || !(Edited.*Field == Opened->*Field))
            Saved.*Field = Edited.*Field;
    };
    TakeEdited(&Tamsel::Preset::Name);
    TakeEdited(&Tamsel::Preset::Notes);
    TakeEdited(&Tamsel::Preset::Loop);
    TakeEdited(&Tamsel::Preset::FadeOutMS);
    TakeEdited(&Tamsel::Preset::FreezeAtEnd);
    TakeEdited(&Tamsel::Preset::Link);
    Saved.Canvases = Edited.Canvases;
    for (size_t I = 0; I < Saved.Canvases.size() && I < OnUnit.Canvases.size(); ++I) {
        if (LeftAsOpened(I, Edited, Opened, OnUnit))
            Saved.Canvases[I] = OnUnit.Canvases[I];
        else
            KeepPictureSettings(Saved.Canvases[I], OnUnit.Canvases[I]);
    }
    // A preset the builder moved to other tabs is listed there; within the
    // same tabs the unit's order stands, as the table may have moved it.
    if ((!Opened || !SameTabs(Edited, *Opened)) && !SameTabs(Edited, OnUnit))
        Saved.TabDisplayOrder = Edited.TabDisplayOrder;
    const auto Routing = Edited.SinkOptions.find(AudioRouting::SinkOptionsKey);
    if (Routing != Edited.SinkOptions.end() && (!Opened || RoutingOf(*Opened) != Routing->second))
        Saved.SinkOptions[Routing->first] = Routing->second;
    // The builder only fills in a missing volume list.
    if (Saved.Volume.empty())
        Saved.Volume = Edited.Volume;
    return Saved;
}
