/*
 * Decides whether two presets, canvases, layouts, placements or run states are equal by comparing
 * their members with std::tie. SamePreset compares its fields and then its canvases in order. Each
 * canvas is compared through SameLayout, its sink types and index, and its assets in order, and
 * each asset through its path, SamePlace and its picture settings. Gotos, countdowns and tab order
 * are compared key by key in SameEntries, using the Same overload for their record type.
 */
#include "core/presetcompare.h"

#include <algorithm>
#include <tuple>

namespace {

// Two assets match only when the path, all six coordinates and all four picture settings are
// equal.
bool Same(const Tamsel::PinnedAsset& A, const Tamsel::PinnedAsset& B) {
    return A.FullPath == B.FullPath && SamePlace(A.PinnedCoords, B.PinnedCoords) &&
           std::tie(A.Hue, A.Saturation, A.Brightness, A.Contrast) ==
               std::tie(B.Hue, B.Saturation, B.Brightness, B.Contrast);
}

bool Same(const Tamsel::CanvasInfo& A, const Tamsel::CanvasInfo& B) {
    // The sizes are compared first because the three-iterator std::equal reads as many assets from
    // B as A holds. For example, A with 2 assets and B with 3 gives false before any asset is
    // compared.
    return SameLayout(A.CanvasCfg, B.CanvasCfg) && std::tie(A.SinkTypes, A.Index) == std::tie(B.SinkTypes, B.Index) &&
           A.Assets.size() == B.Assets.size() &&
           std::equal(A.Assets.begin(), A.Assets.end(), B.Assets.begin(),
                      [](const auto& P, const auto& Q) { return Same(P, Q); });
}

bool Same(const Tamsel::PresetMark& A, const Tamsel::PresetMark& B) {
    return std::tie(A.ID, A.TimeMS, A.Name) == std::tie(B.ID, B.TimeMS, B.Name);
}

bool Same(const Tamsel::TabOrdering& A, const Tamsel::TabOrdering& B) {
    return std::tie(A.TabID, A.Index) == std::tie(B.TabID, B.Index);
}

// Maps of records, compared key by key.
template <typename Map> bool SameEntries(const Map& A, const Map& B) {
    // With equal sizes and every key of A found in B with a matching record, B has no extra key
    // when its keys are unique, so the check holds both ways.
    if (A.size() != B.size())
        return false;
    for (const auto& [Key, Value] : A) {
        const auto Other = B.find(Key);
        if (Other == B.end() || !Same(Value, Other->second))
            return false;
    }
    return true;
}

} // namespace

bool SamePreset(const Tamsel::Preset& A, const Tamsel::Preset& B) {
    // Canvases compare by position, so the same canvases in another order count as different. The
    // three maps compare by key, whatever their order of iteration.
    return std::tie(A.Name, A.Notes, A.Color, A.Volume, A.SinkOptions, A.PK, A.Loop, A.Link, A.DissolveInMS,
                    A.DissolveOutMS, A.FadeInMS, A.FadeOutMS, A.InPosition, A.OutPosition, A.Reserved,
                    A.FreezeAtEnd) == std::tie(B.Name, B.Notes, B.Color, B.Volume, B.SinkOptions, B.PK, B.Loop, B.Link,
                                               B.DissolveInMS, B.DissolveOutMS, B.FadeInMS, B.FadeOutMS, B.InPosition,
                                               B.OutPosition, B.Reserved, B.FreezeAtEnd) &&
           A.Canvases.size() == B.Canvases.size() &&
           std::equal(A.Canvases.begin(), A.Canvases.end(), B.Canvases.begin(),
                      [](const auto& P, const auto& Q) { return Same(P, Q); }) &&
           SameEntries(A.Gotos, B.Gotos) && SameEntries(A.Countdowns, B.Countdowns) &&
           SameEntries(A.TabDisplayOrder, B.TabDisplayOrder);
}

// Gives code outside this file the canvas comparison used inside SamePreset.
bool SameCanvas(const Tamsel::CanvasInfo& A, const Tamsel::CanvasInfo& B) {
    return Same(A, B);
}

bool SameLayout(const Tamsel::ProjectorCanvasConfig& X, const Tamsel::ProjectorCanvasConfig& Y) {
    return std::tie(X.Orientation.CustomCoords.X, X.Orientation.CustomCoords.Y, X.Orientation.Orientation,
                    X.Dimensions.Width, X.Dimensions.Height, X.NumOutputs) ==
           std::tie(Y.Orientation.CustomCoords.X, Y.Orientation.CustomCoords.Y, Y.Orientation.Orientation,
                    Y.Dimensions.Width, Y.Dimensions.Height, Y.NumOutputs);
}

bool SamePlace(const Tamsel::Cube& A, const Tamsel::Cube& B) {
    return std::tie(A.X, A.Y, A.Width, A.Height, A.Z, A.Depth) == std::tie(B.X, B.Y, B.Width, B.Height, B.Z, B.Depth);
}

// Only these six members decide whether two run states are the same.
bool SameState(const Tamsel::PresetState& A, const Tamsel::PresetState& B) {
    return std::tie(A.PK, A.TRT, A.CurrentLoop, A.IsPlaying, A.IsPaused, A.IsSelected) ==
           std::tie(B.PK, B.TRT, B.CurrentLoop, B.IsPlaying, B.IsPaused, B.IsSelected);
}
