// The asset table and the asset folder. Connected already; they do nothing
// until the asset feature lands.

#include "tamselview.h"

void TamselView::AcceptAssets(const std::vector<Tamsel::Asset>&) {}
void TamselView::UpdateAssetsLabel(const std::vector<Tamsel::Asset>&) {}
void TamselView::InitialAssetScan(LoadingDialog*) {}
void TamselView::OnAssetToggleClicked() {}
void TamselView::OnAssetImportClicked() {}
void TamselView::OnAssetDeleteClicked() {}
void TamselView::OnSetAssetsFolderClicked() {}
