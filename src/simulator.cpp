/*
 * SimulatorWidget shows a preset as a row of SimulatorPaneWidgets, one per canvas, placed in a
 * grid layout. SetPreset first records the new preset and run state. It then has
 * BuildSimulatorPaneConfigs check every canvas and turn it into a pane configuration. Those
 * configurations either go to the existing panes through ReusePanes or, if any pane does not fit,
 * to new panes in a fresh grid. A preset the widget owned is freed only after the panes stop
 * pointing into it. PictureSizesChanged checks each pane's recognised picture size against the
 * metadata cache.
 */
#include "simulator.h"

#include "metadata_cache.h"

#include <QGridLayout>

#include <memory>

#include <string>
#include <utility>
#include <vector>

namespace Simulator {

// ReadOnly is fixed for the widget's life: it picks the panes' base height and decides whether
// pane clicks are forwarded.
SimulatorWidget::SimulatorWidget(QWidget* Parent, MetadataCache& Cache, bool ReadOnly)
    : QWidget(Parent), Cache(Cache), ReadOnly(ReadOnly) {}

SimulatorWidget::~SimulatorWidget() {
    // The panes, children of this widget, go after this body: cut them off
    // the canvases first.
    RetirePanes();
    // DeleteOwned frees nothing unless the widget owns what it shows.
    DeleteOwned();
}

// Retire runs before deleteLater so that a pane whose own handler called in here (span, split)
// stays alive until that handler returns, yet no longer touches the canvases or emits; the list is
// emptied, so ReusePanes afterwards finds no pane to give configurations to.
void SimulatorWidget::RetirePanes() {
    for (SimulatorPaneWidget* Pane : Panes) {
        Pane->Retire();
        Pane->deleteLater();
    }
    Panes.clear();
}

void SimulatorWidget::DeleteOwned() {
    if (!OwnsPreset)
        return;
    // The pointers are nulled after deleting so that a second call, from the destructor after
    // SetPreset, frees nothing twice.
    delete CurrentPreset;
    delete CurrentState;
    CurrentPreset = nullptr;
    CurrentState = nullptr;
}

bool SimulatorWidget::SetPreset(Tamsel::Preset* Preset, Tamsel::PresetState* State, bool Owning) {
    // What this widget owned is freed last: the panes point into it until
    // they are given the new canvases or retired. A preset handed over again
    // is kept, not freed under its new owner.
    std::unique_ptr<Tamsel::Preset> OldPreset(OwnsPreset && CurrentPreset != Preset ? CurrentPreset : nullptr);
    std::unique_ptr<Tamsel::PresetState> OldState(OwnsPreset && CurrentState != State ? CurrentState : nullptr);
    // The new preset and state are recorded before building, since BuildSimulatorPaneConfigs and
    // the panes read CurrentPreset and CurrentState; the old objects, held above, are freed when
    // this method returns on any path.
    OwnsPreset = Owning;
    CurrentPreset = Preset;
    CurrentState = State;

    if (!Preset) {
        // A null preset leaves an empty grid and counts as success.
        RetirePanes();
        InstallNewGrid();
        TLOG_DEBUG << "Called with no preset";
        return true;
    }
    std::vector<SimulatorPaneConfig> Configs;
    if (!BuildSimulatorPaneConfigs(ReadOnly, Configs)) {
        // On a canvas the panes cannot show, the row is emptied, but the preset stays current and
        // owned as handed over.
        RetirePanes();
        InstallNewGrid();
        TLOG_WARNING << "Failed to build pane configs";
        return false;
    }
    // Example: a preset with the same two canvases and other assets reuses both panes; one with
    // three canvases where two were shown fails ReusePanes and gets three new panes in a new grid.
    if (!ReusePanes(Configs)) {
        RetirePanes();
        InstallNewGrid();
        MakePanes(Configs);
    }
    TLOG_DEBUG << "Success";
    return true;
}

void SimulatorWidget::InstallNewGrid() {
    // The old layout is deleted before setLayout because Qt refuses a second layout on a widget
    // that already has one; deleting a layout leaves its widgets alive, and the retired panes are
    // freed by deleteLater.
    auto* NewGrid = new QGridLayout;
    delete Grid;
    setLayout(NewGrid);
    Grid = NewGrid;
}

namespace {

// The first asset's path, escaped as rich text, or "No asset" for an empty canvas.
QString PaneToolTip(const Tamsel::CanvasInfo& Canvas) {
    return Canvas.Assets.empty() ? QString("No asset") : PathAsRichText(Canvas.Assets.front().FullPath);
}

} // namespace

bool SimulatorWidget::ReusePanes(const std::vector<SimulatorPaneConfig>& Configs) {
    // Empty configurations never count as a fit, so the caller builds an empty grid.
    if (Configs.empty() || size_t(Panes.size()) != Configs.size())
        return false;
    // Every pane is checked before any is changed, so a mismatch at the last pane leaves all panes
    // untouched for the rebuild.
    for (size_t I = 0; I < Configs.size(); ++I)
        if (!Panes[int(I)]->FitsLayoutOf(Configs[I]))
            return false;
    for (size_t I = 0; I < Configs.size(); ++I) {
        Panes[int(I)]->Reuse(Configs[I]);
        Panes[int(I)]->setToolTip(PaneToolTip(*Configs[I].Canvas));
    }
    return true;
}

// Each pane goes in row 0 at the column of its canvas index; the pane's SizingChanged(pane) feeds
// this widget's argument-less SizingChanged.
void SimulatorWidget::MakePanes(const std::vector<SimulatorPaneConfig>& Configs) {
    for (const SimulatorPaneConfig& Config : Configs) {
        auto* Pane = new SimulatorPaneWidget(Config, Cache, this);
        if (!ReadOnly)
            connect(Pane, &SimulatorPaneWidget::Clicked, this, &SimulatorWidget::PaneClicked);
        connect(Pane, &SimulatorPaneWidget::SizingChanged, this, &SimulatorWidget::SizingChanged);
        connect(Pane, &SimulatorPaneWidget::SpanClicked, this, &SimulatorWidget::OnSpanClicked);
        connect(Pane, &SimulatorPaneWidget::UnspanClicked, this, &SimulatorWidget::OnUnspanClicked);
        Pane->setToolTip(PaneToolTip(*Config.Canvas));
        Grid->addWidget(Pane, 0, static_cast<int>(Config.Canvas->Index), Qt::AlignLeft);
        // A child made after its parent was shown stays hidden until shown.
        Pane->show();
        Panes.append(Pane);
    }
}

bool SimulatorWidget::BuildSimulatorPaneConfigs(bool ReadOnly, std::vector<SimulatorPaneConfig>& Configs) {
    std::vector<SimulatorPaneConfig> Built;
    if (CurrentPreset) {
        // An editable simulator uses a fixed base height of 128; a read-only one takes its base
        // from the screen size.
        const double BaseHeight = ReadOnly ? SimulatorPaneConfig::CalcROBaseSize() : 128.0;
        auto& Canvases = CurrentPreset->Canvases;
        // Each canvas must hold at most one asset, have an Index equal to its position, and have a
        // size a pane can show. Standard needs exactly 4 outputs, Landscape at least 2 and Single
        // exactly 1. A Landscape canvas with 1 output, for example, fails the whole build.
        for (size_t N = 0; N < Canvases.size(); ++N) {
            Tamsel::CanvasInfo& Canvas = Canvases[N];
            if (Canvas.Assets.size() > 1) {
                TLOG_WARNING << "Canvas " << N << " contains multiple assets, unsupported. Bailing out.";
                return false;
            }
            if (Canvas.Index != N) {
                TLOG_ERROR << "Improperly sorted canvases, Canvas.Index of " << Canvas.Index
                           << " does not match the array index of " << N << "!";
                return false;
            }
            const Tamsel::ProjectorCanvasConfig& Cfg = Canvas.CanvasCfg;
            const auto Size = CalcWidget2D(Cfg.Dimensions, BaseHeight);
            if (!Size) {
                TLOG_ERROR << "Canvas " << N << " of " << Cfg.Dimensions.Width << "x" << Cfg.Dimensions.Height
                           << " has no size a pane can show!";
                return false;
            }
            const uint32_t Outputs = Cfg.NumOutputs;
            switch (Cfg.Orientation.Orientation) {
            case Tamsel::Standard:
                if (Outputs < 4) {
                    TLOG_ERROR << "Less than " << 4 << " outputs for Standard layout!";
                    return false;
                }
                if (Outputs > 4) {
                    TLOG_ERROR << "More than " << 4 << " outputs for Standard layout! Output count: " << Outputs;
                    return false;
                }
                break;
            case Tamsel::Landscape:
                if (Outputs < 2) {
                    TLOG_ERROR << "Less than 2 outputs for a Landscape layout! Output count: " << Outputs;
                    return false;
                }
                break;
            case Tamsel::Single:
                if (Outputs != 1) {
                    TLOG_ERROR << "Output count " << Outputs << " on a \"Single\" layout!";
                    return false;
                }
                break;
            default:
                TLOG_WARNING << "Unsupported orientation with integer code "
                             << static_cast<uint32_t>(Cfg.Orientation.Orientation);
                return false;
            }
            SimulatorPaneConfig Config;
            Config.Canvas = &Canvas;
            Config.Width = Size->Width;
            Config.Height = Size->Height;
            Config.Preset = CurrentPreset;
            Config.State = CurrentState;
            Config.Players = CurrentPreset->GetPlayersForCanvas(Canvas.Index);
            Config.ReadOnly = ReadOnly;
            Built.push_back(Config);
        }
    }
    // Configurations are gathered in a local list, so Configs changes only on success; with no
    // current preset it becomes empty and the call still succeeds.
    Configs = std::move(Built);
    TLOG_DEBUG << "Success";
    return true;
}

bool SimulatorWidget::PictureSizesChanged() {
    std::vector<const SimulatorPaneWidget*> WithAsset;
    std::vector<std::string> Paths;
    for (const SimulatorPaneWidget* Pane : Panes) {
        const Tamsel::CanvasInfo* Canvas = Pane->Config.Canvas;
        if (!Canvas || Canvas->Assets.empty())
            continue;
        WithAsset.push_back(Pane);
        Paths.push_back(Canvas->Assets.front().FullPath);
    }
    if (Paths.empty())
        return false;
    // Asked on every refetch of an unchanged preset: one asset list from the
    // unit serves all panes.
    const auto Metadata = Cache.LookupAssets(Paths);
    for (size_t I = 0; I < WithAsset.size(); ++I) {
        if (!Metadata[I])
            continue;
        const auto& Recognised = WithAsset[I]->RecognisedSize();
        if (!Recognised || Recognised->Width != Metadata[I]->Resolution.Width ||
            Recognised->Height != Metadata[I]->Resolution.Height)
            return true;
    }
    return false;
}

// The copies keep their Canvas pointers into CurrentPreset, so they are valid only until the
// canvas list is replaced.
std::vector<SimulatorPaneConfig> SimulatorWidget::GetPaneConfigs() const {
    std::vector<SimulatorPaneConfig> Configs;
    for (const SimulatorPaneWidget* Pane : Panes)
        Configs.push_back(Pane->Config);
    return Configs;
}

} // namespace Simulator
