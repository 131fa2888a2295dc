/*
 * Checks the TamselRecords types at compile time and at run time. At compile time it checks enum
 * widths and key values, Player and SinkType values combining with |, type traits of Object,
 * Preset and the geometry structs, and a few field types. At run time it checks three things: a
 * Cube's Rect part stores Width and Height before X and Y; value-initialisation zeroes fields over
 * pre-filled storage; and copying or moving a Preset behaves as expected. MakeFullPreset gives the
 * copy and move tests a Preset with every container filled and a distinct value in each number.
 */
#include "TamselRecords.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

using namespace Tamsel;

// Layout facts the library relies on: checked at compile time.
static_assert(sizeof(StatusCode) == 4 && std::is_signed_v<std::underlying_type_t<StatusCode>>);
// Each enum listed here is four bytes wide.
static_assert(sizeof(ResolutionMode) == 4 && sizeof(RefreshMode) == 4 && sizeof(HDRMode) == 4 &&
              sizeof(EOTFMode) == 4 && sizeof(KonaAudioConfig) == 4 && sizeof(AssetState) == 4 &&
              sizeof(PlaybackEventType) == 4 && sizeof(StateEventType) == 4 && sizeof(UnitRole) == 4 &&
              sizeof(UnitType) == 4 && sizeof(SinkType) == 4 && sizeof(Player) == 4 &&
              sizeof(EasyCanvasAlignment) == 4 && sizeof(CanvasOrientationEnum) == 4);
// Status codes run from INVALID at -1 up to MAX at 7; the signed underlying type checked above is
// what lets INVALID be negative.
static_assert(TAMSEL_STATUS_INVALID == -1 && TAMSEL_STATUS_INVALID < TAMSEL_STATUS_OK && TAMSEL_STATUS_MAX == 7);
// MAXVALUE names the NDI sink itself, and BMD's value lies above it.
static_assert(TAMSEL_SINK_MAXVALUE == TAMSEL_SINK_NDI && TAMSEL_SINK_MAXVALUE < TAMSEL_SINK_BMD);
static_assert(TAMSEL_PLAYER_MAXVALUE == TAMSEL_PLAYER_4 && TAMSEL_KAC_MAX_SDI == TAMSEL_KAC_SDI4);
// The dual-mode flag is 16, one below TAMSEL_KAC_MAX at 17.
static_assert(TAMSEL_KAC_MAX == 17 && TAMSEL_KAC_DUALMODE_FLAG == 16);
static_assert(TAMSEL_RES_DCI_4096PSF == 10 && TAMSEL_RES_MAX == 11 && TAMSEL_REFRESH_60 == 8);
static_assert(TAMSEL_ECALIGN_STRETCHED == 15 && TAMSEL_STATE_TIMECODE == 5 && TAMSEL_PBEVENT_SEEK == 4);
static_assert(TAMSEL_UTYPE_ZIREL == 4 && TAMSEL_ROLE_MIRROR == 3 && TAMSEL_ASSETSTATE_PROCESSING == 4);
static_assert(Invalid == 0 && Custom == 1 && Single == 2 && Standard == 3 && Landscape == 4 && Portrait == 5);
// Player values combine as bits: 1 and 3 give 5, all four give 15, and the operator yields a
// Player, not an int.
static_assert((TAMSEL_PLAYER_1 | TAMSEL_PLAYER_3) == 5);
static_assert(std::is_same_v<decltype(TAMSEL_PLAYER_1 | TAMSEL_PLAYER_3), Player>);
static_assert((TAMSEL_PLAYER_1 | TAMSEL_PLAYER_2 | TAMSEL_PLAYER_3 | TAMSEL_PLAYER_4) == 15);
static_assert((TAMSEL_SINK_KONA | TAMSEL_SINK_NDI) == 6);

// The virtual destructor lets a Preset be destroyed through an Object pointer.
static_assert(std::has_virtual_destructor_v<Object> && std::is_base_of_v<Object, Preset>);
// Having no vtable is what keeps the sizes checked two lines below at exactly their fields: Rect
// 16 bytes, Cube 24.
static_assert(!std::is_polymorphic_v<Coords2D> && !std::is_polymorphic_v<Size2D> && !std::is_polymorphic_v<Rect> &&
              !std::is_polymorphic_v<Cube>);
static_assert(std::is_nothrow_move_constructible_v<Preset> && std::is_copy_assignable_v<Preset>);
static_assert(sizeof(Coords2D) == 8 && sizeof(Size2D) == 8 && sizeof(Rect) == 16 && sizeof(Cube) == 24);
// Asset's TotalSize is signed while AssetMetadata's is unsigned, so values copied between them
// need care with large or negative sizes.
static_assert(std::is_same_v<decltype(PresetState::CurrentLoop), uint32_t> &&
              std::is_same_v<decltype(Asset::TotalSize), int64_t> &&
              std::is_same_v<decltype(AssetMetadata::TotalSize), uint64_t> &&
              std::is_same_v<decltype(Preset::Volume), std::vector<uint16_t>>);

// Gives each field a distinct value and then reads the Rect storage as four int32 words, which
// shows the order Width, Height, X, Y.
TEST(Records, RectHoldsSizeBeforeCoords) {
    Cube C{};
    C.Width = 1;
    C.Height = 2;
    C.X = 3;
    C.Y = 4;
    // Casting to Rect first makes the words start at the Rect part of the Cube rather than at the
    // Cube's own start.
    const auto* Words = reinterpret_cast<const int32_t*>(static_cast<const Rect*>(&C));
    EXPECT_EQ(Words[0], 1);
    EXPECT_EQ(Words[1], 2);
    EXPECT_EQ(Words[2], 3);
    EXPECT_EQ(Words[3], 4);
    const Rect& R = C;
    const Size2D& S = C;
    const Coords2D& P = C;
    EXPECT_EQ(R.Width, 1);
    EXPECT_EQ(S.Height, 2);
    EXPECT_EQ(P.X, 3);
    EXPECT_EQ(P.Y, 4);
}

// Placement new over bytes filled with a pattern shows whether value-initialisation really sets
// each checked member.
TEST(Records, ValueInitialisedHoldsZeroFalseEmpty) {
    // Fill the storage with garbage first so a missing zero shows.
    alignas(KonaHardwareState) unsigned char Raw[sizeof(KonaHardwareState)];
    std::memset(Raw, 0xAB, sizeof Raw);
    // The empty parentheses ask for value-initialisation; without them members with no initialiser
    // would keep the fill bytes.
    auto* K = new (Raw) KonaHardwareState();
    for (auto R : K->Resolutions)
        EXPECT_EQ(R, TAMSEL_RES_INVALID);
    EXPECT_EQ(K->RefreshRate, TAMSEL_REFRESH_INVALID);
    EXPECT_EQ(K->HDRMode, TAMSEL_HDR_DISABLED);
    EXPECT_EQ(K->EOTFSetting, TAMSEL_EOTF_NORMAL);
    EXPECT_EQ(K->AudioConfig, TAMSEL_KAC_DISABLED);
    EXPECT_FALSE(K->ConstLumin);
    // Storage built by placement new needs its destructor called by hand, or the members' own
    // resources would never be released.
    K->~KonaHardwareState();

    alignas(Preset) unsigned char RawP[sizeof(Preset)];
    std::memset(RawP, 0xCD, sizeof RawP);
    auto* P = new (RawP) Preset();
    EXPECT_EQ(P->PK, 0);
    EXPECT_EQ(P->Loop, 0);
    EXPECT_EQ(P->OutPosition, 0);
    EXPECT_EQ(P->Reserved, 0);
    EXPECT_FALSE(P->FreezeAtEnd);
    EXPECT_TRUE(P->Canvases.empty() && P->Gotos.empty() && P->Countdowns.empty() && P->Volume.empty() &&
                P->TabDisplayOrder.empty() && P->SinkOptions.empty() && P->Name.empty());
    // Preset's strings and containers are released here, for the same reason.
    P->~Preset();
}

// Fills every container and gives each number a distinct value, so a copy or move that skipped a
// member would show in the tests below.
static Preset MakeFullPreset() {
    Preset P{};
    P.Name = "Opening";
    P.Notes = "notes";
    P.Color = "#ff0000";
    CanvasInfo C{};
    C.CanvasCfg.NumOutputs = 2;
    C.CanvasCfg.Dimensions = {3840, 1080};
    PinnedAsset A{};
    A.FullPath = "/mnt/Assets/a.mov";
    A.PinnedCoords.Width = 1920;
    C.Assets.push_back(A);
    P.Canvases.push_back(C);
    // The subscript inserts a default mark under key 1, and the name is set on it afterwards.
    P.Gotos[1] = PresetMark{};
    P.Gotos[1].Name = "g";
    P.Countdowns[2] = PresetMark{};
    P.Volume = {100, 200};
    P.TabDisplayOrder["tab"] = TabOrdering{};
    P.TabDisplayOrder["tab"].Index = 3;
    P.SinkOptions["kona"] = "{}";
    P.PK = 7;
    P.Loop = -1;
    P.Link = 9;
    P.DissolveInMS = 1;
    P.DissolveOutMS = 2;
    P.FadeInMS = 3;
    P.FadeOutMS = 4;
    P.InPosition = 5000;
    P.OutPosition = 1000;
    P.Reserved = 42;
    P.FreezeAtEnd = true;
    return P;
}

// Changes nested strings, map entries and vector items of Source after copying; Copy keeping the
// old values shows that nothing is shared.
TEST(Records, CopySharesNothing) {
    Preset Source = MakeFullPreset();
    Preset Copy = Source;
    Source.Canvases[0].Assets[0].FullPath = "changed";
    Source.Gotos[1].Name = "changed";
    Source.TabDisplayOrder["tab"].Index = 99;
    Source.Volume[0] = 1;
    EXPECT_EQ(Copy.Canvases[0].Assets[0].FullPath, "/mnt/Assets/a.mov");
    EXPECT_EQ(Copy.Canvases[0].CanvasCfg.Dimensions.Width, 3840);
    EXPECT_EQ(Copy.Gotos.at(1).Name, "g");
    EXPECT_EQ(Copy.Countdowns.size(), 1u);
    EXPECT_EQ(Copy.TabDisplayOrder.at("tab").Index, 3);
    EXPECT_EQ(Copy.Volume[0], 100);
    EXPECT_EQ(Copy.SinkOptions.at("kona"), "{}");
    EXPECT_EQ(Copy.PK, 7);
    EXPECT_EQ(Copy.Loop, -1);
    EXPECT_EQ(Copy.Link, 9);
    EXPECT_EQ(Copy.FadeOutMS, 4);
    EXPECT_EQ(Copy.InPosition, 5000);
    EXPECT_EQ(Copy.OutPosition, 1000);
    EXPECT_EQ(Copy.Reserved, 42);
    EXPECT_TRUE(Copy.FreezeAtEnd);
}

// Numbers are copied by a move, so Source keeps 7, 42, 1000 and true, while the test expects its
// strings and containers to be left empty.
TEST(Records, MoveEmptiesStringsAndContainersButKeepsNumbers) {
    Preset Source = MakeFullPreset();
    Preset Target = std::move(Source);
    EXPECT_EQ(Target.Name, "Opening");
    EXPECT_EQ(Target.Canvases.size(), 1u);
    EXPECT_TRUE(Source.Name.empty() && Source.Notes.empty() && Source.Color.empty());
    EXPECT_TRUE(Source.Canvases.empty() && Source.Gotos.empty() && Source.Countdowns.empty() &&
                Source.Volume.empty() && Source.TabDisplayOrder.empty() && Source.SinkOptions.empty());
    EXPECT_EQ(Source.PK, 7);
    EXPECT_EQ(Source.Reserved, 42);
    EXPECT_EQ(Source.OutPosition, 1000);
    EXPECT_TRUE(Source.FreezeAtEnd);
}
