/*
 * Maps each of the 15 fixed placements to a pane's control states and back, and works out pane
 * sizes. StatesMap is the one table; ReverseStatesMap is built from it on first use, and
 * PlacementFor looks control states up in it. PaneSize scales a base height by the canvas height
 * and derives the width from the canvas's aspect ratio.
 */
#include "core/sizingtables.h"

#include <cmath>

namespace Simulator {

size_t SimButtonStatesHash::operator()(const SimButtonStates& S) const {
    // Mode fills the low 32 bits, and the four edges go to bits 32, 40, 48 and 56. For example,
    // Scale with Top hashes to 1 | 1 << 32.
    const uint64_t Edges = uint64_t(S.Top) | uint64_t(S.Bottom) << 8 | uint64_t(S.Left) << 16 | uint64_t(S.Right) << 24;
    return static_cast<size_t>(uint64_t(uint32_t(S.Mode)) | Edges << 32);
}

const PlacementStates& StatesMap() {
    using M = SimButtonStates;
    // Mode, Top, Bottom, Left, Right.
    static const PlacementStates Map = {
        {Tamsel::TAMSEL_ECALIGN_CENTERED, {M::Native, false, false, false, false}},
        {Tamsel::TAMSEL_ECALIGN_CENTERLEFT, {M::Native, false, false, true, false}},
        {Tamsel::TAMSEL_ECALIGN_CENTERRIGHT, {M::Native, false, false, false, true}},
        {Tamsel::TAMSEL_ECALIGN_BOTTOMCENTER, {M::Native, false, true, false, false}},
        {Tamsel::TAMSEL_ECALIGN_TOPCENTER, {M::Native, true, false, false, false}},
        {Tamsel::TAMSEL_ECALIGN_TOPLEFT, {M::Native, true, false, true, false}},
        {Tamsel::TAMSEL_ECALIGN_TOPRIGHT, {M::Native, true, false, false, true}},
        {Tamsel::TAMSEL_ECALIGN_BOTTOMLEFT, {M::Native, false, true, true, false}},
        {Tamsel::TAMSEL_ECALIGN_BOTTOMRIGHT, {M::Native, false, true, false, true}},
        {Tamsel::TAMSEL_ECALIGN_STRETCHED, {M::Stretch, false, false, false, false}},
        {Tamsel::TAMSEL_ECALIGN_SCALED_TOP, {M::Scale, true, false, false, false}},
        {Tamsel::TAMSEL_ECALIGN_SCALED_BOTTOM, {M::Scale, false, true, false, false}},
        {Tamsel::TAMSEL_ECALIGN_SCALED_LEFT, {M::Scale, false, false, true, false}},
        {Tamsel::TAMSEL_ECALIGN_SCALED_RIGHT, {M::Scale, false, false, false, true}},
        {Tamsel::TAMSEL_ECALIGN_SCALED_CENTERED, {M::Scale, false, false, false, false}},
    };
    return Map;
}

const StatesPlacements& ReverseStatesMap() {
    // Each of the 15 control states in StatesMap is distinct, so no emplace is dropped and the
    // inverse also holds 15 entries.
    static const StatesPlacements Map = [] {
        StatesPlacements Reverse;
        for (const auto& [Placement, States] : StatesMap())
            Reverse.emplace(States, Placement);
        return Reverse;
    }();
    return Map;
}

std::optional<Tamsel::EasyCanvasAlignment> PlacementFor(const SimButtonStates& States) {
    const auto Found = ReverseStatesMap().find(States);
    if (Found == ReverseStatesMap().end())
        return std::nullopt;
    return Found->second;
}

int ReadOnlyBaseSize(int ScreenWidth, int ScreenHeight) {
    // Both dimensions must reach full HD: a 1920 by 1000 screen gets 72.
    return ScreenWidth >= 1920 && ScreenHeight >= 1080 ? 128 : 72;
}

std::optional<Tamsel::Size2D> PaneSize(const Tamsel::Size2D& Dimensions, double BaseHeight) {
    const int32_t CanvasHeight = Dimensions.Height;
    // A zero width is accepted and gives a pane of zero width.
    if (CanvasHeight <= 0 || Dimensions.Width < 0)
        return std::nullopt;
    // For example, a height of 1080 keeps 1.0, 720 gives 0.75 and 1081 gives 1.25.
    double Factor = 1.0;
    if (CanvasHeight > 1080)
        Factor = 1.25;
    else if (CanvasHeight <= 720)
        Factor = 0.75;
    // The height is truncated toward zero: a base of 72 at 0.75 gives 54.
    const auto Height = static_cast<int32_t>(BaseHeight * Factor);
    // Checked as a double first: a width past the int range must not be converted.
    const double Width = std::trunc(double(Dimensions.Width) / CanvasHeight * Height);
    if (!(Width <= MaxPaneWidth))
        return std::nullopt;
    return Tamsel::Size2D{static_cast<int32_t>(Width), Height};
}

} // namespace Simulator
