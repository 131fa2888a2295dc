// The preset builder as the preset table uses it. Until that window exists, a
// new preset is just its name and nothing is compiled or loaded.

#include "tamselview.h"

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
