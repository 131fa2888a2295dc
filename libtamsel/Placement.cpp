// Placing assets on canvases, and which players play which canvas.
#include "TamselSession.h"

#include <cstdint>

namespace Tamsel {

namespace {

// Mask of the four player bits; other bits in a Player value are dropped before use.
constexpr uint32_t AllPlayers = TAMSEL_PLAYER_1 | TAMSEL_PLAYER_2 | TAMSEL_PLAYER_3 | TAMSEL_PLAYER_4;

// Rounds Value*Numerator/Denominator to the nearest integer by adding half the denominator before
// dividing, in 64 bits so pixel products cannot overflow; e.g. Scale(1080, 1920, 3840) = (2073600
// + 1920) / 3840 = 540.
int32_t Scale(int64_t Value, int64_t Numerator, int64_t Denominator) {
    return static_cast<int32_t>((Value * Numerator + Denominator / 2) / Denominator);
}

enum class Snap { Start, Centre, End };

// Offset of an item of Size along an axis of length Canvas; centring uses integer division, so
// canvas 1920 and size 1000 give 460, and an item larger than the canvas gets a negative offset.
int32_t Snapped(Snap Where, int32_t Canvas, int32_t Size) {
    switch (Where) {
    case Snap::Start:
        return 0;
    case Snap::Centre:
        return (Canvas - Size) / 2;
    case Snap::End:
        return Canvas - Size;
    }
    return 0;
}

} // namespace

bool AttachAssetToCanvas(EasyCanvasAlignment Alignment, const std::string& Path, const Size2D& AssetSize,
                         CanvasInfo& Canvas) {
    // On any rejected input the canvas is left unchanged.
    if (Path.empty() || AssetSize.Width <= 0 || AssetSize.Height <= 0 || Alignment <= TAMSEL_ECALIGN_INVALID ||
        Alignment >= TAMSEL_ECALIGN_MAX)
        return false;
    const int32_t Cw = Canvas.CanvasCfg.Dimensions.Width;
    const int32_t Ch = Canvas.CanvasCfg.Dimensions.Height;
    int32_t W = AssetSize.Width, H = AssetSize.Height;
    // Both axes default to centred; each case below overrides only the axes it names, so TOPCENTER
    // keeps horizontal centring.
    Snap Horizontal = Snap::Centre, Vertical = Snap::Centre;
    switch (Alignment) {
    case TAMSEL_ECALIGN_TOPLEFT:
        Horizontal = Snap::Start, Vertical = Snap::Start;
        break;
    case TAMSEL_ECALIGN_TOPCENTER:
        Vertical = Snap::Start;
        break;
    case TAMSEL_ECALIGN_TOPRIGHT:
        Horizontal = Snap::End, Vertical = Snap::Start;
        break;
    case TAMSEL_ECALIGN_BOTTOMLEFT:
        Horizontal = Snap::Start, Vertical = Snap::End;
        break;
    case TAMSEL_ECALIGN_BOTTOMCENTER:
        Vertical = Snap::End;
        break;
    case TAMSEL_ECALIGN_BOTTOMRIGHT:
        Horizontal = Snap::End, Vertical = Snap::End;
        break;
    case TAMSEL_ECALIGN_CENTERRIGHT:
        Horizontal = Snap::End;
        break;
    case TAMSEL_ECALIGN_CENTERLEFT:
        Horizontal = Snap::Start;
        break;
    case TAMSEL_ECALIGN_STRETCHED:
        // Fills the whole canvas from the origin, ignoring the asset's aspect ratio.
        W = Cw, H = Ch, Horizontal = Snap::Start, Vertical = Snap::Start;
        break;
    default: // centred, and the scaled alignments below
        break;
    }
    // The scaled alignments are taken as the enum range from SCALED_CENTERED to SCALED_BOTTOM.
    // Cross-multiplying compares aspect ratios without division: a 3840x1080 asset on a 1920x1080
    // canvas gives 3840*1080 >= 1080*1920, so W = 1920 and H = Scale(1080, 1920, 3840) = 540, and
    // centring places it at Y = 270.
    if (Alignment >= TAMSEL_ECALIGN_SCALED_CENTERED && Alignment <= TAMSEL_ECALIGN_SCALED_BOTTOM) {
        // Fit inside the canvas, keeping the aspect ratio.
        if (int64_t(AssetSize.Width) * Ch >= int64_t(AssetSize.Height) * Cw) {
            W = Cw;
            H = Scale(AssetSize.Height, Cw, AssetSize.Width);
        } else {
            H = Ch;
            W = Scale(AssetSize.Width, Ch, AssetSize.Height);
        }
        // Each scaled alignment moves the asset along one axis only; the other axis stays centred.
        if (Alignment == TAMSEL_ECALIGN_SCALED_LEFT)
            Horizontal = Snap::Start;
        else if (Alignment == TAMSEL_ECALIGN_SCALED_RIGHT)
            Horizontal = Snap::End;
        else if (Alignment == TAMSEL_ECALIGN_SCALED_TOP)
            Vertical = Snap::Start;
        else if (Alignment == TAMSEL_ECALIGN_SCALED_BOTTOM)
            Vertical = Snap::End;
    }
    PinnedAsset Pin{};
    Pin.FullPath = Path;
    Pin.PinnedCoords.Width = W;
    Pin.PinnedCoords.Height = H;
    Pin.PinnedCoords.X = Snapped(Horizontal, Cw, W);
    Pin.PinnedCoords.Y = Snapped(Vertical, Ch, H);
    // Appended after any assets already on the canvas.
    Canvas.Assets.push_back(Pin);
    return true;
}

uint32_t* GetPlayerRange(Player Players) {
    const uint32_t Bits = static_cast<uint32_t>(Players) & AllPlayers;
    if (Bits == 0)
        return nullptr;
    uint32_t First = 0, Last = 0;
    for (uint32_t I = 0; I < 4; ++I)
        if (Bits & (1u << I)) {
            // First can test against 0 because the numbers it stores are 1-based.
            if (First == 0)
                First = I + 1;
            Last = I + 1;
        }
    return new uint32_t[2]{First, Last};
}

// Gives the 0-based indexes of the low four bits that are set, in ascending order; empty when none
// is set.
std::vector<int32_t> PlayersToIntegers(Player Players) {
    std::vector<int32_t> Indexes;
    for (int32_t I = 0; I < 4; ++I)
        if (static_cast<uint32_t>(Players) & (1u << I))
            Indexes.push_back(I);
    return Indexes;
}

Player Preset::GetPlayersForCanvas(uint32_t CanvasIndex) const {
    // Canvases take the outputs 1 to 4 in list order, NumOutputs each.
    uint64_t FirstOutput = 0;
    for (uint32_t I = 0; I < Canvases.size(); ++I) {
        const uint64_t Count = Canvases[I].CanvasCfg.NumOutputs;
        if (I == CanvasIndex) {
            uint32_t Bits = 0;
            for (uint64_t Output = FirstOutput; Output < FirstOutput + Count && Output < 4; ++Output)
                Bits |= 1u << Output;
            return static_cast<Player>(Bits);
        }
        FirstOutput += Count;
    }
    return TAMSEL_PLAYER_INVALID;
}

Player Preset::GetActivePlayerForCanvas(uint32_t CanvasIndex) const {
    if (CanvasIndex >= Canvases.size() || Canvases[CanvasIndex].Assets.empty())
        return TAMSEL_PLAYER_INVALID;
    const uint32_t Bits = GetPlayersForCanvas(CanvasIndex);
    // Bits & -Bits keeps only the lowest set bit, so players 0b1100 give 0b0100.
    return static_cast<Player>(Bits & (0u - Bits)); // lowest player
}

// Same ownership as GetPlayerRange: the caller deletes the returned array, which is null when the
// canvas has no players.
uint32_t* Preset::GetPlayerRangeForCanvas(uint32_t CanvasIndex) const {
    return GetPlayerRange(GetPlayersForCanvas(CanvasIndex));
}

// Returns the first canvas whose players include every requested bit, so several requested players
// must all sit on one canvas; null for no player bits or no match.
CanvasInfo* Preset::LookupCanvasByPlayer(Player P) {
    const uint32_t Wanted = static_cast<uint32_t>(P) & AllPlayers;
    if (Wanted == 0)
        return nullptr;
    for (uint32_t I = 0; I < Canvases.size(); ++I)
        if ((GetPlayersForCanvas(I) & Wanted) == Wanted)
            return &Canvases[I];
    return nullptr;
}

} // namespace Tamsel
