// The read-only layout simulator of the unit view: the selected preset's
// canvases, completed for the unit's uncovered outputs, and the sizing the
// operator chooses there sent back to the unit.

#include "tamselview.h"

#include "core/log.h"
#include "core/presetcompare.h"
#include "simulator.h"

void TamselView::ShowPresetInSimulator(const Tamsel::Preset& P, const Tamsel::PresetState& S) {
    auto Shown = std::make_unique<Tamsel::Preset>(P);
    Simulator::SimulatorWidget::FillEmptyCanvases(*Shown, GUID);
    // Every rebuild of the preset table comes here, mostly with the preset
    // already shown: its panes, made anew, would cost a frame each time. They
    // are kept while their assets also have the picture sizes they were
    // recognised by (an asset replaced under its path, or metadata missing
    // when the panes were made, shows another sizing), and not after a
    // sizing change on a pane.
    const Tamsel::Preset* Current = Sim->CurrentPreset;
    const Tamsel::PresetState* CurrentState = Sim->CurrentState;
    if (!SimOutOfDate && Current && CurrentState && SamePreset(*Current, *Shown) && SameState(*CurrentState, S) &&
        !Sim->PictureSizesChanged())
        return;
    SimOutOfDate = false;
    Sim->SetPreset(Shown.release(), new Tamsel::PresetState(S), true);
}

void TamselView::OnSizingChanged() {
    SimOutOfDate = true;
    bool Refused = false;
    int32_t PK = 0;
    {
        SessionHandle Handle = GetSessionHandle();
        if (!Handle.Session || !Sim->CurrentPreset)
            return;
        PK = Sim->CurrentPreset->PK;
        Refused = Handle.Session->UpdatePreset(*Sim->CurrentPreset) != Tamsel::TAMSEL_STATUS_OK;
    }
    if (Refused) {
        // No event follows a refused update: fetch the unit's preset again so
        // that the panes stop showing a sizing the unit does not have.
        TLOG_ERROR << "Unable to send the sizing of preset " << PK << " to the unit";
        SetViewUpdateFlag(Tamsel::TAMSEL_STATE_PRESETS);
    }
}
