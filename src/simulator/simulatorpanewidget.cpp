/*
 * SimulatorPaneWidget draws one canvas at its scaled size, with its outputs, resolution and asset
 * path, and offers the controls to snap and size the asset. SetConfig paints the pane from a
 * SimulatorPaneConfig, then recognises the asset's placement: it places a scratch copy with each
 * placement in RecognitionOrder and loads the button states of the one whose coordinates match.
 * The snap arrows, Reset and the sizing box turn button states into a placement, write it into the
 * canvas the configuration points to, and emit SizingChanged. A failed metadata lookup arms
 * RecognitionRetry; Retire cuts the pane off before it is freed later.
 */
#include "simulator/simulatorpanewidget.h"

#include "core/canvasplacement.h"
#include "core/log.h"
#include "core/presetcompare.h"
#include "metadata_cache.h"
#include "shell/wheelguard.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace Simulator {

namespace {

const char* const EmptyColour = "#9C9087";
const char* const FilledColour = "#AE602C";

// The range array is freed here; its entries 0 and 1 are the first and last output, so equal
// values give "Output 3" and unequal ones "Outputs 1-2". No range gives an empty label.
QString OutputsText(Tamsel::Player Players) {
    const std::unique_ptr<uint32_t[]> Range(Tamsel::GetPlayerRange(Players));
    if (!Range)
        return QString();
    if (Range[0] == Range[1])
        return QString("Output %1").arg(Range[0]);
    return QString("Outputs %1-%2").arg(Range[0]).arg(Range[1]);
}

} // namespace

// The path is HTML-escaped so that characters such as < and & show as written; pre-wrap keeps
// spaces while still wrapping long paths.
QString PathAsRichText(const std::string& Path) {
    return "<span style=\"white-space: pre-wrap\">" + QString::fromStdString(Path).toHtmlEscaped() + "</span>";
}

// With no primary screen the base comes from a 0x0 screen size.
int SimulatorPaneConfig::CalcROBaseSize() {
    const QScreen* Screen = QGuiApplication::primaryScreen();
    if (!Screen)
        return ReadOnlyBaseSize(0, 0);
    const QRect Geometry = Screen->geometry();
    return ReadOnlyBaseSize(Geometry.width(), Geometry.height());
}

SimulatorPaneWidget::SimulatorPaneWidget(const SimulatorPaneConfig& Config, MetadataCache& Cache, QWidget* Parent)
    : QWidget(Parent), Config(Config), Cache(Cache), RecognitionRetry([this] {
          // A hidden pane (a closed builder's) asks the unit nothing; it looks
          // again once it is shown.
          if (isVisible())
              LoadButtonStatesFromPreset();
          else
              RecognitionRetry.Failed();
      }) {
    ui.setupUi(this);
    // The form's own height limit, read before any stacking, is the base StackLabelsIfNarrow adds
    // to.
    FormMaximumHeight = maximumHeight();
    // The four arrows and Reset share one handler, which is told which button was pressed.
    for (QPushButton* Button : {ui.TopArrow, ui.BottomArrow, ui.LeftArrow, ui.RightArrow, ui.ResetButton})
        connect(Button, &QPushButton::clicked, this, [this, Button] { OnSnapClicked(Button); });
    connect(ui.SizingBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SimulatorPaneWidget::OnSizingBoxChanged);
    connect(ui.ClearButton, &QPushButton::clicked, this, &SimulatorPaneWidget::OnClearClicked);
    connect(ui.SpanButton, &QPushButton::clicked, this, [this] { emit SpanClicked(this); });
    connect(ui.UnspanButton, &QPushButton::clicked, this, [this] { emit UnspanClicked(this); });
    // In a read-only simulator the sizing writes the live preset.
    GuardAgainstWheel(ui.SizingBox);
    // A press on a disabled control (a snapped arrow, the sizing box of a
    // playing preset) would otherwise reach the pane as a click on its canvas.
    for (QWidget* Control :
         std::initializer_list<QWidget*>{ui.TopArrow, ui.BottomArrow, ui.LeftArrow, ui.RightArrow, ui.ResetButton,
                                         ui.SizingBox, ui.UnspanButton, ui.SpanButton, ui.ClearButton})
        Control->setAttribute(Qt::WA_NoMousePropagation);
    // The list opens as wide as the box, which the style's item margins
    // leave too narrow for "Native" and "Stretch".
    ui.SizingBox->view()->ensurePolished();
    // The list is made as wide as its widest item plus the frame on both sides.
    ui.SizingBox->view()->setMinimumWidth(ui.SizingBox->view()->sizeHintForColumn(0) +
                                          2 * ui.SizingBox->view()->frameWidth());
    // SetConfig runs last so that its recognition loads states into fully connected controls;
    // LoadButtonStates blocks the box's signal.
    SetConfig(Config);
}

bool SimulatorPaneWidget::HasAsset() const {
    return Config.Canvas && !Config.Canvas->Assets.empty();
}

// The labels are filled from NewConfig before Config is replaced; the sheet and fixed size differ
// for filled and empty canvases.
void SimulatorPaneWidget::SetConfig(const SimulatorPaneConfig& NewConfig) {
    const Tamsel::CanvasInfo* Canvas = NewConfig.Canvas;
    const bool Filled = Canvas && !Canvas->Assets.empty();
    if (Canvas) {
        const Tamsel::Size2D& Dimensions = Canvas->CanvasCfg.Dimensions;
        ui.ResLabel->setText(QString("%1x%2").arg(Dimensions.Width).arg(Dimensions.Height));
    }
    ui.OutputsLabel->setText(OutputsText(NewConfig.Players));
    if (Filled)
        ui.PaneLabel->setText(PathAsRichText(Canvas->Assets.front().FullPath));
    else
        ui.PaneLabel->setText(NewConfig.ReadOnly ? "<b>No asset</b>" : "<b>Click to add asset</b>");
    const QString Sheet =
        QString("background-color: ") + (Filled ? FilledColour : EmptyColour) + ";\nborder: none;border-radius: 0px;";
    // Setting a sheet styles the widget anew, even the same sheet.
    if (ui.PaneWidget->styleSheet() != Sheet)
        ui.PaneWidget->setStyleSheet(Sheet);
    // Minimum and maximum are set equal, fixing the pane at its scaled size.
    ui.PaneWidget->setMinimumSize(NewConfig.Width, NewConfig.Height);
    ui.PaneWidget->setMaximumSize(NewConfig.Width, NewConfig.Height);
    ui.SimLabelsWidget->setMinimumWidth(NewConfig.Width);
    ui.SimLabelsWidget->setMaximumWidth(NewConfig.Width);
    StackLabelsIfNarrow(NewConfig.Width);
    Config = NewConfig;
    // Layout keeps a copy of the canvas configuration, not the pointer, which FitsLayoutOf
    // compares against.
    if (Canvas)
        Layout = Canvas->CanvasCfg;
    else
        Layout.reset();
    // Recognition runs after Config is replaced because it reads Config.Canvas.
    LoadButtonStatesFromPreset();

    for (QPushButton* Button : {ui.ClearButton, ui.SpanButton, ui.UnspanButton})
        Button->setVisible(!Config.ReadOnly);
    // While the preset plays, the sizing box is disabled; with no run state the box keeps whatever
    // enabled state it had.
    if (Config.State) {
        const bool Playing = Config.State->IsPlaying;
        ui.SizingBox->setEnabled(!Playing);
        ui.SizingBox->setToolTip(Playing ? "Scale mode cannot be changed while the preset is running."
                                         : "Click to change scale mode");
    }
    if (!Config.ReadOnly && Canvas) {
        // Splitting needs at least 2 outputs. Spanning needs a next canvas in Config.Preset of the
        // same height: 1920x1080 followed by 1280x720, for example, cannot span.
        ui.UnspanButton->setEnabled(Canvas->CanvasCfg.NumOutputs > 1);
        bool CanSpan = false;
        if (Config.Preset) {
            const auto& Canvases = Config.Preset->Canvases;
            const auto Here = std::find_if(Canvases.begin(), Canvases.end(),
                                           [Canvas](const Tamsel::CanvasInfo& C) { return &C == Canvas; });
            CanSpan = Here != Canvases.end() && Here + 1 != Canvases.end() &&
                      (Here + 1)->CanvasCfg.Dimensions.Height == Canvas->CanvasCfg.Dimensions.Height;
        }
        ui.SpanButton->setEnabled(CanSpan);
    }
}

void SimulatorPaneWidget::StackLabelsIfNarrow(int Width) {
    auto* Labels = static_cast<QGridLayout*>(ui.SimLabelsWidget->layout());
    const QMargins Margins = Labels->contentsMargins();
    // Example: labels 80 and 70 wide, spacing 6 and margins 9 each side give 174, so a pane 150
    // wide stacks the labels.
    const int SideBySide = ui.OutputsLabel->sizeHint().width() + Labels->horizontalSpacing() +
                           ui.ResLabel->sizeHint().width() + Margins.left() + Margins.right();
    // A tall, narrow canvas: the resolution goes under the outputs.
    const bool Stacked = SideBySide > Width;
    // The label is removed and added again so that it moves between row 0, column 2 and its own
    // row 1 spanning three columns.
    Labels->removeWidget(ui.ResLabel);
    // The form's height limit has room for one line of labels.
    setMaximumHeight(FormMaximumHeight + (Stacked ? ui.ResLabel->sizeHint().height() : 0));
    if (Stacked)
        Labels->addWidget(ui.ResLabel, 1, 0, 1, 3, Qt::AlignLeft | Qt::AlignVCenter);
    else
        Labels->addWidget(ui.ResLabel, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
}

bool SimulatorPaneWidget::FitsLayoutOf(const SimulatorPaneConfig& Other) const {
    // Pane size, output range, read-only mode and the canvas layout must all match; a pane built
    // without a canvas has no Layout and never fits.
    if (!Layout || !Other.Canvas || Config.Width != Other.Width || Config.Height != Other.Height ||
        Config.Players != Other.Players || Config.ReadOnly != Other.ReadOnly)
        return false;
    return SameLayout(*Layout, Other.Canvas->CanvasCfg);
}

void SimulatorPaneWidget::Reuse(const SimulatorPaneConfig& NewConfig) {
    // A sizing list left open was opened for the canvas shown until now: a
    // choice in it would size the new one.
    if (ui.SizingBox->view()->isVisible())
        ui.SizingBox->hidePopup();
    // Button states go back to defaults and Reset is enabled before SetConfig, because recognition
    // loads states only when a placement matches; otherwise the old canvas's states would stay.
    LoadButtonStates(SimButtonStates{});
    ui.ResetButton->setEnabled(true);
    SetConfig(NewConfig);
}

// A snapped edge is shown as a disabled arrow, so each flag is the inverse of its arrow's enabled
// state.
SimButtonStates SimulatorPaneWidget::GetButtonStates() const {
    SimButtonStates States;
    States.Mode = ui.SizingBox->currentIndex();
    States.Top = !ui.TopArrow->isEnabled();
    States.Bottom = !ui.BottomArrow->isEnabled();
    States.Left = !ui.LeftArrow->isEnabled();
    States.Right = !ui.RightArrow->isEnabled();
    return States;
}

void SimulatorPaneWidget::LoadButtonStates(const SimButtonStates& States) {
    {
        // Blocked so that setting the index does not run OnSizingBoxChanged and place the asset
        // again.
        const QSignalBlocker Quiet(ui.SizingBox);
        ui.SizingBox->setCurrentIndex(States.Mode);
    }
    ui.TopArrow->setEnabled(!States.Top);
    ui.BottomArrow->setEnabled(!States.Bottom);
    ui.LeftArrow->setEnabled(!States.Left);
    ui.RightArrow->setEnabled(!States.Right);
}

void SimulatorPaneWidget::LoadButtonStatesFromPreset() {
    // Cleared first, so that any early return leaves no recognised size, which OnSnapClicked and
    // PictureSizesChanged read as not recognised yet.
    PictureSize.reset();
    if (!HasAsset()) {
        RecognitionRetry.Stop();
        return;
    }
    const Tamsel::PinnedAsset& Placed = Config.Canvas->Assets.front();
    // The size is the same for every placement tried: one lookup, one round trip.
    const auto Metadata = Cache.LookupAsset(Placed.FullPath);
    if (!Metadata) {
        RecognitionRetry.Failed();
        return;
    }
    RecognitionRetry.Stop();
    PictureSize = Metadata->Resolution;
    // Placement happens on a scratch copy with its assets cleared, so the real canvas is never
    // changed; the first placement in RecognitionOrder whose coordinates match wins, and with none
    // the buttons keep their states.
    for (const Tamsel::EasyCanvasAlignment Placement : RecognitionOrder) {
        Tamsel::CanvasInfo Scratch = *Config.Canvas;
        Scratch.Assets.clear();
        if (!Tamsel::AttachAssetToCanvas(Placement, Placed.FullPath, Metadata->Resolution, Scratch) ||
            Scratch.Assets.empty())
            continue;
        if (SamePlace(Placed.PinnedCoords, Scratch.Assets.front().PinnedCoords)) {
            LoadButtonStates(StatesMap().at(Placement));
            return;
        }
    }
}

// The placement is chosen by PlacementFor from the states; an unknown state or missing metadata is
// logged and leaves the canvas as it was.
void SimulatorPaneWidget::ApplySizingFromButtonStates(const SimButtonStates& States, const std::string& Path) {
    if (!Config.Canvas)
        return;
    const auto Placement = PlacementFor(States);
    if (!Placement) {
        TLOG_ERROR << "Unknown state for sizing buttons!";
        return;
    }
    const auto Metadata = Cache.LookupAsset(Path);
    if (!Metadata) {
        TLOG_ERROR << "Unable to retrieve metadata for asset " << Path;
        return;
    }
    if (!PlaceAsset(*Config.Canvas, *Placement, Path, Metadata->Resolution))
        TLOG_ERROR << "Unable to place asset " << Path << ", canvas left as it was";
}

// Used by span and split on canvas copies before they replace the list; an empty canvas is left
// alone.
void SimulatorPaneWidget::ApplyDefaultSizing(Tamsel::CanvasInfo* Canvas) {
    if (!Canvas || Canvas->Assets.empty())
        return;
    const std::string Path = Canvas->Assets.front().FullPath;
    const auto Metadata = Cache.LookupAsset(Path);
    if (!Metadata) {
        TLOG_ERROR << "Unable to retrieve metadata for asset " << Path;
        return;
    }
    if (!PlaceAsset(*Canvas, Tamsel::TAMSEL_ECALIGN_SCALED_CENTERED, Path, Metadata->Resolution))
        TLOG_ERROR << "Unable to place asset " << Path << ", canvas left as it was";
}

void SimulatorPaneWidget::Retire() {
    // The retry is stopped and every signal from this pane disconnected, so a freed-later pane
    // neither asks the unit anything nor reaches the simulator; the nulled pointers make HasAsset
    // false and the handlers return early.
    RecognitionRetry.Stop();
    disconnect(this, nullptr, nullptr, nullptr);
    Config.Canvas = nullptr;
    Config.Preset = nullptr;
    Config.State = nullptr;
    hide();
}

void SimulatorPaneWidget::OnSnapClicked(QPushButton* Button) {
    // A click moves the edges from the sizing in use: one not recognised yet
    // (its metadata missing so far) is looked at again first.
    if (HasAsset() && !PictureSize)
        LoadButtonStatesFromPreset();
    // Snapping to one edge frees the opposite one: Left pressed disables Left and re-enables
    // Right, so the states read Left snapped, Right free.
    if (Button == ui.LeftArrow || Button == ui.RightArrow)
        (Button == ui.LeftArrow ? ui.RightArrow : ui.LeftArrow)->setEnabled(true);
    if (Button == ui.TopArrow || Button == ui.BottomArrow)
        (Button == ui.TopArrow ? ui.BottomArrow : ui.TopArrow)->setEnabled(true);
    if (Button == ui.ResetButton) {
        // Reset enables every arrow and itself, so the states read no edge snapped.
        for (QPushButton* B : {ui.TopArrow, ui.BottomArrow, ui.LeftArrow, ui.RightArrow, ui.ResetButton})
            B->setEnabled(true);
    } else {
        Button->setEnabled(false);
    }
    if (!HasAsset())
        return;
    // A copy: placing replaces the asset that holds the path.
    const std::string Path = Config.Canvas->Assets.front().FullPath;
    ApplySizingFromButtonStates(GetButtonStates(), Path);
    emit SizingChanged(this);
}

void SimulatorPaneWidget::OnSizingBoxChanged(int Index) {
    if (!HasAsset())
        return;
    // A new mode is applied with the edge flags a default SimButtonStates has, not with the arrows
    // shown.
    SimButtonStates States;
    States.Mode = Index;
    const std::string Path = Config.Canvas->Assets.front().FullPath;
    ApplySizingFromButtonStates(States, Path);
    emit SizingChanged(this);
}

void SimulatorPaneWidget::OnClearClicked() {
    if (!Config.Canvas)
        return;
    // The assets are removed from the canvas in the preset itself; SetConfig then redraws the pane
    // as empty and stops the retry.
    Config.Canvas->Assets.clear();
    SetConfig(Config);
    emit SizingChanged(this);
}

// A press reaches here only outside the controls, which stop propagation; the simulator forwards
// Clicked only when editable.
void SimulatorPaneWidget::mousePressEvent(QMouseEvent*) {
    emit Clicked(this);
}

} // namespace Simulator
