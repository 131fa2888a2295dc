// Parts of the unit view whose behaviour comes with later features. Each
// group is connected already and does nothing until its feature lands.

#include "tamselview.h"

#include <QEvent>

// Preset table and preset tabs.
QSize PresetTreeDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
    return QSize(QItemDelegate::sizeHint(Option, Index).width(), 24);
}
void TamselView::AcceptPresets(const std::vector<Tamsel::Preset>&) {}
void TamselView::UpdatePresetsTabBar(const std::set<QString>&) {}
void TamselView::UpdatePresetLabels(const Tamsel::Preset&) {}
QTreeWidgetItem* TamselView::GetSelectedPresetItem() {
    return nullptr;
}
QList<QTreeWidgetItem*> TamselView::GetSelectedPresetItems() {
    return {};
}
QTreeWidgetItem* TamselView::LookupPresetItem(int32_t) {
    return nullptr;
}
std::unique_ptr<Tamsel::Preset> TamselView::LookupPreset(Tamsel::Session*, int32_t) {
    return nullptr;
}
std::unique_ptr<Tamsel::PresetState> TamselView::LookupPresetState(Tamsel::Session*, int32_t) {
    return nullptr;
}
std::unique_ptr<Tamsel::Preset> TamselView::GetSelectedPreset(Tamsel::Session*) {
    return nullptr;
}
std::unordered_map<int, Tamsel::Preset> TamselView::GetSelectedPresets(Tamsel::Session*) {
    return {};
}
QPixmap TamselView::GetIconForPreset(const Tamsel::PresetState&) {
    return {};
}
bool TamselView::eventFilter(QObject* Watched, QEvent* Event) {
    return QWidget::eventFilter(Watched, Event);
}
void TamselView::OnPresetSelected() {}
void TamselView::OnCreatorDone() {}
void TamselView::RebuildTabOrderings() {}
void TamselView::OnPresetRightClick(QPoint) {}
void TamselView::OnPresetTabCreated(QString) {}
void TamselView::SwitchToPresetTab(QString) {}
void TamselView::ToggleCreatePreset() {}
void TamselView::DeleteSelectedPresets() {}
void TamselView::EditSelectedPreset() {}
void TamselView::CloneSelectedPresets() {}

// Text prompt for a new preset tab.
void TamselView::OpenNewTabPrompt() {}

// Time positions.
int TamselView::StringToMSecs(const std::string&) {
    return 0;
}

// Transport, seeking and trim.
void TamselView::SetBaseTRT(Tamsel::Session*, int32_t) {}
void TamselView::OnScrubMoved(int32_t) {}
void TamselView::OnTrimEndMoved(int32_t) {}
void TamselView::OnTrimStartMoved(int32_t) {}
void TamselView::OnDirectSeek(int32_t, int32_t) {}
void TamselView::OnTakePressed() {}
void TamselView::OnEndPressed() {}
void TamselView::OnPausePressed() {}
void TamselView::OnGoto30Pressed() {}
void TamselView::OnGoto10Pressed() {}
void TamselView::OnSetInPointClicked() {}
void TamselView::OnSetOutPointClicked() {}
void TamselView::OnResetTrimClicked() {}
void TamselView::OnSeekKey(bool) {}
void TamselView::OnEnterKeyPressed() {}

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
