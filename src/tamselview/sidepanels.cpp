// The video and audio side panels. Connected already; they do nothing until
// the side-panel feature lands.

#include "tamselview.h"

void TamselView::SetVideoSliderPlayers(const Tamsel::Preset&) {}
void TamselView::UpdateVideoSliders(const Tamsel::Preset&) {}
void TamselView::OnVideoSliderChanged(float, float Tamsel::PinnedAsset::*) {}
void TamselView::OnVolSliderMoved(int, QSlider*) {}
void TamselView::OnResetVideoClicked() {}
