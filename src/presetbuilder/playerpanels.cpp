// The preset builder's player panels and the analog XLR choice.

#include "presetbuilder.h"

#include "core/audiorouting.h"
#include "core/log.h"
#include "presetbuilder/playerpanelwidget.h"

#include "TamselSession.h"

#include <QCheckBox>

#include <algorithm>
#include <bitset>

// Takes the old panels out of the layout and frees them, then builds one panel per player of each
// canvas of the working preset, and finally checks again the XLR boxes stored in its sink options.
void PresetBuilder::RedrawPlayerPanels() {
    for (const auto& Panel : PlayerPanels)
        ui.PlayerPanelsLayout->removeWidget(Panel.get());
    PlayerPanels.clear();

    Tamsel::Preset& P = *CurrentPreset; // nothing below sets a box of the form
    for (uint32_t N = 0; N < P.Canvases.size(); ++N) {
        // The returned array holds the canvas's first and last player numbers and is owned here;
        // without one, the canvas gets no panels.
        const std::unique_ptr<uint32_t[]> Range(P.GetPlayerRangeForCanvas(N));
        if (!Range) {
            TLOG_ERROR << "Unable to acquire player range! This probably means that we have TAMSEL_PLAYER_INVALID!";
            continue;
        }
        for (uint32_t I = Range[0]; I <= Range[1]; ++I) {
            auto Panel = std::make_unique<PlayerPanelWidget>(static_cast<Tamsel::Player>(1u << (I - 1)), &Cache,
                                                             I == Range[0] ? &P.Canvases[N] : nullptr);
            // Placed by player number; a number past the end appends.
            const int Place = std::min(static_cast<int>(I), ui.PlayerPanelsLayout->count());
            // The last panel of each canvas's range takes the stretch, so that canvas's panels
            // stay packed to the left.
            ui.PlayerPanelsLayout->insertWidget(Place, Panel.get(), I == Range[1] ? 1 : 0, Qt::AlignLeft);
            connect(Panel.get(), &PlayerPanelWidget::XLRChanged, this, &PresetBuilder::OnXLRChanged);
            PlayerPanels.push_back(std::move(Panel));
        }
    }

    const auto Stored = P.SinkOptions.find(AudioRouting::SinkOptionsKey);
    if (Stored == P.SinkOptions.end())
        return;
    const int32_t AudioCfg = AudioRouting::Read(Stored->second);
    TLOG_DEBUG << "Got AudioCfg 0b" << std::bitset<32>(static_cast<uint32_t>(AudioCfg));
    // Each check unchecks the others: of several players the last one stays.
    for (const auto& Panel : PlayerPanels)
        if (static_cast<uint32_t>(AudioCfg) & Panel->PlayerBit)
            Panel->ui.XLRCheck->setChecked(true);
}

// Only a checked box emits XLRChanged, so unchecking the others here sets off no further calls,
// and at most one box stays checked.
void PresetBuilder::OnXLRChanged(PlayerPanelWidget* Us) {
    for (const auto& Panel : PlayerPanels)
        if (Panel.get() != Us)
            Panel->ui.XLRCheck->setChecked(false);
}

// Collects the bits of the checked boxes; with OnXLRChanged that is usually one bit or none.
uint32_t PresetBuilder::CheckedPlayers() const {
    uint32_t Bits = 0;
    for (const auto& Panel : PlayerPanels)
        if (Panel->ui.XLRCheck->isChecked())
            Bits |= Panel->PlayerBit;
    return Bits;
}

// Must run before RedrawPlayerPanels, which restores the checks from the working preset's sink
// options alone.
void PresetBuilder::KeepXLRChoice() {
    CurrentPreset->SinkOptions[AudioRouting::SinkOptionsKey] = AudioRouting::Write(CheckedPlayers());
}
