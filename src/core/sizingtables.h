#pragma once
// How a simulator pane shows and sets an asset's placement on its canvas: the
// sizing mode and snapped edges of the pane's controls for each of the client
// library's fixed placements, the order in which a stored placement is
// recognised, and the pane sizes the simulator draws canvases at.

#include "TamselEnums.h"
#include "TamselRecords.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

namespace Simulator {

// What a pane's controls show: the sizing box index and the snapped edges
// (a disabled arrow is a snapped edge).
struct SimButtonStates {
    enum SizingMode : int32_t { Native = 0, Scale = 1, Stretch = 2 };

    int32_t Mode = Native;
    bool Top = false;
    bool Bottom = false;
    bool Left = false;
    bool Right = false;

    bool operator==(const SimButtonStates& Other) const {
        return Mode == Other.Mode && Top == Other.Top && Bottom == Other.Bottom && Left == Other.Left &&
               Right == Other.Right;
    }
    bool operator!=(const SimButtonStates& Other) const { return !(*this == Other); }
};

// Mode in the low 32 bits, then one byte each for Top, Bottom, Left, Right.
struct SimButtonStatesHash {
    size_t operator()(const SimButtonStates& S) const;
};

using PlacementStates = std::unordered_map<Tamsel::EasyCanvasAlignment, SimButtonStates, std::hash<uint32_t>>;
using StatesPlacements = std::unordered_map<SimButtonStates, Tamsel::EasyCanvasAlignment, SimButtonStatesHash>;

// The 15 placements with the controls that show them, and the inverse. Any
// other combination of controls (a snap while stretched, two snaps while
// scaled, both edges of one axis) has no placement. Built on first use.
const PlacementStates& StatesMap();
const StatesPlacements& ReverseStatesMap();

// The placement those controls stand for, if any.
std::optional<Tamsel::EasyCanvasAlignment> PlacementFor(const SimButtonStates& States);

// The order in which a stored placement is recognised: the first placement
// that reproduces the stored coordinates wins.
constexpr Tamsel::EasyCanvasAlignment RecognitionOrder[] = {
    Tamsel::TAMSEL_ECALIGN_SCALED_CENTERED, Tamsel::TAMSEL_ECALIGN_SCALED_RIGHT, Tamsel::TAMSEL_ECALIGN_CENTERED,
    Tamsel::TAMSEL_ECALIGN_CENTERLEFT,      Tamsel::TAMSEL_ECALIGN_CENTERRIGHT,  Tamsel::TAMSEL_ECALIGN_BOTTOMCENTER,
    Tamsel::TAMSEL_ECALIGN_TOPCENTER,       Tamsel::TAMSEL_ECALIGN_STRETCHED,    Tamsel::TAMSEL_ECALIGN_TOPLEFT,
    Tamsel::TAMSEL_ECALIGN_SCALED_BOTTOM,   Tamsel::TAMSEL_ECALIGN_TOPRIGHT,     Tamsel::TAMSEL_ECALIGN_BOTTOMLEFT,
    Tamsel::TAMSEL_ECALIGN_BOTTOMRIGHT,     Tamsel::TAMSEL_ECALIGN_SCALED_TOP,   Tamsel::TAMSEL_ECALIGN_SCALED_LEFT,
};

// Base pane height of a read-only simulator on a screen of that size: 128 on
// a full-HD screen or larger, else 72. (An editable simulator always uses 128.)
int ReadOnlyBaseSize(int ScreenWidth, int ScreenHeight);

// Widest pane a widget can take (Qt's QWIDGETSIZE_MAX).
constexpr int32_t MaxPaneWidth = (1 << 24) - 1;

// The size a canvas of these dimensions is drawn at: the height by the
// canvas height (over 1080: base x 1.25; up to 720: base x 0.75; else the
// base), the width keeping the canvas's aspect ratio, both truncated. None
// for a canvas without a positive height, a negative width, or a width too
// large for a pane.
std::optional<Tamsel::Size2D> PaneSize(const Tamsel::Size2D& Dimensions, double BaseHeight);

} // namespace Simulator
