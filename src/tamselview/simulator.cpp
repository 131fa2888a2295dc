// The read-only layout simulator of the unit view: the selected preset's
// canvases, completed for the unit's uncovered outputs, and the sizing the
// operator chooses there sent back to the unit.

#include "tamselview.h"

#include "simulator.h"

void TamselView::ShowPresetInSimulator(const Tamsel::Preset& P, const Tamsel::PresetState& S) {
    auto Shown = std::make_unique<Tamsel::Preset>(P);
    Simulator::SimulatorWidget::FillEmptyCanvases(*Shown, GUID);
    Sim->SetPreset(Shown.release(), new Tamsel::PresetState(S), true);
}

void TamselView::OnSizingChanged() {
    SessionHandle Handle = GetSessionHandle();
    if (Handle.Session && Sim->CurrentPreset)
        Handle.Session->UpdatePreset(*Sim->CurrentPreset);
}
