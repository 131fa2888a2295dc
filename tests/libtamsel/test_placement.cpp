// Placement geometry, players of canvases and the display maps.
#include "Tamsel.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace Tamsel;

namespace {

// Only the canvas size and output count are set. Every other field stays zero, which is why each
// output count starts at 1 here.
CanvasInfo Canvas(int32_t W, int32_t H, uint32_t Outputs = 1) {
    CanvasInfo C{};
    C.CanvasCfg.Dimensions = {W, H};
    C.CanvasCfg.NumOutputs = Outputs;
    return C;
}

// Placed compares all four coordinates, and operator<< lets gtest print a mismatch readably.
struct Placed {
    int32_t X, Y, W, H;
    bool operator==(const Placed& O) const { return X == O.X && Y == O.Y && W == O.W && H == O.H; }
};

std::ostream& operator<<(std::ostream& Out, const Placed& P) {
    return Out << "(" << P.X << "," << P.Y << " " << P.W << "x" << P.H << ")";
}

// The canvas is taken by value, so each call places one asset on a fresh copy. The new asset is
// read from back() because attaching appends. The helper also checks that attaching leaves depth
// and every colour adjustment at zero.
Placed Place(EasyCanvasAlignment A, Size2D Asset, CanvasInfo C) {
    EXPECT_TRUE(AttachAssetToCanvas(A, "/mnt/Assets/a.mp4", Asset, C));
    const PinnedAsset& P = C.Assets.back();
    EXPECT_EQ(P.PinnedCoords.Z, 0);
    EXPECT_EQ(P.PinnedCoords.Depth, 0);
    EXPECT_EQ(P.Hue + P.Saturation + P.Brightness + P.Contrast, 0.0f);
    return {P.PinnedCoords.X, P.PinnedCoords.Y, P.PinnedCoords.Width, P.PinnedCoords.Height};
}

} // namespace

// The worked numbers are for the tall 1080x1440 asset on a 1920x1080 canvas. Centred, X =
// (1920-1080)/2 = 420 and Y = (1080-1440)/2 = -180. Bottom gives Y = 1080-1440 = -360. Scaled, the
// height fits to 1080 and the width becomes 1080*1080/1440 = 810, so centred X = (1920-810)/2 =
// 555 and right X = 1110. The 640x360 asset has the canvas's shape, so every scaled mode fills the
// canvas.
TEST(Placement, EveryAlignmentOnACanvas) {
    struct Case {
        EasyCanvasAlignment Alignment;
        Placed Small; // 640x360 on 1920x1080
        Placed Tall;  // 1080x1440 (3:4) on 1920x1080
    };
    const Case Cases[] = {
        {TAMSEL_ECALIGN_TOPLEFT, {0, 0, 640, 360}, {0, 0, 1080, 1440}},
        {TAMSEL_ECALIGN_TOPCENTER, {640, 0, 640, 360}, {420, 0, 1080, 1440}},
        {TAMSEL_ECALIGN_TOPRIGHT, {1280, 0, 640, 360}, {840, 0, 1080, 1440}},
        {TAMSEL_ECALIGN_BOTTOMLEFT, {0, 720, 640, 360}, {0, -360, 1080, 1440}},
        {TAMSEL_ECALIGN_BOTTOMCENTER, {640, 720, 640, 360}, {420, -360, 1080, 1440}},
        {TAMSEL_ECALIGN_BOTTOMRIGHT, {1280, 720, 640, 360}, {840, -360, 1080, 1440}},
        {TAMSEL_ECALIGN_CENTERRIGHT, {1280, 360, 640, 360}, {840, -180, 1080, 1440}},
        {TAMSEL_ECALIGN_CENTERLEFT, {0, 360, 640, 360}, {0, -180, 1080, 1440}},
        {TAMSEL_ECALIGN_CENTERED, {640, 360, 640, 360}, {420, -180, 1080, 1440}},
        {TAMSEL_ECALIGN_SCALED_CENTERED, {0, 0, 1920, 1080}, {555, 0, 810, 1080}},
        {TAMSEL_ECALIGN_SCALED_LEFT, {0, 0, 1920, 1080}, {0, 0, 810, 1080}},
        {TAMSEL_ECALIGN_SCALED_RIGHT, {0, 0, 1920, 1080}, {1110, 0, 810, 1080}},
        {TAMSEL_ECALIGN_SCALED_TOP, {0, 0, 1920, 1080}, {555, 0, 810, 1080}},
        {TAMSEL_ECALIGN_SCALED_BOTTOM, {0, 0, 1920, 1080}, {555, 0, 810, 1080}},
        {TAMSEL_ECALIGN_STRETCHED, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(Place(C.Alignment, {640, 360}, Canvas(1920, 1080)), C.Small) << "alignment " << C.Alignment;
        EXPECT_EQ(Place(C.Alignment, {1080, 1440}, Canvas(1920, 1080)), C.Tall) << "alignment " << C.Alignment;
    }
    // A wide asset scaled onto a square canvas snaps vertically.
    EXPECT_EQ(Place(TAMSEL_ECALIGN_SCALED_TOP, {1920, 1080}, Canvas(1000, 1000)), (Placed{0, 0, 1000, 563}));
    // Here 1920x1080 scaled to a width of 1000 gives a height of 562.5, which becomes 563. Bottom
    // gives Y = 1000-563 = 437. Centred gives 437/2 = 218.5, which becomes 218.
    EXPECT_EQ(Place(TAMSEL_ECALIGN_SCALED_BOTTOM, {1920, 1080}, Canvas(1000, 1000)), (Placed{0, 437, 1000, 563}));
    EXPECT_EQ(Place(TAMSEL_ECALIGN_SCALED_CENTERED, {1920, 1080}, Canvas(1000, 1000)), (Placed{0, 218, 1000, 563}));
}

// Attachments append in call order. Each refused input, meaning a zero or negative size, the
// INVALID or MAX alignment, or an empty path, leaves the list at two.
TEST(Placement, AppendsAndRefusesBadInput) {
    CanvasInfo C = Canvas(1920, 1080);
    ASSERT_TRUE(AttachAssetToCanvas(TAMSEL_ECALIGN_CENTERED, "/a.mp4", {10, 10}, C));
    ASSERT_TRUE(AttachAssetToCanvas(TAMSEL_ECALIGN_CENTERED, "/b.mp4", {10, 10}, C));
    ASSERT_EQ(C.Assets.size(), 2u);
    EXPECT_EQ(C.Assets[1].FullPath, "/b.mp4");

    struct Bad {
        EasyCanvasAlignment Alignment;
        std::string Path;
        Size2D Size;
    };
    const Bad Cases[] = {
        {TAMSEL_ECALIGN_CENTERED, "/c.mp4", {0, 10}},  {TAMSEL_ECALIGN_CENTERED, "/c.mp4", {10, 0}},
        {TAMSEL_ECALIGN_CENTERED, "/c.mp4", {-5, 10}}, {TAMSEL_ECALIGN_INVALID, "/c.mp4", {10, 10}},
        {TAMSEL_ECALIGN_MAX, "/c.mp4", {10, 10}},      {TAMSEL_ECALIGN_CENTERED, "", {10, 10}},
    };
    for (const Bad& B : Cases) {
        EXPECT_FALSE(AttachAssetToCanvas(B.Alignment, B.Path, B.Size, C));
        EXPECT_EQ(C.Assets.size(), 2u);
    }
}

// Players go out in canvas order, one per output, so the two-output canvas 0 takes players 1 and
// 2. A canvas index past the end has no players. The active player is the first player of a
// canvas, and only of a canvas that holds an asset.
TEST(Players, CanvasesTakeOutputsInOrder) {
    Preset P{};
    P.Canvases = {Canvas(3840, 1080, 2), Canvas(1920, 1080, 1), Canvas(1920, 1080, 1)};
    P.Canvases[0].Assets.push_back(PinnedAsset{});
    EXPECT_EQ(P.GetPlayersForCanvas(0), TAMSEL_PLAYER_1 | TAMSEL_PLAYER_2);
    EXPECT_EQ(P.GetPlayersForCanvas(1), TAMSEL_PLAYER_3);
    EXPECT_EQ(P.GetPlayersForCanvas(2), TAMSEL_PLAYER_4);
    EXPECT_EQ(P.GetPlayersForCanvas(3), TAMSEL_PLAYER_INVALID);
    EXPECT_EQ(P.GetActivePlayerForCanvas(0), TAMSEL_PLAYER_1);
    EXPECT_EQ(P.GetActivePlayerForCanvas(1), TAMSEL_PLAYER_INVALID); // no asset
    EXPECT_EQ(P.GetActivePlayerForCanvas(9), TAMSEL_PLAYER_INVALID);

    // The range comes back as a new[] array holding the first and last player number, counted from
    // 1. The caller owns it, hence unique_ptr<[]>. A canvas without players gives null.
    std::unique_ptr<uint32_t[]> Range(P.GetPlayerRangeForCanvas(0));
    ASSERT_TRUE(Range);
    EXPECT_EQ(Range[0], 1u);
    EXPECT_EQ(Range[1], 2u);
    EXPECT_EQ(std::unique_ptr<uint32_t[]>(P.GetPlayerRangeForCanvas(5)), nullptr);

    EXPECT_EQ(P.LookupCanvasByPlayer(TAMSEL_PLAYER_2), &P.Canvases[0]);
    EXPECT_EQ(P.LookupCanvasByPlayer(TAMSEL_PLAYER_4), &P.Canvases[2]);
    EXPECT_EQ(P.LookupCanvasByPlayer(TAMSEL_PLAYER_INVALID), nullptr);

    // Outputs beyond the fourth belong to no player.
    Preset Over{};
    // Two three-output canvases need six players. The second canvas gets only player 4, because
    // its other two outputs have no player.
    Over.Canvases = {Canvas(1, 1, 3), Canvas(1, 1, 3)};
    EXPECT_EQ(Over.GetPlayersForCanvas(0), TAMSEL_PLAYER_1 | TAMSEL_PLAYER_2 | TAMSEL_PLAYER_3);
    EXPECT_EQ(Over.GetPlayersForCanvas(1), TAMSEL_PLAYER_4);
    Preset None{};
    EXPECT_EQ(None.LookupCanvasByPlayer(TAMSEL_PLAYER_1), nullptr);
}

// Players is a bitmask. PlayersToIntegers lists its set bits counted from 0. GetPlayerRange gives
// the first and last set bit counted from 1, or null when no bit is set. For example, 5 = bits 0
// and 2 gives {0, 2} and the range 1..3, and that range spans the unset bit 1.
TEST(Players, RangesAndIndexes) {
    struct Case {
        uint32_t Players;
        std::vector<int32_t> Indexes;
        uint32_t First, Last; // 0: no range
    };
    const Case Cases[] = {
        {0, {}, 0, 0}, {1, {0}, 1, 1}, {5, {0, 2}, 1, 3}, {8, {3}, 4, 4}, {6, {1, 2}, 2, 3}, {15, {0, 1, 2, 3}, 1, 4},
    };
    for (const Case& C : Cases) {
        const auto P = static_cast<Player>(C.Players);
        EXPECT_EQ(PlayersToIntegers(P), C.Indexes) << C.Players;
        std::unique_ptr<uint32_t[]> Range(GetPlayerRange(P));
        if (C.First == 0) {
            EXPECT_EQ(Range, nullptr) << C.Players;
        } else {
            ASSERT_TRUE(Range) << C.Players;
            EXPECT_EQ(Range[0], C.First);
            EXPECT_EQ(Range[1], C.Last);
        }
    }
}

// Every mode from 720P up to, but not including, MAX has its own text, which maps back to the same
// mode, and a positive size. There are 10 modes and 8 rates. INVALID and MAX have no entries, so
// at() throws. Reverse lookups of unknown text give INVALID.
TEST(DisplayMaps, EveryModeAndRateHasAUniqueText) {
    std::set<std::string> Texts;
    for (uint32_t M = TAMSEL_RES_720P; M < TAMSEL_RES_MAX; ++M) {
        const auto Mode = static_cast<ResolutionMode>(M);
        const std::string& Text = ResolutionMap.at(Mode);
        EXPECT_TRUE(Texts.insert(Text).second) << Text;
        EXPECT_EQ(ReverseResolutionMap(Text), Mode);
        const Size2D Size = ResolutionSizeMap.at(Mode);
        EXPECT_GT(Size.Width, 0);
        EXPECT_GT(Size.Height, 0);
    }
    EXPECT_EQ(ResolutionMap.size(), 10u);
    EXPECT_EQ(ResolutionSizeMap.size(), 10u);
    EXPECT_EQ(ResolutionSizeMap.at(TAMSEL_RES_2160P).Width, 3840);
    EXPECT_EQ(ResolutionSizeMap.at(TAMSEL_RES_DCI_4096).Width, 4096);
    EXPECT_THROW(ResolutionMap.at(TAMSEL_RES_INVALID), std::out_of_range);
    EXPECT_THROW(ResolutionMap.at(TAMSEL_RES_MAX), std::out_of_range);

    std::set<std::string> Rates;
    for (uint32_t R = TAMSEL_REFRESH_23_98; R < TAMSEL_REFRESH_MAX; ++R) {
        const auto Rate = static_cast<RefreshMode>(R);
        EXPECT_TRUE(Rates.insert(RefreshMap.at(Rate)).second);
        EXPECT_EQ(ReverseRefreshMap(RefreshMap.at(Rate)), Rate);
    }
    EXPECT_EQ(RefreshMap.size(), 8u);
    EXPECT_EQ(RefreshMap.at(TAMSEL_REFRESH_59_94), "59.94");
    EXPECT_THROW(RefreshMap.at(TAMSEL_REFRESH_INVALID), std::out_of_range);
    EXPECT_EQ(ReverseResolutionMap(""), TAMSEL_RES_INVALID);
    EXPECT_EQ(ReverseResolutionMap("1080P"), TAMSEL_RES_INVALID);
    EXPECT_EQ(ReverseRefreshMap("61"), TAMSEL_REFRESH_INVALID);
}
