// The video and audio side panels: the video balance of the chosen player's
// asset and the two volumes, written straight into the preset the panels show
// on the unit. Only the operator's moves write; showing a preset never does,
// since a value that went through the slider and back is rounded to a step
// (0.291 shows as 29 and would return as 0.29), and bound channels would make
// the two levels equal.

#include "tamselview.h"

#include "shell/comboitems.h"

#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString PlayerPrefix = "Player ";

// Property to slider: widened to double, times 100, rounded to the nearest
// step. A slider writes Value x 0.01 in single precision, which for most
// values lies just below Value / 100 (40 gives 0.39999998): truncating would
// show them one step lower once the unit reports them, and a key press from
// such a value would snap back to where it started. Values far outside the
// slider's range (or not numbers) are kept from the conversion to int.
int SliderValue(float Property) {
    const double Scaled = double(Property) * 100.0;
    if (!std::isfinite(Scaled))
        return 0;
    return int(std::lround(std::clamp(Scaled, -1000.0, 1000.0)));
}

// Shows a value without it counting as the operator's move, and leaves a
// slider the operator holds where the mouse keeps it.
void ShowValue(QSlider* Slider, int Value) {
    if (Slider->isSliderDown())
        return;
    const QSignalBlocker Quiet(Slider);
    Slider->setValue(Value);
}

// The empty preset the view shows once no preset is selected (the unit has
// none of PK 0): the sliders go back to where they start, so that no values
// of a preset that has gone stay in view.
bool ShowsNoPreset(const Tamsel::Preset& Preset) {
    return Preset.PK == 0;
}

} // namespace

void TamselView::SetVideoSliderPlayers(const Tamsel::Preset& Preset) {
    QStringList Players;
    for (uint32_t Index = 0; Index < Preset.Canvases.size(); ++Index) {
        const std::unique_ptr<uint32_t[]> Range(Preset.GetPlayerRangeForCanvas(Index));
        if (Range)
            Players << PlayerPrefix + QString::number(Range[0]);
    }
    const QString Remembered = ActivePlayerSel->currentText();
    // Every change of the box would otherwise run the player choice, which
    // fetches the presets; the rebuild shows the sliders right after. The
    // same players (every rebuild of the same preset) leave the box alone,
    // so that an open list keeps its highlight.
    const QSignalBlocker Quiet(ActivePlayerSel);
    if (!ReplaceItems(ActivePlayerSel, Players))
        return;
    const int Kept = Players.indexOf(Remembered);
    if (Kept >= 0)
        ActivePlayerSel->setCurrentIndex(Kept);
}

Tamsel::PinnedAsset* TamselView::ChosenAsset(Tamsel::Preset& Preset) {
    const QString Text = ActivePlayerSel->currentText();
    if (Text.isEmpty())
        return nullptr;
    bool IsNumber = false;
    const int Number = Text.mid(PlayerPrefix.size()).toInt(&IsNumber);
    if (!IsNumber || Number < 1 || Number > 32)
        return nullptr;
    Tamsel::CanvasInfo* Canvas = Preset.LookupCanvasByPlayer(Tamsel::Player(1u << (Number - 1)));
    if (!Canvas || Canvas->Assets.size() != 1)
        return nullptr;
    return &Canvas->Assets.front();
}

void TamselView::UpdateVideoSliders(const Tamsel::Preset& Preset) {
    Tamsel::Preset Copy = Preset; // the canvas lookup takes a preset it may change
    const Tamsel::PinnedAsset* Asset = ShowsNoPreset(Preset) ? nullptr : ChosenAsset(Copy);
    if (!Asset) {
        // Nothing the sliders could write: they show where they start, not
        // the values of another player or preset.
        for (QSlider* Slider : {BrightnessSel, ContrastSel, SaturationSel, HueSel})
            ShowValue(Slider, 0);
        return;
    }
    ShowValue(BrightnessSel, SliderValue(Asset->Brightness));
    ShowValue(ContrastSel, SliderValue(Asset->Contrast));
    ShowValue(SaturationSel, SliderValue(Asset->Saturation));
    ShowValue(HueSel, SliderValue(Asset->Hue));
}

void TamselView::ShowPresetVolume(const Tamsel::Preset& Preset) {
    // A level the preset does not hold shows where the slider starts, as for
    // no preset, never what the last preset held: a move writes the value
    // its slider shows for it.
    QSlider* const Sliders[] = {LChannel, RChannel};
    for (size_t Index = 0; Index < 2; ++Index)
        ShowValue(Sliders[Index], Index < Preset.Volume.size() ? Preset.Volume[Index] : 0);
}

int32_t TamselView::PanelPresetPK() const {
    for (const QSlider* Slider : {BrightnessSel, ContrastSel, SaturationSel, HueSel, LChannel, RChannel})
        if (Slider->isSliderDown())
            return GrabbedSliderPK;
    return ShownPreset.PK;
}

void TamselView::AfterPanelMove(bool Taken) {
    LastPanelMoveTaken = Taken;
    if (Taken)
        return;
    UpdateVideoSliders(ShownPreset);
    ShowPresetVolume(ShownPreset);
}

void TamselView::OnPanelSliderReleased() {
    // The drag may have ended refused, or on a preset the unit has since
    // replaced by another: the panels show again what the unit reported.
    if (!LastPanelMoveTaken || GrabbedSliderPK != ShownPreset.PK)
        AfterPanelMove(false);
}

void TamselView::OnVideoSliderChanged(float Value, float Tamsel::PinnedAsset::*Property) {
    bool Taken = false;
    WithPreset(PanelPresetPK(), [&](Tamsel::Session& Session, Tamsel::Preset& Preset) {
        Tamsel::PinnedAsset* Asset = ChosenAsset(Preset);
        if (!Asset)
            return;
        Asset->*Property = Value;
        // The table is painted again by the rebuild that the unit's report of
        // the change brings; a failed update brings none.
        PresetsView->setUpdatesEnabled(false);
        Taken = Session.UpdatePreset(Preset) == Tamsel::TAMSEL_STATUS_OK;
        if (!Taken)
            PresetsView->setUpdatesEnabled(true);
    });
    AfterPanelMove(Taken);
}

void TamselView::OnResetVideoClicked() {
    WithPreset(PanelPresetPK(), [&](Tamsel::Session& Session, Tamsel::Preset& Preset) {
        Tamsel::PinnedAsset* Asset = ChosenAsset(Preset);
        if (!Asset)
            return;
        Asset->Hue = 0.0f;
        Asset->Saturation = 0.0f;
        Asset->Brightness = 0.0f;
        Asset->Contrast = 0.0f;
        Session.UpdatePreset(Preset);
    });
}

void TamselView::OnVolSliderMoved(int Value, QSlider* Slider) {
    bool Taken = false;
    WithPreset(PanelPresetPK(), [&](Tamsel::Session& Session, Tamsel::Preset& Preset) {
        // A preset with fewer than two levels gets both; a level this move
        // does not write takes the value its slider shows.
        std::vector<uint16_t>& Volume = Preset.Volume;
        const QSlider* Sliders[] = {LChannel, RChannel};
        while (Volume.size() < 2)
            Volume.push_back(uint16_t(std::clamp(Sliders[Volume.size()]->value(), 0, 65535)));
        const uint16_t Level = uint16_t(std::clamp(Value, 0, 65535));
        const bool Bound = BindAudioChannels->isChecked();
        if (Slider == LChannel || Bound)
            Volume[0] = Level;
        if (Slider == RChannel || Bound)
            Volume[1] = Level;
        Taken = Session.UpdatePreset(Preset) == Tamsel::TAMSEL_STATUS_OK;
    });
    AfterPanelMove(Taken);
}
