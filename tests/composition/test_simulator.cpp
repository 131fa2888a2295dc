// The layout simulator: which canvas lists it shows and at what size, span
// and split, completing a preset for the unit's outputs, and who owns what.
#include "panefixture.h"

#include "qt_test_helpers.h"

#include <QPointer>
#include <QTest>

#include <gmock/gmock.h>

#include <climits>
#include <string>

using namespace Composition;

namespace {

using Simulator::SimulatorWidget;
using SimulatorTest = WithSimulator;

// A preset that records its own deletion.
struct TrackedPreset : Tamsel::Preset {
    // Sets the caller's flag when destroyed, so a test can tell whether the simulator deleted the
    // preset. The flag must outlive the object.
    explicit TrackedPreset(bool& Deleted) : Deleted(Deleted) {}
    ~TrackedPreset() override { Deleted = true; }
    bool& Deleted;
};
// The same tracking, for a run state.
struct TrackedState : Tamsel::PresetState {
    explicit TrackedState(bool& Deleted) : Deleted(Deleted) {}
    ~TrackedState() override { Deleted = true; }
    bool& Deleted;
};

} // namespace

// Show rejects every case's canvas list. No pane is built, the reason and a closing pane-config
// failure are logged, and the simulator keeps pointing at the fixture's preset.
TEST_F(SimulatorTest, CanvasListsItRefuses) {
    Tamsel::CanvasInfo TwoAssets = SingleCanvas(0, Clip90, Clip90Size);
    // A copy of the same asset gives a canvas with two assets.
    TwoAssets.Assets.push_back(TwoAssets.Assets.front());
    struct Case {
        const char* Name;
        std::vector<Tamsel::CanvasInfo> Canvases;
        const char* Message;
    };
    // Each message is a regular expression matched anywhere in standard error. The last two cases
    // give only the start of the no-size message, for a negative height and for a width of
    // INT_MAX.
    const Case Cases[] = {
        {"two assets",
         {TwoAssets},
         "WARNING: .*BuildSimulatorPaneConfigs:.*Canvas 0 contains multiple assets, "
         "unsupported. Bailing out."},
        {"indexes 0, 2",
         {SingleCanvas(0), SingleCanvas(2)},
         "ERROR: .*Improperly sorted canvases, Canvas.Index of 2 does not match the array index of 1!"},
        {"Standard of 3",
         {MakeCanvas(0, 3840, 2160, 3, Tamsel::Standard)},
         "ERROR: .*Less than 4 outputs for Standard layout!"},
        {"Standard of 5",
         {MakeCanvas(0, 3840, 2160, 5, Tamsel::Standard)},
         "ERROR: .*More than 4 outputs for Standard layout! Output count: 5"},
        {"Landscape of 1",
         {MakeCanvas(0, 1920, 1080, 1, Tamsel::Landscape)},
         "ERROR: .*Less than 2 outputs for a Landscape layout! Output count: 1"},
        {"Single of 2",
         {MakeCanvas(0, 3840, 1080, 2, Tamsel::Single)},
         "ERROR: .*Output count 2 on a \"Single\" layout!"},
        {"Portrait",
         {MakeCanvas(0, 1080, 1920, 1, Tamsel::Portrait)},
         "WARNING: .*Unsupported orientation with integer code 5"},
        {"Custom",
         {MakeCanvas(0, 1920, 1080, 1, Tamsel::Custom)},
         "WARNING: .*Unsupported orientation with integer code 1"},
        {"no height",
         {SingleCanvas(0), MakeCanvas(1, 1920, 0, 1, Tamsel::Single)},
         "ERROR: .*Canvas 1 of 1920x0 has no size a pane can show!"},
        {"negative height", {MakeCanvas(0, 1920, -1080, 1, Tamsel::Single)}, "Canvas 0 of 1920x-1080 has no size"},
        {"too wide", {MakeCanvas(0, INT_MAX, 1, 1, Tamsel::Single)}, "Canvas 0 of 2147483647x1 has no size"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Starts true, so a Show that never reports a result cannot pass.
        bool Shown = true;
        const std::string Errors = CaptureStderr([&] { Shown = Show(C.Canvases); });
        EXPECT_FALSE(Shown);
        EXPECT_TRUE(Sim->Panes.isEmpty());
        EXPECT_THAT(Errors, ::testing::ContainsRegex(C.Message));
        // The $ anchors this line at the very end, so SetPreset's pane-config failure must be the
        // last thing logged.
        EXPECT_THAT(Errors, ::testing::ContainsRegex("WARNING: .* SetPreset:[0-9]+: Failed to build pane configs\n$"));
        // The preset stays the simulator's.
        EXPECT_EQ(Sim->CurrentPreset, &Preset);
    }
}

TEST_F(SimulatorTest, NoPresetAndNoCanvasShowAnEmptyRow) {
    ASSERT_TRUE(Show({}));
    // A null preset is accepted and logged at debug level. It leaves no panes and no current
    // preset.
    std::string Out = CaptureStdout([&] { EXPECT_TRUE(Sim->SetPreset(nullptr, nullptr, false)); });
    EXPECT_THAT(Out, ::testing::ContainsRegex("DEBUG: .*src/simulator.cpp SetPreset:[0-9]+: Called with no preset\n"));
    EXPECT_TRUE(Sim->Panes.isEmpty());
    EXPECT_EQ(Sim->CurrentPreset, nullptr);

    // The fixture's preset, empty since Show({}), builds its pane configs successfully and still
    // yields no panes. That success is logged before SetPreset's own.
    Out = CaptureStdout([&] { EXPECT_TRUE(Sim->SetPreset(&Preset, nullptr, false)); });
    EXPECT_THAT(Out,
                ::testing::ContainsRegex("BuildSimulatorPaneConfigs:[0-9]+: Success\n.*SetPreset:[0-9]+: Success\n"));
    EXPECT_TRUE(Sim->Panes.isEmpty());
}

TEST_F(SimulatorTest, PanesAreDrawnToScale) {
    struct Case {
        int32_t Width, Height;
        uint32_t Outputs;
        Tamsel::CanvasOrientationEnum Orientation;
        int32_t PaneWidth, PaneHeight; // editable: base 128
    };
    // Each width is the canvas width over its height times the pane height, truncated: 1920 / 1080
    // * 128 is 227.6, giving 227, and 1280 / 720 * 96 is 170.7, giving 170. Heights vary with the
    // canvas: 2048x1081 and 3840x2160 get 160, 1280x720 gets 96, and 1280x721 gets 128.
    const Case Cases[] = {
        {1920, 1080, 1, Tamsel::Single, 227, 128}, {3840, 1080, 2, Tamsel::Landscape, 455, 128},
        {2048, 1081, 1, Tamsel::Single, 303, 160}, {1280, 721, 1, Tamsel::Single, 227, 128},
        {1280, 720, 1, Tamsel::Single, 170, 96},   {3840, 2160, 4, Tamsel::Standard, 284, 160},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Width) + "x" + std::to_string(C.Height));
        std::string Out;
        Out = CaptureStdout([&] { ASSERT_TRUE(Show({MakeCanvas(0, C.Width, C.Height, C.Outputs, C.Orientation)})); });
        const auto Configs = Sim->GetPaneConfigs();
        ASSERT_EQ(Configs.size(), 1u);
        EXPECT_EQ(Configs[0].Width, C.PaneWidth);
        EXPECT_EQ(Configs[0].Height, C.PaneHeight);
        // The config points at the canvas inside the preset and at the preset itself.
        EXPECT_EQ(Configs[0].Canvas, &Preset.Canvases[0]);
        EXPECT_EQ(Configs[0].Preset, &Preset);
        EXPECT_FALSE(Configs[0].ReadOnly);
    }
    // The log names the simulator's header and the sizing helper.
    const std::string Out = CaptureStdout([&] { Sim->SetPreset(&Preset, nullptr, false); });
    EXPECT_THAT(Out, ::testing::ContainsRegex("DEBUG: .*src/simulator.h CalcWidget2D:[0-9]+: Got Size2D Width 284 "
                                              "Height 160\n"));

    // Read-only panes take their base from the screen (800 x 600 offscreen).
    const int Base = Simulator::SimulatorPaneConfig::CalcROBaseSize();
    // The read-only base taken from the screen must match the helper given the offscreen screen's
    // 800 by 600.
    EXPECT_EQ(Base, Simulator::ReadOnlyBaseSize(800, 600));
    ASSERT_TRUE(Show({SingleCanvas(0), MakeCanvas(1, 1280, 720, 1, Tamsel::Single)}, true));
    const auto Configs = Sim->GetPaneConfigs();
    ASSERT_EQ(Configs.size(), 2u);
    EXPECT_EQ(Configs[0].Height, Base);
    // As for editable panes, the width follows the 1920 by 1080 ratio and is truncated by the
    // cast.
    EXPECT_EQ(Configs[0].Width, int32_t(1920.0 / 1080 * Base));
    // The 1280x720 canvas gets three quarters of the base height, as 96 is to 128 in the editable
    // cases.
    EXPECT_EQ(Configs[1].Height, int32_t(Base * 0.75));
    EXPECT_TRUE(Configs[1].ReadOnly);
    EXPECT_EQ(Configs[1].Players, Tamsel::TAMSEL_PLAYER_2);
}

TEST_F(SimulatorTest, SpanTakesInTheNextCanvas) {
    // Canvas 0 starts placed at the top left and carries a hue, so the span's re-placement and the
    // kept balance can both be seen.
    Tamsel::CanvasInfo First = SingleCanvas(0, Clip90, Clip90Size, Tamsel::TAMSEL_ECALIGN_TOPLEFT);
    First.Assets.front().Hue = 0.5f;
    ASSERT_TRUE(Show({First, SingleCanvas(1, Clip60, Clip60Size), SingleCanvas(2)}));
    // The QPointer becomes null once the pane is deleted, which shows when the pane is later
    // freed.
    QPointer<Simulator::SimulatorPaneWidget> Clicked = Pane(0);
    std::string Out = CaptureStdout([&] { QTest::mouseClick(Button(0, "SpanButton"), Qt::LeftButton); });

    // Spanning merges canvas 1 into canvas 0, leaving two canvases from three.
    ASSERT_EQ(Preset.Canvases.size(), 2u);
    const Tamsel::CanvasInfo& Wide = Preset.Canvases[0];
    // The merged canvas adds the widths, 1920 + 1920 = 3840, keeps the height and becomes a
    // two-output Landscape.
    EXPECT_EQ(Wide.CanvasCfg.Dimensions.Width, 3840);
    EXPECT_EQ(Wide.CanvasCfg.Dimensions.Height, 1080);
    EXPECT_EQ(Wide.CanvasCfg.NumOutputs, 2u);
    EXPECT_EQ(Wide.CanvasCfg.Orientation.Orientation, Tamsel::Landscape);
    ASSERT_EQ(Wide.Assets.size(), 1u);
    // Canvas 0's asset stays, re-placed scaled and centred on the wider canvas with its hue kept,
    // while canvas 1's clip is gone.
    EXPECT_EQ(Wide.Assets[0].FullPath, Clip90);
    EXPECT_TRUE(
        SamePlace(Wide.Assets[0].PinnedCoords, PlacedAt(Wide, Clip90Size, Tamsel::TAMSEL_ECALIGN_SCALED_CENTERED)));
    EXPECT_FLOAT_EQ(Wide.Assets[0].Hue, 0.5f);
    // The former canvas 2 moves down to index 1, which the log reports as the old index 2.
    EXPECT_EQ(Preset.Canvases[1].Index, 1u);
    EXPECT_TRUE(Preset.Canvases[1].Assets.empty());
    EXPECT_THAT(Out, ::testing::HasSubstr("OnSpanClicked:"));
    EXPECT_THAT(Out, ::testing::HasSubstr("Creating new canvas with old index 2\n"));

    // New panes; the clicked one is gone once the event loop has run, and
    // spanning is no sizing change.
    ASSERT_EQ(Sim->Panes.size(), 2);
    EXPECT_EQ(Label(0, "ResLabel")->text(), "3840x1080");
    EXPECT_EQ(SizingChanges->count(), 0);
    // The clicked pane is hidden but not yet deleted while its click is handled. FreeReplacedPanes
    // then deletes it.
    EXPECT_TRUE(Clicked);
    EXPECT_FALSE(Clicked->isVisible());
    FreeReplacedPanes();
    EXPECT_FALSE(Clicked);
}

TEST_F(SimulatorTest, ASpanPastTheLimitsOfACanvasChangesNothing) {
    struct Case {
        const char* Name;
        int32_t Width, Height;
        uint32_t Outputs; // of each of the two canvases
        const char* Error;
    };
    // Each canvas sits at a limit. Two widths of 2^30 + 1 sum to 2^31 + 2, past INT_MAX, and two
    // output counts of 0x80000000 sum to 2^32, past the largest uint32_t.
    const Case Cases[] = {
        {"too wide", (1 << 30) + 1, 100000, 2, "Canvas 0 would be too wide to span"},
        {"too many outputs", 1920, 1080, 0x80000000u, "Canvas 0 would have too many outputs to span"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ASSERT_TRUE(Show({MakeCanvas(0, C.Width, C.Height, C.Outputs, Tamsel::Landscape, Clip90, Clip90Size),
                          MakeCanvas(1, C.Width, C.Height, C.Outputs, Tamsel::Landscape)}));
        const std::vector<Tamsel::CanvasInfo> Before = Preset.Canvases;
        bool Spanned = true;
        const std::string Errors =
            CaptureStderr([&] { CaptureStdout([&] { Spanned = Sim->OnSpanClicked(Pane(0)); }); });
        EXPECT_FALSE(Spanned);
        EXPECT_THAT(Errors, ::testing::HasSubstr(C.Error));
        ASSERT_EQ(Preset.Canvases.size(), 2u);
        // Both canvases keep their width and output count, and two panes remain.
        for (size_t I = 0; I < Before.size(); ++I) {
            EXPECT_EQ(Preset.Canvases[I].CanvasCfg.Dimensions.Width, C.Width);
            EXPECT_EQ(Preset.Canvases[I].CanvasCfg.NumOutputs, C.Outputs);
        }
        EXPECT_EQ(Sim->Panes.size(), 2);
    }
}

TEST_F(SimulatorTest, SplitTakesOneOutputOff) {
    struct Case {
        int32_t Width;
        uint32_t Outputs;
        int32_t KeptWidth, SplitWidth;
        Tamsel::CanvasOrientationEnum KeptOrientation;
    };
    // The split-off canvas gets one output's width and the kept canvas the rest. 3840 over two
    // outputs gives 1920 each, and the kept canvas becomes Single. 1000 over three gives 333,
    // leaving 1000 - 333 = 667 for the two outputs that stay Landscape.
    const Case Cases[] = {
        {3840, 2, 1920, 1920, Tamsel::Single},
        {1000, 3, 667, 333, Tamsel::Landscape},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Width);
        Tamsel::CanvasInfo Wide = MakeCanvas(0, C.Width, 1080, C.Outputs, Tamsel::Landscape, Clip90, Clip90Size,
                                             Tamsel::TAMSEL_ECALIGN_TOPLEFT);
        // Two sink flags are set, and the split-off canvas must inherit both.
        Wide.SinkTypes = Tamsel::TAMSEL_SINK_KONA | Tamsel::TAMSEL_SINK_NDI;
        // The other canvas ends up scaled and centred too.
        Tamsel::CanvasInfo Other =
            MakeCanvas(1, 1920, 1080, 1, Tamsel::Single, Clip90, Clip90Size, Tamsel::TAMSEL_ECALIGN_BOTTOMRIGHT);
        ASSERT_TRUE(Show({Wide, Other}));
        std::string Out = CaptureStdout([&] { QTest::mouseClick(Button(0, "UnspanButton"), Qt::LeftButton); });

        // The split-off canvas is inserted right after canvas 0, pushing the other canvas to index
        // 2.
        ASSERT_EQ(Preset.Canvases.size(), 3u);
        const Tamsel::CanvasInfo& Kept = Preset.Canvases[0];
        const Tamsel::CanvasInfo& Split = Preset.Canvases[1];
        EXPECT_EQ(Kept.CanvasCfg.Dimensions.Width, C.KeptWidth);
        EXPECT_EQ(Kept.CanvasCfg.NumOutputs, C.Outputs - 1);
        EXPECT_EQ(Kept.CanvasCfg.Orientation.Orientation, C.KeptOrientation);
        ASSERT_EQ(Kept.Assets.size(), 1u);
        // The kept canvas's asset is re-placed scaled and centred, like the moved canvas's asset
        // further down.
        EXPECT_TRUE(
            SamePlace(Kept.Assets[0].PinnedCoords, PlacedAt(Kept, Clip90Size, Tamsel::TAMSEL_ECALIGN_SCALED_CENTERED)));
        EXPECT_EQ(Split.CanvasCfg.Dimensions.Width, C.SplitWidth);
        EXPECT_EQ(Split.CanvasCfg.Dimensions.Height, 1080);
        EXPECT_EQ(Split.CanvasCfg.NumOutputs, 1u);
        EXPECT_EQ(Split.CanvasCfg.Orientation.Orientation, Tamsel::Single);
        // The split-off canvas starts empty, as a one-output Single at the full height.
        EXPECT_TRUE(Split.Assets.empty());
        EXPECT_EQ(Split.SinkTypes, Wide.SinkTypes);
        EXPECT_EQ(Split.Index, 1u);
        const Tamsel::CanvasInfo& Moved = Preset.Canvases[2];
        EXPECT_EQ(Moved.Index, 2u);
        EXPECT_TRUE(SamePlace(Moved.Assets[0].PinnedCoords,
                              PlacedAt(Moved, Clip90Size, Tamsel::TAMSEL_ECALIGN_SCALED_CENTERED)));
        EXPECT_THAT(Out, ::testing::HasSubstr("OnUnspanClicked:"));
        EXPECT_THAT(Out, ::testing::HasSubstr("Creating new canvas with old index 1\n"));
        EXPECT_EQ(Sim->Panes.size(), 3);
    }
}

TEST_F(SimulatorTest, ACanvasOfOneOutputIsNotSplit) {
    ASSERT_TRUE(Show({SingleCanvas(0, Clip90, Clip90Size, Tamsel::TAMSEL_ECALIGN_TOPLEFT), SingleCanvas(1)}));
    // A copy, so every member can be compared after the refused split.
    const std::vector<Tamsel::CanvasInfo> Before = Preset.Canvases;
    bool Split = true;
    // The refusal's message on standard error is swallowed; only the return value and the
    // unchanged preset are checked.
    CaptureStderr([&] { Split = Sim->OnUnspanClicked(Pane(0)); });
    EXPECT_FALSE(Split);
    ASSERT_EQ(Preset.Canvases.size(), Before.size());
    EXPECT_EQ(Preset.Canvases[0].CanvasCfg.Dimensions.Width, 1920);
    EXPECT_EQ(Preset.Canvases[0].CanvasCfg.NumOutputs, 1u);
    EXPECT_TRUE(SamePlace(Preset.Canvases[0].Assets[0].PinnedCoords, Before[0].Assets[0].PinnedCoords));
    EXPECT_EQ(Sim->Panes.size(), 2);
}

TEST_F(SimulatorTest, ReplacingPanesFromTheirOwnHandlers) {
    // As the preset builder does on a pane click: change the preset and show
    // it again while the clicked pane's handler runs.
    ASSERT_TRUE(Show({SingleCanvas(0, Clip90, Clip90Size), SingleCanvas(1)}));
    // The handler empties the clicked pane's canvas through its config, removes the last canvas
    // and shows the preset again. All of this happens while the pane that emitted the click is
    // still in its handler.
    QObject::connect(Sim.get(), &SimulatorWidget::PaneClicked, Sim.get(), [this](Simulator::SimulatorPaneWidget* Us) {
        Us->Config.Canvas->Assets.clear();
        Preset.Canvases.pop_back();
        CaptureStdout([&] { Sim->SetPreset(&Preset, nullptr, false); });
    });
    // Showing the preset from inside the handler must leave one pane, showing the emptied canvas.
    QTest::mouseClick(Child<QWidget>(0, "PaneWidget"), Qt::LeftButton);
    ASSERT_EQ(Sim->Panes.size(), 1);
    EXPECT_EQ(Label(0, "PaneLabel")->text(), "<b>Click to add asset</b>");
    // The same from a sizing change, whose handler goes on after the signal.
    QObject::connect(Sim.get(), &SimulatorWidget::SizingChanged, Sim.get(),
                     [this] { CaptureStdout([&] { Sim->SetPreset(&Preset, nullptr, false); }); });
    QTest::mouseClick(Button(0, "ClearButton"), Qt::LeftButton);
    EXPECT_EQ(Sim->Panes.size(), 1);
    // Panes replaced during their own handlers are only deleted here.
    FreeReplacedPanes();
}

TEST_F(SimulatorTest, PanesAreKeptForTheSameCanvasesWithOtherAssets) {
    // Clip90 scaled to the top on the first canvas: its top arrow is snapped.
    ASSERT_TRUE(Show({SingleCanvas(0, Clip90, Clip90Size, Tamsel::TAMSEL_ECALIGN_SCALED_TOP), SingleCanvas(1)}));
    // A copy of the pane pointers, used to compare identity after the next show.
    const QList<Simulator::SimulatorPaneWidget*> Made = Sim->Panes;
    ASSERT_FALSE(Button(0, "TopArrow")->isEnabled());

    // Other assets on the same canvases: the panes show them as new ones would.
    Tamsel::Preset Other{};
    Other.Canvases = {SingleCanvas(0, Clip90, Clip90Size, Tamsel::TAMSEL_ECALIGN_STRETCHED),
                      SingleCanvas(1, Clip90, Clip90Size, Tamsel::TAMSEL_ECALIGN_CENTERLEFT)};
    CaptureStdout([&] { ASSERT_TRUE(Sim->SetPreset(&Other, nullptr, false)); });
    // The canvas sizes and layouts are the same, so the panes are the same objects, now pointing
    // at the new preset's canvases.
    EXPECT_EQ(Sim->Panes, Made);
    EXPECT_EQ(Sim->Panes[0]->Config.Canvas, &Other.Canvases[0]);
    EXPECT_EQ(Shown(Label(1, "PaneLabel")->text()).toStdString(), Clip90);
    EXPECT_EQ(Shown(Sim->Panes[1]->toolTip()).toStdString(), Clip90);
    // The controls are recomputed from the new placements. Stretched leaves the top arrow enabled,
    // and a native centre-left placement snaps the left edge.
    EXPECT_EQ(SizingBox(0)->currentText(), "Stretch");
    EXPECT_TRUE(Button(0, "TopArrow")->isEnabled());
    EXPECT_EQ(SizingBox(1)->currentText(), "Native");
    EXPECT_FALSE(Button(1, "LeftArrow")->isEnabled());
    // They edit the new canvases.
    QTest::mouseClick(Button(1, "RightArrow"), Qt::LeftButton);
    EXPECT_TRUE(SamePlace(Other.Canvases[1].Assets[0].PinnedCoords,
                          PlacedAt(Other.Canvases[1], Clip90Size, Tamsel::TAMSEL_ECALIGN_CENTERRIGHT)));
    EXPECT_EQ(SizingChanges->count(), 1);
    // An empty canvas again: the controls start afresh.
    Other.Canvases[0].Assets.clear();
    CaptureStdout([&] { ASSERT_TRUE(Sim->SetPreset(&Other, nullptr, false)); });
    EXPECT_EQ(Label(0, "PaneLabel")->text(), "<b>Click to add asset</b>");
    EXPECT_EQ(SizingBox(0)->currentText(), "Native");

    // Another size or layout makes the panes anew.
    Tamsel::Preset Wider{};
    // Only canvas 0 changes width, yet both panes are replaced.
    Wider.Canvases = {MakeCanvas(0, 3840, 1080, 1, Tamsel::Single), SingleCanvas(1)};
    CaptureStdout([&] { ASSERT_TRUE(Sim->SetPreset(&Wider, nullptr, false)); });
    ASSERT_EQ(Sim->Panes.size(), 2);
    EXPECT_NE(Sim->Panes[0], Made[0]);
    EXPECT_NE(Sim->Panes[1], Made[1]);
    FreeReplacedPanes();
}

TEST_F(SimulatorTest, OwnedPresetsAndStatesAreFreedWhenReplacedOrWithTheWidget) {
    bool PresetGone = false, StateGone = false, BorrowedGone = false;
    ASSERT_TRUE(Show({}));
    // Allocated here and handed over with the ownership flag set. Only the flags record whether
    // the simulator deleted it.
    auto* Owned = new TrackedPreset(PresetGone);
    Owned->Canvases.push_back(SingleCanvas(0, Clip90, Clip90Size));
    CaptureStdout([&] { ASSERT_TRUE(Sim->SetPreset(Owned, new TrackedState(StateGone), true)); });
    ASSERT_EQ(Sim->Panes.size(), 1);

    // Spanning shows the same preset again: it stays owned and alive.
    Owned->Canvases.push_back(SingleCanvas(1));
    // Passing the same preset with the current state again must free neither of them.
    CaptureStdout([&] { ASSERT_TRUE(Sim->SetPreset(Owned, Sim->CurrentState, true)); });
    EXPECT_FALSE(PresetGone);

    TrackedPreset Borrowed(BorrowedGone);
    // Switching to a borrowed preset frees the owned preset and its state.
    CaptureStdout([&] { ASSERT_TRUE(Sim->SetPreset(&Borrowed, nullptr, false)); });
    EXPECT_TRUE(PresetGone);
    EXPECT_TRUE(StateGone);

    PresetGone = StateGone = false;
    // A new owned pair, freed when the widget is destroyed. The borrowed preset is a local and is
    // never deleted by the simulator.
    CaptureStdout([&] { Sim->SetPreset(new TrackedPreset(PresetGone), new TrackedState(StateGone), true); });
    EXPECT_FALSE(BorrowedGone);
    Sim.reset();
    EXPECT_TRUE(PresetGone);
    EXPECT_TRUE(StateGone);
    EXPECT_FALSE(BorrowedGone);
}

TEST_F(SimulatorTest, CompletesAPresetForTheUnitsOutputs) {
    SimNetwork::UnitDef Def;
    // Four modes in a fixed order, which the added canvases follow.
    Def.KonaModes = {"DCI 2048p", "1080p", "2160p", "DCI 4096p"};
    Load(Def);
    struct Case {
        const char* Name;
        std::vector<Tamsel::CanvasInfo> Canvases;
        bool KonaFails;
        SessionManager::BMDModeList BMD;
        std::vector<Tamsel::Size2D> Added;
    };
    // An empty preset gets one canvas per mode, in mode order. One existing Single canvas covers
    // the first mode, so the other three are added, and a four-output Standard canvas leaves
    // nothing to add. Without a Kona state the BMD list is used, with 2160P giving 3840x2160 and
    // an invalid resolution giving 1920x1080. With no BMD list either, four 1920x1080 canvases are
    // added.
    const Case Cases[] = {
        {"empty preset", {}, false, {}, {{2048, 1080}, {1920, 1080}, {3840, 2160}, {4096, 2160}}},
        {"one canvas", {SingleCanvas(0, Clip90, Clip90Size)}, false, {}, {{1920, 1080}, {3840, 2160}, {4096, 2160}}},
        {"a Standard canvas of 4", {MakeCanvas(0, 3840, 2160, 4, Tamsel::Standard)}, false, {}, {}},
        {"no Kona state, two BMD outputs",
         {},
         true,
         {{Tamsel::TAMSEL_RES_2160P, Tamsel::TAMSEL_REFRESH_50},
          {Tamsel::TAMSEL_RES_INVALID, Tamsel::TAMSEL_REFRESH_50}},
         {{3840, 2160}, {1920, 1080}}},
        {"no Kona state, no BMD outputs", {}, true, {}, {{1920, 1080}, {1920, 1080}, {1920, 1080}, {1920, 1080}}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Set for each case so the previous case's BMD list does not carry over.
        Registry->BMDResolutionCache[UnitGUID] = C.BMD;
        // Only the next hardware state query fails.
        if (C.KonaFails)
            TamselSim::FailNextCalls("GetKonaHardwareState", 1, Tamsel::TAMSEL_STATUS_FAILED);
        TamselSim::ResetCallCounts();
        Tamsel::Preset P{};
        P.Canvases = C.Canvases;
        SimulatorWidget::FillEmptyCanvases(P, UnitGUID);
        // Each fill makes exactly one hardware state query, whether it fails or not.
        EXPECT_EQ(TamselSim::CallCount("GetKonaHardwareState"), 1);
        ASSERT_EQ(P.Canvases.size(), C.Canvases.size() + C.Added.size());
        for (size_t I = 0; I < C.Added.size(); ++I) {
            const Tamsel::CanvasInfo& Added = P.Canvases[C.Canvases.size() + I];
            // Added canvases continue the existing indexes and are one-output Single canvases on
            // Kona sinks with no asset, whichever source their size came from.
            EXPECT_EQ(Added.Index, C.Canvases.size() + I);
            EXPECT_EQ(Added.CanvasCfg.Dimensions.Width, C.Added[I].Width) << I;
            EXPECT_EQ(Added.CanvasCfg.Dimensions.Height, C.Added[I].Height) << I;
            EXPECT_EQ(Added.CanvasCfg.NumOutputs, 1u);
            EXPECT_EQ(Added.CanvasCfg.Orientation.Orientation, Tamsel::Single);
            EXPECT_EQ(Added.SinkTypes, Tamsel::TAMSEL_SINK_KONA);
            EXPECT_TRUE(Added.Assets.empty());
        }
    }

    // A unit the registry does not know: nothing asked, nothing added.
    Tamsel::Preset P{};
    TamselSim::ResetCallCounts();
    // For an unregistered unit nothing is queried and no canvas is added.
    SimulatorWidget::FillEmptyCanvases(P, "not-registered");
    EXPECT_TRUE(P.Canvases.empty());
    EXPECT_EQ(TamselSim::CallCount("GetKonaHardwareState"), 0);
}
