/*
 * Decides whether a unit output accepts a resolution and refresh rate. Each enum counts as valid
 * strictly between its INVALID and MAX markers. ModelOffers restricts only the four 2160 and DCI
 * 4096 modes, by unit type and output. RateFits derives a rate window from the mode, and Accepts
 * needs both checks to pass.
 */
#include "OutputModes.h"

namespace Tamsel::Standin::OutputModes {

bool IsValidMode(ResolutionMode Mode) {
    return Mode > TAMSEL_RES_INVALID && Mode < TAMSEL_RES_MAX;
}

bool IsValidRate(RefreshMode Rate) {
    return Rate > TAMSEL_REFRESH_INVALID && Rate < TAMSEL_REFRESH_MAX;
}

namespace {
bool IsUHD(ResolutionMode Mode) {
    return Mode == TAMSEL_RES_2160P || Mode == TAMSEL_RES_2160PSF || Mode == TAMSEL_RES_DCI_4096 ||
           Mode == TAMSEL_RES_DCI_4096PSF;
}
} // namespace

bool ModelOffers(UnitType Type, uint32_t Output, ResolutionMode Mode) {
    if (!IsValidMode(Mode))
        return false;
    if (!IsUHD(Mode))
        return true;
    // Pento servers refuse these modes on every output, and Torva servers take them only from
    // output 2 up.
    if (Type == TAMSEL_UTYPE_SERVER_PENTO)
        return false;
    if (Type == TAMSEL_UTYPE_SERVER_TORVA)
        return Output >= 2;
    return true;
}

bool RateFits(ResolutionMode Mode, RefreshMode Rate) {
    if (!IsValidMode(Mode) || !IsValidRate(Rate))
        return false;
    // Rate comparisons follow enum order: 720P and 1080I start at 50, and the three segmented
    // modes stop at 30, so 1080PSF spans 23.98 to 30.
    const RefreshMode Lowest =
        (Mode == TAMSEL_RES_720P || Mode == TAMSEL_RES_1080I) ? TAMSEL_REFRESH_50 : TAMSEL_REFRESH_23_98;
    const bool Segmented =
        Mode == TAMSEL_RES_1080PSF || Mode == TAMSEL_RES_DCI_2048PSF || Mode == TAMSEL_RES_DCI_4096PSF;
    const RefreshMode Highest = Segmented ? TAMSEL_REFRESH_30 : TAMSEL_REFRESH_60;
    return Rate >= Lowest && Rate <= Highest;
}

bool Accepts(UnitType Type, uint32_t Output, ResolutionMode Mode, RefreshMode Rate) {
    return ModelOffers(Type, Output, Mode) && RateFits(Mode, Rate);
}

} // namespace Tamsel::Standin::OutputModes
