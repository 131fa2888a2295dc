// The read-only layout simulator of the unit view: the selected preset's
// canvases, completed for the unit's uncovered outputs, and the sizing the
// operator chooses there sent back to the unit.

#include "tamselview.h"

#include "core/presetcompare.h"
#include "simulator.h"

void TamselView::ShowPresetInSimulator(const Tamsel::Preset& P, const Tamsel::PresetState& S) {
    auto Shown = std::make_unique<Tamsel::Preset>(P);
    Simulator::SimulatorWidget::FillEmptyCanvases(*Shown, GUID);
    // Every rebuild of the preset table comes here, mostly with the preset
    // already shown: its panes, made anew, would cost a frame each time. They
    // are kept while their assets also have the picture sizes they were
    // recognised by (an asset replaced under its path, or metadata missing
    // when the panes were made, shows another sizing).
    const Tamsel::Preset* Current = Sim->CurrentPreset;
    const Tamsel::PresetState* CurrentState = Sim->CurrentState;
    if (Current && CurrentState && SamePreset(*Current, *Shown) && SameState(*CurrentState, S) &&
        !Sim->PictureSizesChanged())
        return;
    Sim->SetPreset(Shown.release(), new Tamsel::PresetState(S), true);
}

void TamselView::OnSizingChanged() {
    SessionHandle Handle = GetSessionHandle();
    if (Handle.Session && Sim->CurrentPreset)
        Handle.Session->UpdatePreset(*Sim->CurrentPreset);
}
