#pragma once
// One canvas of a preset drawn to scale in the layout simulator: its colour
// says whether an asset is placed on it, its labels give the resolution and
// the outputs it covers, and its controls size and snap the asset (native,
// scaled or stretched; snapped to an edge or centred), clear the canvas, or
// span it over the next canvas and split one output off it.
//
// A pane edits the canvas it is given in place and never talks to the unit:
// it reports through its signals, and the simulator's owner decides what to
// send. Its controls are the only record of the sizing the operator chose.

#include "core/retrybackoff.h"
#include "core/sizingtables.h"
#include "ui_simulatorpanewidget.h"

#include "TamselRecords.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

class MetadataCache;
class QMouseEvent;
class QPushButton;

namespace Simulator {

// What a pane shows. The pointers are borrowed from the simulator, whose
// preset holds the canvas.
struct SimulatorPaneConfig {
    Tamsel::CanvasInfo* Canvas = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    Tamsel::Preset* Preset = nullptr;
    Tamsel::PresetState* State = nullptr; // null: no run state
    Tamsel::Player Players = Tamsel::TAMSEL_PLAYER_INVALID;
    bool ReadOnly = false;

    // Base pane height of a read-only simulator on the primary screen.
    static int CalcROBaseSize();
};

// A path on the unit (UTF-8) as rich text that shows it exactly: markup in
// it is escaped and its blanks kept.
QString PathAsRichText(const std::string& Path);

class SimulatorPaneWidget : public QWidget {
    Q_OBJECT

public:
    // The simulator makes its panes as its own children: a finished pane
    // moved under a styled parent would be styled a second time, whole.
    SimulatorPaneWidget(const SimulatorPaneConfig& Config, MetadataCache& Cache, QWidget* Parent = nullptr);

    void SetConfig(const SimulatorPaneConfig& NewConfig);
    // Whether the pane, as it stands, shows a canvas of that configuration's
    // size, outputs and layout: it can then be given the configuration
    // (Reuse) instead of a new pane being made.
    bool FitsLayoutOf(const SimulatorPaneConfig& Other) const;
    // Shows another canvas of the same layout as a pane made for it would:
    // the controls start from where a new pane's do, and an open sizing list
    // closes.
    void Reuse(const SimulatorPaneConfig& NewConfig);
    // Mode from the sizing box, edges from the disabled arrows.
    SimButtonStates GetButtonStates() const;
    // Shows the states without running the sizing box's handler.
    void LoadButtonStates(const SimButtonStates& States);
    // Recognises the placement of the canvas's asset and shows it. Without
    // the asset's metadata (a failed read) it tries again a little later,
    // less often each time, until the metadata comes.
    void LoadButtonStatesFromPreset();
    // The asset's picture size the last recognition went by; none when the
    // canvas had no asset or its metadata could not be had.
    const std::optional<Tamsel::Size2D>& RecognisedSize() const { return PictureSize; }
    // Places the asset at Path on the pane's canvas as those states say.
    void ApplySizingFromButtonStates(const SimButtonStates& States, const std::string& Path);
    // Places the first asset of Canvas (any canvas) scaled and centred.
    void ApplyDefaultSizing(Tamsel::CanvasInfo* Canvas);
    // Cuts the pane off its canvas for good: the simulator calls this before
    // the canvas goes, and the pane then emits nothing and touches nothing.
    void Retire();

    SimulatorPaneConfig Config;

signals:
    void Clicked(Simulator::SimulatorPaneWidget* Us);
    void SpanClicked(Simulator::SimulatorPaneWidget* Us);
    void UnspanClicked(Simulator::SimulatorPaneWidget* Us);
    void SizingChanged(Simulator::SimulatorPaneWidget* Us);

protected:
    void mousePressEvent(QMouseEvent* Event) override;

private:
    void OnSnapClicked(QPushButton* Button);
    void OnSizingBoxChanged(int Index);
    void OnClearClicked();
    bool HasAsset() const;
    // Puts the resolution under the outputs when both do not fit side by
    // side in a pane that narrow.
    void StackLabelsIfNarrow(int Width);

    Ui::SimulatorPaneWidgetUI ui;
    MetadataCache& Cache;
    std::optional<Tamsel::Size2D> PictureSize;
    // A failed metadata read is tried again later, less often each time.
    RetryBackOff RecognitionRetry;
    int FormMaximumHeight = 0;
    // The layout of the canvas last configured, kept apart from the canvas,
    // which goes with its preset.
    std::optional<Tamsel::ProjectorCanvasConfig> Layout;
};

} // namespace Simulator
