// Gotos and countdowns of the selected preset. Connected already; they do
// nothing until the marks feature lands.

#include "tamselview.h"

void TamselView::UpdateGCs(const Tamsel::Preset&, const Tamsel::PresetState&) {}
void TamselView::UpdateCountdowns(const Tamsel::Preset&, const Tamsel::PresetState&, const Tamsel::TimeCode&) {}
void TamselView::OnNewGCClicked(bool) {}
void TamselView::OnDelGotoClicked() {}
void TamselView::OnDelCountdownClicked() {}
void TamselView::OnCountdownChanged(QTreeWidgetItem*, int) {}
void TamselView::OnGotoChanged(QTreeWidgetItem*, int) {}
void TamselView::OnScrubNewGCClicked(int32_t, bool) {}
