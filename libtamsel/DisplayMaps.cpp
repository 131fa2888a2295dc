// Display texts of video modes and rates, and the pixel size of each mode.
#include "TamselSession.h"

namespace Tamsel {

// Each text appears once, so ReverseResolutionMap finds at most one mode; "1080p" and "1080PsF"
// differ in the case of P.
const std::map<ResolutionMode, std::string> ResolutionMap = {
    {TAMSEL_RES_720P, "720p"},          {TAMSEL_RES_1080I, "1080i"},
    {TAMSEL_RES_1080P, "1080p"},        {TAMSEL_RES_1080PSF, "1080PsF"},
    {TAMSEL_RES_2160P, "2160p"},        {TAMSEL_RES_2160PSF, "2160PsF"},
    {TAMSEL_RES_DCI_2048, "DCI 2048p"}, {TAMSEL_RES_DCI_2048PSF, "DCI 2048PsF"},
    {TAMSEL_RES_DCI_4096, "DCI 4096p"}, {TAMSEL_RES_DCI_4096PSF, "DCI 4096PsF"},
};

const std::map<RefreshMode, std::string> RefreshMap = {
    {TAMSEL_REFRESH_23_98, "23.98"}, {TAMSEL_REFRESH_24, "24"}, {TAMSEL_REFRESH_25, "25"},
    {TAMSEL_REFRESH_29_97, "29.97"}, {TAMSEL_REFRESH_30, "30"}, {TAMSEL_REFRESH_50, "50"},
    {TAMSEL_REFRESH_59_94, "59.94"}, {TAMSEL_REFRESH_60, "60"},
};

// Interlaced and PsF modes have the pixel size of their progressive mode; DCI modes are 2048 or
// 4096 wide, wider than the matching 1920 and 3840 modes.
const std::map<ResolutionMode, Size2D> ResolutionSizeMap = {
    {TAMSEL_RES_720P, {1280, 720}},         {TAMSEL_RES_1080I, {1920, 1080}},       {TAMSEL_RES_1080P, {1920, 1080}},
    {TAMSEL_RES_1080PSF, {1920, 1080}},     {TAMSEL_RES_2160P, {3840, 2160}},       {TAMSEL_RES_2160PSF, {3840, 2160}},
    {TAMSEL_RES_DCI_2048, {2048, 1080}},    {TAMSEL_RES_DCI_2048PSF, {2048, 1080}}, {TAMSEL_RES_DCI_4096, {4096, 2160}},
    {TAMSEL_RES_DCI_4096PSF, {4096, 2160}},
};

// A linear scan with exact, case-sensitive matching: "1080P" finds nothing and yields
// TAMSEL_RES_INVALID.
ResolutionMode ReverseResolutionMap(const std::string& Text) {
    for (const auto& [Mode, Name] : ResolutionMap)
        if (Name == Text)
            return Mode;
    return TAMSEL_RES_INVALID;
}

// Texts must match exactly, so "23.976" or "60.0" yields TAMSEL_REFRESH_INVALID.
RefreshMode ReverseRefreshMap(const std::string& Text) {
    for (const auto& [Rate, Name] : RefreshMap)
        if (Name == Text)
            return Rate;
    return TAMSEL_REFRESH_INVALID;
}

} // namespace Tamsel
