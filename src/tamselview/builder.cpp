// The preset builder as the preset table uses it.

#include "tamselview.h"

#include "presetbuilder.h"

void TamselView::ConnectBuilder() {
    connect(Builder.get(), &PresetBuilder::CreateClicked, this, &TamselView::OnCreatorDone);
    connect(Builder.get(), &PresetBuilder::CloseClicked, this, [this] { LoadIntoBuilder(Tamsel::Preset{}, true); });
}

std::unique_ptr<Tamsel::Preset> TamselView::NewPresetFromBuilder(const std::string& Name) {
    Tamsel::Preset Default{};
    Default.Name = Name;
    LoadIntoBuilder(Default, true);
    return CompileBuilderPreset();
}

std::unique_ptr<Tamsel::Preset> TamselView::CompileBuilderPreset() {
    return Builder->CompilePreset();
}

void TamselView::LoadIntoBuilder(const Tamsel::Preset& P, bool AllowLayoutChanges) {
    // The snapshot belongs to the edit that is ending: a later preset given
    // the same PK (one deleted, then a new tab) must not be merged against it.
    OpenedInBuilder.reset();
    Builder->SetPreset(P, AllowLayoutChanges);
}

void TamselView::ShowBuilder() {
    Builder->show();
    Builder->raise();
    Builder->activateWindow();
}

void TamselView::ToggleBuilder() {
    Builder->setVisible(!Builder->isVisible());
}

void TamselView::CacheBuilderPresets(std::vector<Tamsel::Preset> Presets) {
    Builder->UpdateCachedPresets(std::move(Presets));
}
