/*
 * Holds the fixed tables behind the output pickers and derives from them the modes an output
 * offers and the rates a set of modes shares. HDR and transfer-function names map both ways, and
 * each reverse map is built from its forward map. Resolution and refresh texts come from the
 * client library's own maps.
 */
#include "core/outputpickers.h"

#include "TamselSession.h"

#include <algorithm>

using namespace Tamsel;

const std::map<HDRMode, QString> HDRToName = {
    {TAMSEL_HDR_DISABLED, "Disabled"},
    {TAMSEL_HDR_BT2020, "BT2020"},
    {TAMSEL_HDR_DCI_P3, "DCI P3"},
    {TAMSEL_HDR_DOLBY, "Dolbyvision"},
};
// Dynamic initialization runs in definition order within this file, so HDRToName must stay defined
// above this line.
const std::map<QString, HDRMode> NameToHDR = RebuildMapBackwards(HDRToName);

const std::map<EOTFMode, QString> EOTFToName = {
    {TAMSEL_EOTF_NORMAL, "Normal"},
    {TAMSEL_EOTF_HLG, "HLG"},
    {TAMSEL_EOTF_PQ, "PQ"},
    {TAMSEL_EOTF_UNSPECIFIED, "Unspecified"},
};
const std::map<QString, EOTFMode> NameToEOTF = RebuildMapBackwards(EOTFToName);

// A mode not listed here starts at TAMSEL_REFRESH_23_98, the default lowest rate in
// CommonRefreshRates.
const std::unordered_map<ResolutionMode, RefreshMode> MinimumRefresh = {
    {TAMSEL_RES_720P, TAMSEL_REFRESH_50},        {TAMSEL_RES_1080I, TAMSEL_REFRESH_50},
    {TAMSEL_RES_1080P, TAMSEL_REFRESH_23_98},    {TAMSEL_RES_1080PSF, TAMSEL_REFRESH_23_98},
    {TAMSEL_RES_2160P, TAMSEL_REFRESH_23_98},    {TAMSEL_RES_2160PSF, TAMSEL_REFRESH_23_98},
    {TAMSEL_RES_DCI_2048, TAMSEL_REFRESH_23_98}, {TAMSEL_RES_DCI_2048PSF, TAMSEL_REFRESH_23_98},
    {TAMSEL_RES_DCI_4096, TAMSEL_REFRESH_23_98}, {TAMSEL_RES_DCI_4096PSF, TAMSEL_REFRESH_23_98},
};

const std::unordered_map<ResolutionMode, RefreshMode> MaximumRefresh = {
    {TAMSEL_RES_1080PSF, TAMSEL_REFRESH_30},
    {TAMSEL_RES_DCI_2048PSF, TAMSEL_REFRESH_30},
    {TAMSEL_RES_DCI_4096PSF, TAMSEL_REFRESH_30},
};

const std::unordered_set<ResolutionMode> UHDResolutions = {TAMSEL_RES_2160P, TAMSEL_RES_2160PSF, TAMSEL_RES_DCI_4096,
                                                           TAMSEL_RES_DCI_4096PSF};

std::vector<ResolutionMode> OfferedModes(UnitType Type, int Output) {
    // Output is compared as given: only Output 0 and 1 of a Torva lose the UHD modes, and any
    // other value, out of range too, keeps them.
    const bool NoUHD =
        Type == TAMSEL_UTYPE_SERVER_PENTO || (Type == TAMSEL_UTYPE_SERVER_TORVA && (Output == 0 || Output == 1));
    std::vector<ResolutionMode> Modes;
    // Every numeric value from TAMSEL_RES_720P through TAMSEL_RES_DCI_4096PSF is taken in turn.
    for (uint32_t Mode = TAMSEL_RES_720P; Mode <= TAMSEL_RES_DCI_4096PSF; ++Mode)
        if (!NoUHD || !UHDResolutions.count(ResolutionMode(Mode)))
            Modes.push_back(ResolutionMode(Mode));
    return Modes;
}

std::vector<RefreshMode> CommonRefreshRates(const std::vector<ResolutionMode>& Modes) {
    // The range starts as 23.98 to 60 and each valid mode narrows it; an empty Modes, or 1080P
    // alone, gives every rate from 23.98 to 60.
    RefreshMode Lowest = TAMSEL_REFRESH_23_98;
    RefreshMode Highest = TAMSEL_REFRESH_60;
    for (const ResolutionMode Mode : Modes) {
        if (Mode == TAMSEL_RES_INVALID)
            continue;
        if (const auto Min = MinimumRefresh.find(Mode); Min != MinimumRefresh.end())
            Lowest = std::max(Lowest, Min->second);
        const auto Max = MaximumRefresh.find(Mode);
        Highest = std::min(Highest, Max != MaximumRefresh.end() ? Max->second : TAMSEL_REFRESH_60);
    }
    std::vector<RefreshMode> Rates;
    // When a mode's minimum lies above another mode's maximum, this loop runs no step and the
    // result is empty.
    for (uint32_t Rate = Lowest; Rate <= Highest; ++Rate)
        Rates.push_back(RefreshMode(Rate));
    return Rates;
}

namespace {

template <typename Key> QString TextOf(const std::map<Key, std::string>& Texts, Key Value) {
    const auto It = Texts.find(Value);
    // A value missing from the library's map gives a null QString.
    return It != Texts.end() ? QString::fromStdString(It->second) : QString();
}

} // namespace

QString ResolutionText(ResolutionMode Mode) {
    return TextOf(ResolutionMap, Mode);
}

QString RefreshText(RefreshMode Rate) {
    return TextOf(RefreshMap, Rate);
}

ResolutionMode ResolutionOf(const QString& Text) {
    return ReverseResolutionMap(Text.toStdString());
}

RefreshMode RefreshOf(const QString& Text) {
    return ReverseRefreshMap(Text.toStdString());
}
