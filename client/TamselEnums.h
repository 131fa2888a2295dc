/*
 * Declares the value sets exchanged with the unit client library: status codes, output video and
 * audio modes, asset and event kinds, unit roles and types, sinks, players and canvas placement.
 * Several sets reserve 0 for an invalid value and end with a MAX value one past their last real
 * value. KonaAudioConfig, SinkType and Player are bit sets. The templates at the end give only
 * these three |, & and |=, each returning the same enum type, so a combined mask can be stored
 * straight into record fields such as CanvasInfo::SinkTypes.
 */
#pragma once
// Enumerations shared with the unit client library. Every value crosses the
// library boundary unchanged: never renumber, even where a value looks odd.

#include <cstdint>
#include <type_traits>

namespace Tamsel {

// The only signed set: -1 marks an invalid status, 0 is success and every positive value is a
// failure, so comparing with TAMSEL_STATUS_OK separates success from all failures.
enum StatusCode : int32_t {
    TAMSEL_STATUS_INVALID = -1,
    TAMSEL_STATUS_OK = 0,
    TAMSEL_STATUS_FAILED = 1,
    TAMSEL_STATUS_UNIMPLEMENTED = 2,
    TAMSEL_STATUS_INTERNALERROR = 3,
    TAMSEL_STATUS_MISUSED = 4,
    TAMSEL_STATUS_NETWORKERROR = 5,
    TAMSEL_STATUS_UNSUPPORTED = 6,
    TAMSEL_STATUS_MAX = 7,
};

enum RefreshMode : uint32_t {
    TAMSEL_REFRESH_INVALID = 0,
    TAMSEL_REFRESH_23_98 = 1,
    TAMSEL_REFRESH_24 = 2,
    TAMSEL_REFRESH_25 = 3,
    TAMSEL_REFRESH_29_97 = 4,
    TAMSEL_REFRESH_30 = 5,
    TAMSEL_REFRESH_50 = 6,
    TAMSEL_REFRESH_59_94 = 7,
    TAMSEL_REFRESH_60 = 8,
    TAMSEL_REFRESH_MAX = 9,
};

enum ResolutionMode : uint32_t {
    TAMSEL_RES_INVALID = 0,
    TAMSEL_RES_720P = 1,
    TAMSEL_RES_1080I = 2,
    TAMSEL_RES_1080P = 3,
    TAMSEL_RES_1080PSF = 4,
    TAMSEL_RES_2160P = 5,
    TAMSEL_RES_2160PSF = 6,
    TAMSEL_RES_DCI_2048 = 7,
    TAMSEL_RES_DCI_2048PSF = 8,
    TAMSEL_RES_DCI_4096 = 9,
    TAMSEL_RES_DCI_4096PSF = 10,
    TAMSEL_RES_MAX = 11,
};

// Here 0 means disabled rather than invalid, and it is the HDR default of SetKonaHardwareMode.
enum HDRMode : uint32_t {
    TAMSEL_HDR_DISABLED = 0,
    TAMSEL_HDR_BT2020 = 1,
    TAMSEL_HDR_DCI_P3 = 2,
    TAMSEL_HDR_DOLBY = 3,
    TAMSEL_HDR_MAX = 4,
};

// UNSPECIFIED follows PQ instead of taking 0; 0 is NORMAL, the EOTF default of
// SetKonaHardwareMode.
enum EOTFMode : uint32_t {
    TAMSEL_EOTF_NORMAL = 0,
    TAMSEL_EOTF_HLG = 1,
    TAMSEL_EOTF_PQ = 2,
    TAMSEL_EOTF_UNSPECIFIED = 3,
    TAMSEL_EOTF_MAX = 4,
};

// Bit set.
enum KonaAudioConfig : uint32_t {
    TAMSEL_KAC_DISABLED = 0,
    TAMSEL_KAC_SDI1 = 1,
    TAMSEL_KAC_SDI2 = 2,
    TAMSEL_KAC_SDI3 = 4,
    TAMSEL_KAC_SDI4 = 8,
    // Shares the value 8 with TAMSEL_KAC_SDI4, the highest output bit, so one switch cannot list
    // both labels.
    TAMSEL_KAC_MAX_SDI = 8,
    TAMSEL_KAC_DUALMODE_FLAG = 16,
    TAMSEL_KAC_MAX = 17,
};

enum AssetState : uint32_t {
    TAMSEL_ASSETSTATE_INVALID = 0,
    TAMSEL_ASSETSTATE_READY = 1,
    TAMSEL_ASSETSTATE_INGESTING = 2,
    TAMSEL_ASSETSTATE_ERROR = 3,
    TAMSEL_ASSETSTATE_PROCESSING = 4,
    TAMSEL_ASSETSTATE_MAX = 5,
};

enum PlaybackEventType : uint32_t {
    // No invalid value: a value-initialised PlaybackEventType reads as END.
    TAMSEL_PBEVENT_END = 0,
    TAMSEL_PBEVENT_TAKE = 1,
    TAMSEL_PBEVENT_PAUSE = 2,
    TAMSEL_PBEVENT_UNPAUSE = 3,
    TAMSEL_PBEVENT_SEEK = 4,
};

enum StateEventType : uint32_t {
    TAMSEL_STATE_INVALID = 0,
    TAMSEL_STATE_PRESETS = 1,
    TAMSEL_STATE_PRESETSTATES = 2,
    TAMSEL_STATE_ASSETS = 3,
    TAMSEL_STATE_HWSTATE = 4,
    TAMSEL_STATE_TIMECODE = 5,
    TAMSEL_STATE_MAX = 6,
};

enum UnitRole : uint32_t {
    TAMSEL_ROLE_INVALID = 0,
    TAMSEL_ROLE_SINGLE = 1,
    TAMSEL_ROLE_PRIMARY = 2,
    TAMSEL_ROLE_MIRROR = 3,
    TAMSEL_ROLE_MAX = 4,
};

enum UnitType : uint32_t {
    TAMSEL_UTYPE_INVALID = 0,
    TAMSEL_UTYPE_SERVER_PENTO = 1,
    TAMSEL_UTYPE_SERVER_TORVA = 2,
    TAMSEL_UTYPE_SERVER_MIRAN = 3,
    TAMSEL_UTYPE_ZIREL = 4,
    TAMSEL_UTYPE_MAX = 5,
};

// Bit set. MAXVALUE is 4, not 8: the library's own value.
enum SinkType : uint32_t {
    TAMSEL_SINK_INVALID = 0,
    TAMSEL_SINK_DEMO = 1,
    TAMSEL_SINK_KONA = 2,
    TAMSEL_SINK_NDI = 4,
    TAMSEL_SINK_BMD = 8,
    TAMSEL_SINK_MAXVALUE = 4,
};

// Bit set.
enum Player : uint32_t {
    TAMSEL_PLAYER_INVALID = 0,
    // Player n is bit n-1, and TAMSEL_PLAYER_MAXVALUE below equals TAMSEL_PLAYER_4.
    TAMSEL_PLAYER_1 = 1,
    TAMSEL_PLAYER_2 = 2,
    TAMSEL_PLAYER_3 = 4,
    TAMSEL_PLAYER_4 = 8,
    TAMSEL_PLAYER_MAXVALUE = 8,
};

enum EasyCanvasAlignment : uint32_t {
    TAMSEL_ECALIGN_INVALID = 0,
    TAMSEL_ECALIGN_TOPLEFT = 1,
    TAMSEL_ECALIGN_TOPCENTER = 2,
    TAMSEL_ECALIGN_TOPRIGHT = 3,
    TAMSEL_ECALIGN_BOTTOMLEFT = 4,
    TAMSEL_ECALIGN_BOTTOMCENTER = 5,
    TAMSEL_ECALIGN_BOTTOMRIGHT = 6,
    TAMSEL_ECALIGN_CENTERRIGHT = 7,
    TAMSEL_ECALIGN_CENTERLEFT = 8,
    TAMSEL_ECALIGN_CENTERED = 9,
    TAMSEL_ECALIGN_SCALED_CENTERED = 10,
    TAMSEL_ECALIGN_SCALED_LEFT = 11,
    TAMSEL_ECALIGN_SCALED_RIGHT = 12,
    TAMSEL_ECALIGN_SCALED_TOP = 13,
    TAMSEL_ECALIGN_SCALED_BOTTOM = 14,
    TAMSEL_ECALIGN_STRETCHED = 15,
    TAMSEL_ECALIGN_MAX = 16,
};

// Unscoped and without the TAMSEL prefix, so Invalid, Custom, Single and the rest are names
// directly in namespace Tamsel and collide with any other name spelt the same there.
enum CanvasOrientationEnum : uint32_t {
    Invalid = 0,
    Custom = 1,
    Single = 2,
    Standard = 3,
    Landscape = 4,
    Portrait = 5,
};

// The three bit sets combine into a value of their own type.
template <typename E> struct IsBitSet : std::false_type {};
template <> struct IsBitSet<KonaAudioConfig> : std::true_type {};
template <> struct IsBitSet<SinkType> : std::true_type {};
template <> struct IsBitSet<Player> : std::true_type {};

// Enabled only where IsBitSet<E> is true; on any other enum | falls back to the built-in integer
// operator and yields an integer, not the enum. Example: TAMSEL_PLAYER_1 | TAMSEL_PLAYER_3 gives a
// Player holding 5, which no enumerator names but the fixed underlying type allows;
// PlayersToIntegers turns it into {0, 2}.
template <typename E, typename = std::enable_if_t<IsBitSet<E>::value>>
constexpr E operator|(E A, E B) { return static_cast<E>(static_cast<uint32_t>(A) | static_cast<uint32_t>(B)); }
template <typename E, typename = std::enable_if_t<IsBitSet<E>::value>>
constexpr E operator&(E A, E B) { return static_cast<E>(static_cast<uint32_t>(A) & static_cast<uint32_t>(B)); }
// Assigns the result of the operator| above back into A.
template <typename E, typename = std::enable_if_t<IsBitSet<E>::value>>
constexpr E& operator|=(E& A, E B) { return A = A | B; }

} // namespace Tamsel
