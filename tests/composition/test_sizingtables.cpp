// The sizing tables, the pane sizes and the read-only base size, and placing
// an asset on a canvas.
#include "core/canvasplacement.h"
#include "core/sizingtables.h"

#include "TamselSession.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <utility>

using namespace Simulator;
using Tamsel::EasyCanvasAlignment;

namespace {

SimButtonStates States(int32_t Mode, bool Top, bool Bottom, bool Left, bool Right) {
    SimButtonStates S;
    S.Mode = Mode;
    S.Top = Top;
    S.Bottom = Bottom;
    S.Left = Left;
    S.Right = Right;
    return S;
}

} // namespace

// Checks that the two placement tables agree on all 15 placements. Mode 0 rows snap to edges or
// the centre, mode 1 rows are the scaled placements with at most one edge, and mode 2 appears only
// with no edge, for STRETCHED.
TEST(SizingTables, EachPlacementHasItsControlsAndBack) {
    struct Row {
        EasyCanvasAlignment Placement;
        SimButtonStates Shown;
    };
    const Row Rows[] = {
        {Tamsel::TAMSEL_ECALIGN_CENTERED, States(0, false, false, false, false)},
        {Tamsel::TAMSEL_ECALIGN_CENTERLEFT, States(0, false, false, true, false)},
        {Tamsel::TAMSEL_ECALIGN_CENTERRIGHT, States(0, false, false, false, true)},
        {Tamsel::TAMSEL_ECALIGN_BOTTOMCENTER, States(0, false, true, false, false)},
        {Tamsel::TAMSEL_ECALIGN_TOPCENTER, States(0, true, false, false, false)},
        {Tamsel::TAMSEL_ECALIGN_TOPLEFT, States(0, true, false, true, false)},
        {Tamsel::TAMSEL_ECALIGN_TOPRIGHT, States(0, true, false, false, true)},
        {Tamsel::TAMSEL_ECALIGN_BOTTOMLEFT, States(0, false, true, true, false)},
        {Tamsel::TAMSEL_ECALIGN_BOTTOMRIGHT, States(0, false, true, false, true)},
        {Tamsel::TAMSEL_ECALIGN_STRETCHED, States(2, false, false, false, false)},
        {Tamsel::TAMSEL_ECALIGN_SCALED_TOP, States(1, true, false, false, false)},
        {Tamsel::TAMSEL_ECALIGN_SCALED_BOTTOM, States(1, false, true, false, false)},
        {Tamsel::TAMSEL_ECALIGN_SCALED_LEFT, States(1, false, false, true, false)},
        {Tamsel::TAMSEL_ECALIGN_SCALED_RIGHT, States(1, false, false, false, true)},
        {Tamsel::TAMSEL_ECALIGN_SCALED_CENTERED, States(1, false, false, false, false)},
    };
    // Both tables have 15 entries and every row must match in both directions, so each placement
    // has exactly one control state and back.
    EXPECT_EQ(StatesMap().size(), 15u);
    EXPECT_EQ(ReverseStatesMap().size(), 15u);
    for (const Row& R : Rows) {
        EXPECT_EQ(StatesMap().at(R.Placement), R.Shown) << R.Placement;
        EXPECT_EQ(PlacementFor(R.Shown), R.Placement) << R.Placement;
    }
    // INVALID and MAX have no entry, so at() on them would throw; count() checks this without
    // throwing.
    EXPECT_EQ(StatesMap().count(Tamsel::TAMSEL_ECALIGN_INVALID), 0u);
    EXPECT_EQ(StatesMap().count(Tamsel::TAMSEL_ECALIGN_MAX), 0u);

    // Every placement is recognised, each once.
    const std::set<EasyCanvasAlignment> Tried(std::begin(RecognitionOrder), std::end(RecognitionOrder));
    EXPECT_EQ(Tried.size(), 15u);
    // SCALED_CENTERED and CENTERED both have all edges off, so they are told apart only by Mode.
    // The test pins where each sits in the order tried.
    EXPECT_EQ(RecognitionOrder[0], Tamsel::TAMSEL_ECALIGN_SCALED_CENTERED);
    EXPECT_EQ(RecognitionOrder[2], Tamsel::TAMSEL_ECALIGN_CENTERED);
}

// Each state here breaks a rule the tables keep. A stretched mode takes no edge, a scaled mode
// takes at most one, opposite edges never pair, and Mode must be 0, 1 or 2.
TEST(SizingTables, ControlsWithoutAPlacement) {
    const SimButtonStates None[] = {
        States(2, true, false, false, false),  // a snap while stretched
        States(1, true, false, true, false),   // two snaps while scaled
        States(0, true, true, false, false),   // both vertical edges
        States(0, false, false, true, true),   // both horizontal edges
        States(3, false, false, false, false), // no such mode
        States(-1, false, false, false, false),
    };
    for (const SimButtonStates& S : None)
        EXPECT_FALSE(PlacementFor(S)) << S.Mode << S.Top << S.Bottom << S.Left << S.Right;
}

// The expected values put Mode in the low 32 bits and Top, Bottom, Left, Right in bytes 7, 6, 5
// and 4. For example, Mode 1 with Top and Right gives 0x01 in bytes 7 and 4 and 1 in byte 0.
TEST(SizingTables, HashPutsModeLowAndEdgesInTheHighBytes) {
    const SimButtonStatesHash Hash;
    EXPECT_EQ(Hash(States(2, false, false, false, false)), 0x0000000000000002ull);
    EXPECT_EQ(Hash(States(1, true, false, false, true)), 0x0100000100000001ull);
    EXPECT_EQ(Hash(States(0, false, true, true, false)), 0x0001010000000000ull);
}

TEST(SizingTables, ReadOnlyBaseSizeByScreen) {
    struct Case {
        int Width, Height, Base;
    };
    // Both dimensions must reach 1920x1080 for base 128. A screen one pixel short in either,
    // 1920x1079 or 1919x1200, drops to 72.
    const Case Cases[] = {{1920, 1080, 128}, {2560, 1440, 128}, {1920, 1079, 72},
                          {1919, 1200, 72},  {1600, 1200, 72},  {800, 600, 72}};
    for (const Case& C : Cases)
        EXPECT_EQ(ReadOnlyBaseSize(C.Width, C.Height), C.Base) << C.Width << "x" << C.Height;
}

TEST(SizingTables, PaneSizeByCanvas) {
    struct Case {
        int32_t CanvasWidth, CanvasHeight;
        double Base;
        int32_t Width, Height; // -1: no pane
    };
    // Pane height is 0.75 times base for canvas heights up to 720, equal to base from 721 to 1080,
    // and 1.25 times base above 1080. Width is that height times the canvas aspect, truncated. For
    // example, 1920x1080 at base 128 gives 128 * 1920 / 1080 = 227.55, so 227, and 1920x1081 gives
    // height 160 and width 284.
    const Case Cases[] = {
        {1920, 1080, 128, 227, 128},
        {3840, 1080, 128, 455, 128},
        {1920, 1081, 128, 284, 160},
        {1280, 721, 128, 227, 128},
        {1280, 720, 128, 170, 96},
        {1920, 1080, 72, 128, 72},
        {3840, 2160, 72, 160, 90},
        {1280, 720, 72, 96, 54},
        {0, 1080, 128, 0, 128},
        // No usable size: refused, never converted.
        {1920, 0, 128, -1, -1},
        {1920, -1080, 128, -1, -1},
        {-1920, 1080, 128, -1, -1},
        {INT_MAX, 1, 128, -1, -1},
        {INT_MAX, 720, 128, -1, -1},
    };
    for (const Case& C : Cases) {
        const auto Size = PaneSize({C.CanvasWidth, C.CanvasHeight}, C.Base);
        // A width of -1 in the table marks a case PaneSize must refuse.
        if (C.Width < 0) {
            EXPECT_FALSE(Size) << C.CanvasWidth << "x" << C.CanvasHeight;
            continue;
        }
        // ASSERT rather than EXPECT, so Size is never dereferenced when it holds no value.
        ASSERT_TRUE(Size) << C.CanvasWidth << "x" << C.CanvasHeight;
        EXPECT_EQ(Size->Width, C.Width) << C.CanvasWidth << "x" << C.CanvasHeight << " base " << C.Base;
        EXPECT_EQ(Size->Height, C.Height) << C.CanvasWidth << "x" << C.CanvasHeight << " base " << C.Base;
    }
}

TEST(PlaceAsset, ReplacesTheAssetsOnlyWhenTheLibraryPlacesIt) {
    Tamsel::CanvasInfo Canvas{};
    Canvas.CanvasCfg.Dimensions = {1920, 1080};
    Canvas.CanvasCfg.NumOutputs = 1;
    // Two assets go in through the library first, so PlaceAsset has others to drop and one whose
    // colour settings it can keep.
    ASSERT_TRUE(Tamsel::AttachAssetToCanvas(Tamsel::TAMSEL_ECALIGN_TOPLEFT, "/a.mp4", {1280, 720}, Canvas));
    ASSERT_TRUE(Tamsel::AttachAssetToCanvas(Tamsel::TAMSEL_ECALIGN_CENTERED, "/b.mp4", {640, 360}, Canvas));
    Tamsel::PinnedAsset& First = Canvas.Assets.front();
    First.Hue = 0.25f;
    First.Saturation = -0.5f;
    First.Brightness = 0.75f;
    First.Contrast = -1.0f;
    // A full copy to compare against, since a refused PlaceAsset must leave the canvas untouched.
    const Tamsel::CanvasInfo Before = Canvas;

    // Refused (no picture, no path): every asset stays as it was.
    for (const auto& [Path, Size] : {std::pair<std::string, Tamsel::Size2D>{"/a.mp4", {0, 0}},
                                     std::pair<std::string, Tamsel::Size2D>{"", {1280, 720}}}) {
        // A zero picture size or an empty path is refused. The loop also checks that neither
        // refusal removed or moved an asset.
        EXPECT_FALSE(PlaceAsset(Canvas, Tamsel::TAMSEL_ECALIGN_CENTERED, Path, Size)) << Path;
        ASSERT_EQ(Canvas.Assets.size(), 2u);
        EXPECT_EQ(Canvas.Assets[0].PinnedCoords.X, Before.Assets[0].PinnedCoords.X);
        EXPECT_EQ(Canvas.Assets[0].FullPath, "/a.mp4");
        EXPECT_EQ(Canvas.Assets[1].FullPath, "/b.mp4");
    }

    // The same asset placed again keeps its video balance; the others go.
    ASSERT_TRUE(PlaceAsset(Canvas, Tamsel::TAMSEL_ECALIGN_BOTTOMRIGHT, "/a.mp4", {1280, 720}));
    // Placing /a.mp4 again leaves only it; /b.mp4 is gone.
    ASSERT_EQ(Canvas.Assets.size(), 1u);
    const Tamsel::PinnedAsset& Placed = Canvas.Assets.front();
    // For bottom-right on the 1920x1080 canvas, X = 1920 - 1280 = 640 and Y = 1080 - 720 = 360.
    EXPECT_EQ(Placed.PinnedCoords.X, 640);
    EXPECT_EQ(Placed.PinnedCoords.Y, 360);
    EXPECT_FLOAT_EQ(Placed.Hue, 0.25f);
    EXPECT_FLOAT_EQ(Placed.Saturation, -0.5f);
    EXPECT_FLOAT_EQ(Placed.Brightness, 0.75f);
    EXPECT_FLOAT_EQ(Placed.Contrast, -1.0f);

    // Another asset starts from a neutral balance.
    ASSERT_TRUE(PlaceAsset(Canvas, Tamsel::TAMSEL_ECALIGN_CENTERED, "/c.mp4", {1920, 1080}));
    // A new path replaces /a.mp4, and its hue and contrast start at zero instead of carrying over.
    ASSERT_EQ(Canvas.Assets.size(), 1u);
    EXPECT_EQ(Canvas.Assets.front().FullPath, "/c.mp4");
    EXPECT_FLOAT_EQ(Canvas.Assets.front().Hue, 0.0f);
    EXPECT_FLOAT_EQ(Canvas.Assets.front().Contrast, 0.0f);
}
