#pragma once
// The layout simulator: a preset's canvases as a row of panes, each drawn to
// scale, in canvas order. The unit view has a read-only one showing its
// selected preset (the operator may still size and snap assets there); the
// preset builder has an editable one showing its working preset, whose panes
// also clear, span and split canvases and report clicks to the builder.
//
// The simulator edits the preset it shows in place and reports sizing changes
// with SizingChanged(); its owner decides what to send to the unit.
//
// Panes are rebuilt on SetPreset unless the new preset has the same canvases
// (size, outputs, layout) as the one shown: the panes are then given the new
// canvases, since making and styling them is most of a show. A pane whose
// handler is running may be replaced by that handler (span, split, the
// builder's pane click), so old panes are cut off their canvases, hidden and
// freed later, never at once.

#include "core/log.h"
#include "core/sizingtables.h"
#include "simulator/simulatorpanewidget.h"

#include "TamselRecords.h"

#include <QList>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class MetadataCache;
class QGridLayout;

namespace Simulator {

// Pane size of a canvas at that base height, logged; none for a canvas
// without a usable size (see PaneSize).
inline std::optional<Tamsel::Size2D> CalcWidget2D(const Tamsel::Size2D& Dimensions, double BaseHeight) {
    const auto Size = PaneSize(Dimensions, BaseHeight);
    if (Size)
        TLOG_DEBUG << "Got Size2D Width " << Size->Width << " Height " << Size->Height;
    return Size;
}

class SimulatorWidget : public QWidget {
    Q_OBJECT

public:
    // An editable simulator reports pane clicks with PaneClicked.
    SimulatorWidget(QWidget* Parent, MetadataCache& Cache, bool ReadOnly);
    // Frees the preset and state it owns.
    ~SimulatorWidget() override;

    // Shows Preset (null: an empty row) with its run state (may be null);
    // Owning hands both over. False, with an empty row, when the canvases
    // cannot be shown; the preset is kept either way.
    bool SetPreset(Tamsel::Preset* Preset, Tamsel::PresetState* State, bool Owning);
    // Pane configurations of CurrentPreset's canvases; on failure (logged)
    // Configs is left as it was.
    bool BuildSimulatorPaneConfigs(bool ReadOnly, std::vector<SimulatorPaneConfig>& Configs);
    // A copy of every pane's configuration, in pane order.
    std::vector<SimulatorPaneConfig> GetPaneConfigs() const;
    // Whether the unit now gives a pane's asset another picture size than the
    // one its placement was recognised by, or gives one where there was none:
    // panes built again would show another sizing. Costs one lookup per pane
    // with an asset; an asset without metadata now counts as unchanged.
    bool PictureSizesChanged();

    // Appends one empty single-output canvas for each output of the unit that
    // no canvas of Preset covers, sized by the unit's video modes.
    static void FillEmptyCanvases(Tamsel::Preset& Preset, const std::string& GUID);

    // Read by the owner: the preset shown (with the operator's changes) and
    // its run state; the current panes, one per canvas.
    Tamsel::Preset* CurrentPreset = nullptr;
    Tamsel::PresetState* CurrentState = nullptr;
    QList<SimulatorPaneWidget*> Panes;

signals:
    void SizingChanged();
    // Editable simulators only: a click on a pane outside its controls.
    void PaneClicked(Simulator::SimulatorPaneWidget* Us);

public slots:
    // Widens the clicked canvas over the next one.
    bool OnSpanClicked(Simulator::SimulatorPaneWidget* Us);
    // Splits one output off the clicked canvas into a new empty canvas.
    bool OnUnspanClicked(Simulator::SimulatorPaneWidget* Us);

private:
    void RetirePanes();
    // Gives the panes the configurations when each one fits its pane's
    // layout (same canvases, other assets or sizing): no pane is made.
    bool ReusePanes(const std::vector<SimulatorPaneConfig>& Configs);
    void MakePanes(const std::vector<SimulatorPaneConfig>& Configs);
    void InstallNewGrid();
    void DeleteOwned();
    // Position of the pane's canvas in CurrentPreset, if it is there.
    std::optional<size_t> CanvasPosition(const SimulatorPaneWidget* Us) const;
    // Replaces the canvas list with NewCanvases, renumbered, and rebuilds.
    bool ReplaceCanvases(std::vector<Tamsel::CanvasInfo> NewCanvases, SimulatorPaneWidget* Us);

    QGridLayout* Grid = nullptr; // owned by the widget once installed
    MetadataCache& Cache;
    const bool ReadOnly;
    bool OwnsPreset = false;
};

} // namespace Simulator
