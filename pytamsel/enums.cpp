// The enumerations, each followed at once by exporting its members into the
// module. Members are registered in table order: where two names share a
// value, Python names the value after the first.

#include "bindings.h"

#include "TamselEnums.h"

#include <initializer_list>
#include <utility>

namespace PyTamsel {

namespace {

// Brace lists of name and value pairs; an initializer_list keeps the written order, and
// registering in that order decides which name Python shows when two members share a value.
template <typename E> using Members = std::initializer_list<std::pair<const char*, E>>;

// Registers enumeration E under name in module m, passing Extra straight to the py::enum_
// constructor, so options such as py::arithmetic() apply to the whole type.
template <typename E, typename... Extra>
void Enumeration(py::module_& m, const char* name, Members<E> members, const Extra&... extra) {
    py::enum_<E> enumeration(m, name, extra...);
    // Adds one member at a time in table order.
    for (const auto& [memberName, value] : members) {
        enumeration.value(memberName, value);
    }
    // Copies every member name into the module as well, so a member is reachable both as
    // pytamsel.RefreshMode.TAMSEL_REFRESH_24 and as pytamsel.TAMSEL_REFRESH_24.
    enumeration.export_values();
}

// Stringizes the token for the Python name and qualifies the same token for the value:
// MEMBER(TAMSEL_REFRESH_24) becomes {"TAMSEL_REFRESH_24", Tamsel::TAMSEL_REFRESH_24}. Each Python
// name is therefore exactly the C++ name, which must be reachable as Tamsel::name.
#define MEMBER(name)                                                                                                   \
    { #name, Tamsel::name }

} // namespace

// Runs after init_object and before init_records in the module's entry point, so the record
// attributes of these types are bound once their enumerations are known to pybind11.
void init_enums(py::module_& m) {
    using namespace Tamsel;
    // The INVALID and MAX members are registered and exported like the others, so Python can pass
    // or compare them too.
    Enumeration<RefreshMode>(m, "RefreshMode",
                             {MEMBER(TAMSEL_REFRESH_INVALID), MEMBER(TAMSEL_REFRESH_23_98), MEMBER(TAMSEL_REFRESH_24),
                              MEMBER(TAMSEL_REFRESH_25), MEMBER(TAMSEL_REFRESH_29_97), MEMBER(TAMSEL_REFRESH_30),
                              MEMBER(TAMSEL_REFRESH_50), MEMBER(TAMSEL_REFRESH_59_94), MEMBER(TAMSEL_REFRESH_60),
                              MEMBER(TAMSEL_REFRESH_MAX)});
    // 1080I comes late in the member table.
    Enumeration<ResolutionMode>(m, "ResolutionMode",
                                {MEMBER(TAMSEL_RES_INVALID), MEMBER(TAMSEL_RES_720P), MEMBER(TAMSEL_RES_1080P),
                                 MEMBER(TAMSEL_RES_1080PSF), MEMBER(TAMSEL_RES_2160P), MEMBER(TAMSEL_RES_2160PSF),
                                 MEMBER(TAMSEL_RES_DCI_2048), MEMBER(TAMSEL_RES_DCI_2048PSF),
                                 MEMBER(TAMSEL_RES_DCI_4096), MEMBER(TAMSEL_RES_DCI_4096PSF), MEMBER(TAMSEL_RES_1080I),
                                 MEMBER(TAMSEL_RES_MAX)});
    // HDRMode and EOTFMode are the types of the KonaHardwareState attributes of the same kind in
    // records.cpp.
    Enumeration<HDRMode>(m, "HDRMode",
                         {MEMBER(TAMSEL_HDR_DISABLED), MEMBER(TAMSEL_HDR_BT2020), MEMBER(TAMSEL_HDR_DCI_P3),
                          MEMBER(TAMSEL_HDR_DOLBY), MEMBER(TAMSEL_HDR_MAX)});
    Enumeration<EOTFMode>(m, "EOTFMode",
                          {MEMBER(TAMSEL_EOTF_NORMAL), MEMBER(TAMSEL_EOTF_HLG), MEMBER(TAMSEL_EOTF_PQ),
                           MEMBER(TAMSEL_EOTF_UNSPECIFIED), MEMBER(TAMSEL_EOTF_MAX)});
    // py::arithmetic() gives the members arithmetic and bitwise operators in Python, which a table
    // holding a flag member alongside the SDI members can use; the enumerations without it do not
    // get them.
    Enumeration<KonaAudioConfig>(m, "KonaAudioConfig",
                                 {MEMBER(TAMSEL_KAC_DISABLED), MEMBER(TAMSEL_KAC_SDI1), MEMBER(TAMSEL_KAC_SDI2),
                                  MEMBER(TAMSEL_KAC_SDI3), MEMBER(TAMSEL_KAC_SDI4), MEMBER(TAMSEL_KAC_MAX_SDI),
                                  MEMBER(TAMSEL_KAC_DUALMODE_FLAG), MEMBER(TAMSEL_KAC_MAX)},
                                 py::arithmetic());
    // The type of values such as Asset.Status is bound in records.cpp, which relies on this
    // enumeration being registered first.
    Enumeration<AssetState>(m, "AssetState",
                            {MEMBER(TAMSEL_ASSETSTATE_INVALID), MEMBER(TAMSEL_ASSETSTATE_READY),
                             MEMBER(TAMSEL_ASSETSTATE_INGESTING), MEMBER(TAMSEL_ASSETSTATE_ERROR),
                             MEMBER(TAMSEL_ASSETSTATE_PROCESSING), MEMBER(TAMSEL_ASSETSTATE_MAX)});
    // This table has no INVALID or MAX member; its values are what the playback event callback in
    // callbacks.cpp receives as its first argument.
    Enumeration<PlaybackEventType>(m, "PlaybackEventType",
                                   {MEMBER(TAMSEL_PBEVENT_END), MEMBER(TAMSEL_PBEVENT_TAKE),
                                    MEMBER(TAMSEL_PBEVENT_PAUSE), MEMBER(TAMSEL_PBEVENT_UNPAUSE),
                                    MEMBER(TAMSEL_PBEVENT_SEEK)});
    // Status values returned by session calls reach Python as members of this enumeration.
    Enumeration<StatusCode>(m, "StatusCode",
                            {MEMBER(TAMSEL_STATUS_INVALID), MEMBER(TAMSEL_STATUS_OK), MEMBER(TAMSEL_STATUS_FAILED),
                             MEMBER(TAMSEL_STATUS_UNIMPLEMENTED), MEMBER(TAMSEL_STATUS_INTERNALERROR),
                             MEMBER(TAMSEL_STATUS_MISUSED), MEMBER(TAMSEL_STATUS_NETWORKERROR),
                             MEMBER(TAMSEL_STATUS_UNSUPPORTED), MEMBER(TAMSEL_STATUS_MAX)});
    // Registered before init_records, so LANTamsel.CurrentRole can name it in its signature.
    Enumeration<UnitRole>(m, "UnitRole",
                          {MEMBER(TAMSEL_ROLE_INVALID), MEMBER(TAMSEL_ROLE_SINGLE), MEMBER(TAMSEL_ROLE_PRIMARY),
                           MEMBER(TAMSEL_ROLE_MIRROR), MEMBER(TAMSEL_ROLE_MAX)});
    // UnitType is used by LANTamsel.Type and Mirror.Type among the records.
    Enumeration<UnitType>(m, "UnitType",
                          {MEMBER(TAMSEL_UTYPE_INVALID), MEMBER(TAMSEL_UTYPE_SERVER_PENTO),
                           MEMBER(TAMSEL_UTYPE_SERVER_TORVA), MEMBER(TAMSEL_UTYPE_SERVER_MIRAN),
                           MEMBER(TAMSEL_UTYPE_ZIREL), MEMBER(TAMSEL_UTYPE_MAX)});
    // Arithmetic for the same reason as KonaAudioConfig: members can be combined with operators in
    // Python.
    Enumeration<SinkType>(m, "SinkType",
                          {MEMBER(TAMSEL_SINK_INVALID), MEMBER(TAMSEL_SINK_DEMO), MEMBER(TAMSEL_SINK_KONA),
                           MEMBER(TAMSEL_SINK_NDI), MEMBER(TAMSEL_SINK_BMD), MEMBER(TAMSEL_SINK_MAXVALUE)},
                          py::arithmetic());
    // Arithmetic as well, so players can be compared or combined numerically in Python.
    Enumeration<Player>(m, "Player",
                        {MEMBER(TAMSEL_PLAYER_INVALID), MEMBER(TAMSEL_PLAYER_1), MEMBER(TAMSEL_PLAYER_2),
                         MEMBER(TAMSEL_PLAYER_3), MEMBER(TAMSEL_PLAYER_4), MEMBER(TAMSEL_PLAYER_MAXVALUE)},
                        py::arithmetic());
    // The members are listed as they appear here; export_values places each TAMSEL_ECALIGN_ name
    // at module level too.
    Enumeration<EasyCanvasAlignment>(
        m, "EasyCanvasAlignment",
        {MEMBER(TAMSEL_ECALIGN_INVALID), MEMBER(TAMSEL_ECALIGN_TOPLEFT), MEMBER(TAMSEL_ECALIGN_TOPCENTER),
         MEMBER(TAMSEL_ECALIGN_TOPRIGHT), MEMBER(TAMSEL_ECALIGN_BOTTOMLEFT), MEMBER(TAMSEL_ECALIGN_BOTTOMCENTER),
         MEMBER(TAMSEL_ECALIGN_BOTTOMRIGHT), MEMBER(TAMSEL_ECALIGN_CENTERRIGHT), MEMBER(TAMSEL_ECALIGN_CENTERLEFT),
         MEMBER(TAMSEL_ECALIGN_CENTERED), MEMBER(TAMSEL_ECALIGN_SCALED_CENTERED), MEMBER(TAMSEL_ECALIGN_SCALED_LEFT),
         MEMBER(TAMSEL_ECALIGN_SCALED_RIGHT), MEMBER(TAMSEL_ECALIGN_SCALED_TOP), MEMBER(TAMSEL_ECALIGN_SCALED_BOTTOM),
         MEMBER(TAMSEL_ECALIGN_STRETCHED), MEMBER(TAMSEL_ECALIGN_MAX)});
    // The five members between INVALID and MAX are the types that callbacks.cpp clears one by one
    // at interpreter exit.
    Enumeration<StateEventType>(m, "StateEventType",
                                {MEMBER(TAMSEL_STATE_INVALID), MEMBER(TAMSEL_STATE_PRESETS),
                                 MEMBER(TAMSEL_STATE_PRESETSTATES), MEMBER(TAMSEL_STATE_ASSETS),
                                 MEMBER(TAMSEL_STATE_HWSTATE), MEMBER(TAMSEL_STATE_TIMECODE),
                                 MEMBER(TAMSEL_STATE_MAX)});
    // These members carry no prefix, so export_values puts plain names such as Invalid and Single
    // straight into the module namespace.
    Enumeration<CanvasOrientationEnum>(
        m, "CanvasOrientationEnum",
        {MEMBER(Invalid), MEMBER(Landscape), MEMBER(Portrait), MEMBER(Single), MEMBER(Standard), MEMBER(Custom)});
}

} // namespace PyTamsel
