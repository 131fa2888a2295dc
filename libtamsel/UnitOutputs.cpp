// Video outputs of a simulated unit: the Kona card and the BMD devices.
#include "OutputModes.h"
#include "Unit.h"

namespace Tamsel::Standin {

StatusCode Unit::GetKonaHardwareState(KonaHardwareState& State) const {
    if (!HasSink("kona"))
        return TAMSEL_STATUS_UNSUPPORTED;
    State = Kona;
    return TAMSEL_STATUS_OK;
}

StatusCode Unit::SetKonaHardwareMode(const std::array<ResolutionMode, 4>& Resolutions, RefreshMode Rate, HDRMode Hdr,
                                     EOTFMode Eotf, bool ConstLumin, KonaAudioConfig Audio) {
    if (!HasSink("kona"))
        return TAMSEL_STATUS_UNSUPPORTED;
    // Every output gets a mode its model offers at that rate; no output is
    // left without a mode, so no valid mode is ever left with an invalid rate.
    for (uint32_t Output = 0; Output < 4; ++Output)
        if (!OutputModes::Accepts(Type, Output, Resolutions[Output], Rate))
            return TAMSEL_STATUS_FAILED;
    if (Hdr >= TAMSEL_HDR_MAX || Eotf >= TAMSEL_EOTF_MAX || static_cast<uint32_t>(Audio) >= 32)
        return TAMSEL_STATUS_FAILED;
    Kona.Resolutions = Resolutions;
    Kona.RefreshRate = Rate;
    Kona.HDRMode = Hdr;
    Kona.EOTFSetting = Eotf;
    Kona.ConstLumin = ConstLumin;
    Kona.AudioConfig = Audio;
    QueueState(TAMSEL_STATE_HWSTATE);
    return TAMSEL_STATUS_OK;
}

// An output the unit does not have is unsupported, as a Kona card it does
// not have is; a mode an output it has refuses fails.
StatusCode Unit::GetBMDResolution(uint32_t Index, ResolutionMode& Mode, RefreshMode& Rate) const {
    if (Index >= BMDOutputs.size())
        return TAMSEL_STATUS_UNSUPPORTED;
    Mode = BMDOutputs[Index].first;
    Rate = BMDOutputs[Index].second;
    return TAMSEL_STATUS_OK;
}

StatusCode Unit::SetBMDResolution(uint32_t Index, ResolutionMode Mode, RefreshMode Rate) {
    if (Index >= BMDOutputs.size())
        return TAMSEL_STATUS_UNSUPPORTED;
    if (!OutputModes::Accepts(Type, Index, Mode, Rate))
        return TAMSEL_STATUS_FAILED;
    BMDOutputs[Index] = {Mode, Rate};
    QueueState(TAMSEL_STATE_HWSTATE);
    return TAMSEL_STATUS_OK;
}

} // namespace Tamsel::Standin
