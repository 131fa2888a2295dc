#pragma once
// The window in which the operator composes a new preset or edits one: a
// working copy of the preset shown in a form (name, notes, loop, fade,
// freeze, link, tab, quad layout), in an editable layout simulator where a
// click on a canvas puts an asset on it or takes it off, and in one player
// panel per player with the choice of the analog XLR output. The unit view
// owns it, loads it (SetPreset), takes the result (CompilePreset) and sends
// it to the unit; the builder itself only reads the unit's drives and, through
// the metadata cache, the assets' metadata.
//
// The check-box rules run on every state change, also on changes made by
// code: setting QuadCheck inside SetPreset or RedrawFromPreset runs Update,
// which replaces the working preset in the middle of the call. So no pointer
// into the working preset is held across a call that sets a box, and a
// replaced preset is freed only once the simulator shows its successor.

#include "ui_presetbuilder.h"

#include "TamselEnums.h"
#include "TamselRecords.h"

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AssetBrowser;
class MetadataCache;
class PlayerPanelWidget;
namespace Simulator {
class SimulatorWidget;
class SimulatorPaneWidget;
} // namespace Simulator

class PresetBuilder : public QWidget {
    Q_OBJECT

public:
    // A hidden top-level window for the unit GUID; Cache must outlive it.
    PresetBuilder(const std::string& GUID, MetadataCache& Cache, Tamsel::SinkType Sink);
    ~PresetBuilder() override;

    // A new preset made from the working preset and the form; the caller owns it.
    std::unique_ptr<Tamsel::Preset> CompilePreset();
    // The unit's presets: the targets of the link choice and the tab names.
    void UpdateCachedPresets(std::vector<Tamsel::Preset>&& Presets);

    Ui::PresetBuilderUI ui;
    std::string GUID;
    // The working copy; never null. Replaced whole by every SetPreset.
    std::unique_ptr<Tamsel::Preset> CurrentPreset;
    // The asset chooser: the unit's asset drive alone.
    std::unique_ptr<AssetBrowser> Browser;
    // A child widget, shown in SimulatorGrid.
    Simulator::SimulatorWidget* LayoutSimulator = nullptr;
    std::vector<Tamsel::Preset> CachedPresets;
    std::vector<std::unique_ptr<PlayerPanelWidget>> PlayerPanels;
    MetadataCache& Cache;
    Tamsel::SinkType Sink;

signals:
    // The window has just hidden itself: take the compiled preset.
    void CreateClicked();
    // The window has just hidden itself: discard the work.
    void CloseClicked();

public slots:
    void Update();
    void RedrawFromPreset();
    void OnPaneClicked(Simulator::SimulatorPaneWidget* Widgy);
    // Loads a preset from outside (or after a layout switch): the browser,
    // opened for a pane of the preset shown so far, closes.
    void SetPreset(const Tamsel::Preset& InPreset, bool AllowAlterLayout = true);
    void RedrawPlayerPanels();
    void OnXLRChanged(PlayerPanelWidget* Us);

protected:
    // Swallows double clicks on the simulator's panes (see the constructor).
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // The browser goes with the builder: hidden by the program (closed,
    // saved, toggled), the builder closes its browser too.
    void hideEvent(QHideEvent* Event) override;

private:
    void ConnectFormRules();
    // Shows InPreset as the working preset (see SetPreset), the browser left
    // open for the pane it was opened for.
    void ShowPreset(const Tamsel::Preset& InPreset, bool AllowAlterLayout);
    // Hides the browser and drops its choice: it was bound to a pane of the
    // preset shown when it opened.
    void CloseBrowser();
    // Turns P's first canvas into the quad canvas (the others go), its first
    // asset placed anew; false when that asset cannot be placed, which then
    // stays as it was.
    bool MakeQuadCanvas(Tamsel::Preset& P);
    // The browser opens at the unit's first watch path when it can be found.
    void PointBrowserAtWatchPath();
    enum class Placing { Placed, NoMetadata, NoPicture };
    // Puts the chosen asset on the canvas at CanvasPlace in place of its
    // assets and hides the browser; with nothing changed when the asset has
    // no metadata or no picture size to place it by (an audio-only asset).
    Placing PlaceChosenAsset(const std::string& Path, uint32_t CanvasPlace, Tamsel::Size2D& PictureSize);
    // Tab key of the compiled preset from TabBox's text.
    std::string ChosenTabKey() const;
    // Link of the compiled preset from LinkSelect's text.
    int32_t CompiledLink() const;
    // A sizing change rebuilds the panels from the working preset's document:
    // the boxes the operator checked since are written into it first.
    void KeepXLRChoice();
    // Player bits of the checked XLR boxes, disabled panels included.
    uint32_t CheckedPlayers() const;
    // Span and split rebuild the simulator's canvases and panes by
    // themselves: panes made while the builder is not showing a preset
    // bring the panels up to date once the pane's click is handled.
    void OnCanvasesEdited();
    bool ShowingPreset = false;
    bool CanvasEditPending = false;
    bool KeepingBrowser = false; // set while ShowPreset runs
};
