// Parts of the unit view whose behaviour comes with later features. Each
// group is connected already and does nothing until its feature lands.

#include "tamselview.h"

#include <QEvent>

// Preset builder and layout simulator, as the preset table uses them.
std::unique_ptr<Tamsel::Preset> TamselView::NewPresetFromBuilder(const std::string& Name) {
    auto P = std::make_unique<Tamsel::Preset>();
    P->Name = Name;
    return P;
}
std::unique_ptr<Tamsel::Preset> TamselView::CompileBuilderPreset() {
    return nullptr;
}
void TamselView::LoadIntoBuilder(const Tamsel::Preset&, bool) {}
void TamselView::ShowBuilder() {}
void TamselView::ToggleBuilder() {}
void TamselView::CacheBuilderPresets(std::vector<Tamsel::Preset>) {}
void TamselView::ShowPresetInSimulator(const Tamsel::Preset&, const Tamsel::PresetState&) {}

// Gotos and countdowns.
void TamselView::UpdateGCs(const Tamsel::Preset&, const Tamsel::PresetState&) {}
void TamselView::UpdateCountdowns(const Tamsel::Preset&, const Tamsel::PresetState&, const Tamsel::TimeCode&) {}
void TamselView::OnNewGCClicked(bool) {}
void TamselView::OnDelGotoClicked() {}
void TamselView::OnDelCountdownClicked() {}
void TamselView::OnCountdownChanged(QTreeWidgetItem*, int) {}
void TamselView::OnGotoChanged(QTreeWidgetItem*, int) {}
void TamselView::OnScrubNewGCClicked(int32_t, bool) {}

// Video and audio side panels.
void TamselView::SetVideoSliderPlayers(const Tamsel::Preset&) {}
void TamselView::UpdateVideoSliders(const Tamsel::Preset&) {}
void TamselView::OnVideoSliderChanged(float, float Tamsel::PinnedAsset::*) {}
void TamselView::OnVolSliderMoved(int, QSlider*) {}
void TamselView::OnResetVideoClicked() {}

// Status line and output modes.
void TamselView::UpdateStatus() {}
void TamselView::UpdateBMD() {}

// Asset table and asset folder.
void TamselView::AcceptAssets(const std::vector<Tamsel::Asset>&) {}
void TamselView::UpdateAssetsLabel(const std::vector<Tamsel::Asset>&) {}
void TamselView::InitialAssetScan(LoadingDialog*) {}
void TamselView::OnAssetToggleClicked() {}
void TamselView::OnAssetImportClicked() {}
void TamselView::OnAssetDeleteClicked() {}
void TamselView::OnSetAssetsFolderClicked() {}
void TamselView::OnSizingChanged() {}
