// Simulator panes: how a canvas is drawn and labelled, how the placement in
// use is recognised and changed from the pane's controls, and what they
// offer, against the composition unit.
#include "panefixture.h"

#include "qt_test_helpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QWindow>

#include <string>

using namespace Composition;
using Tamsel::EasyCanvasAlignment;

namespace {

// The video balance every asset of these tests starts with.
void GiveBalance(Tamsel::CanvasInfo& Canvas) {
    // Gives every asset the same four values, none of them zero, so the checks at the end of a
    // sizing case can tell an asset whose balance survived a re-placement from one whose balance
    // was reset.
    for (Tamsel::PinnedAsset& Asset : Canvas.Assets) {
        Asset.Hue = 0.25f;
        Asset.Saturation = -0.5f;
        Asset.Brightness = 0.75f;
        Asset.Contrast = -1.0f;
    }
}

// Snapped edges as the arrows show them: "T", "B", "L", "R" in that order.
std::string Snapped(const Simulator::SimButtonStates& S) {
    // The letters always come in the order T, B, L, R, whatever order the arrows were clicked in.
    // Top and Left snapped give "TL", Bottom and Right give "BR", and nothing snapped gives an
    // empty string.
    return std::string(S.Top ? "T" : "") + (S.Bottom ? "B" : "") + (S.Left ? "L" : "") + (S.Right ? "R" : "");
}

using Panes = WithSimulator;

} // namespace

// Each case builds one canvas holding its stored placement, shows it and performs the actions in
// order. It then checks the sizing mode, the snapped edges, what was logged, the number of sizing
// signals and where the asset ended up.
TEST_F(Panes, SizingFromStoredPlacementsAndClicks) {
    // Unchanged and Odd are the same value. As Placed it means the stored coordinates must
    // survive; as Stored it is what the case hands SingleCanvas for coordinates no placement
    // gives.
    constexpr auto Unchanged = Tamsel::TAMSEL_ECALIGN_INVALID;
    constexpr auto Odd = Tamsel::TAMSEL_ECALIGN_INVALID; // coordinates no placement gives
    // A zero size, used for the tone asset and for the empty canvas, which have no picture to
    // size.
    const Tamsel::Size2D ToneSize{0, 0};
    struct Case {
        const char* Name;
        std::string Path; // "": an empty canvas
        Tamsel::Size2D Size;
        EasyCanvasAlignment Stored;
        // An action beginning with "Box:" picks that index in the sizing box, so "Box:2" selects
        // index 2. Any other action clicks the button with that object name.
        std::vector<const char*> Actions; // button names, or "Box:<index>"
        const char* Mode;
        const char* Edges;
        EasyCanvasAlignment Placed;
        // A substring that must appear somewhere in standard error. When it is empty, no "ERROR"
        // may appear at all.
        const char* Error; // expected on standard error; "": no error
        // How many sizing changes the SizingChanges spy holds once all actions have run.
        int Signals;
    };
    // A snap while stretched logs an error, yet it still snaps the arrow and signals once without
    // moving the asset. Two snaps while scaled also log an error but end scaled to the top.
    // Switching a native top placement to Scale keeps the top arrow snapped while placing the
    // asset scaled and centred. A missing file or a pictureless asset logs its error and keeps the
    // stored coordinates.
    const Case Cases[] = {
        {"an asset the size of its canvas shows scaled",
         Clip60,
         Clip60Size,
         Tamsel::TAMSEL_ECALIGN_CENTERED,
         {},
         "Scale",
         "",
         Unchanged,
         "",
         0},
        {"stored scaled to the top",
         Clip90,
         Clip90Size,
         Tamsel::TAMSEL_ECALIGN_SCALED_TOP,
         {},
         "Scale",
         "T",
         Unchanged,
         "",
         0},
        {"stored stretched", Clip90, Clip90Size, Tamsel::TAMSEL_ECALIGN_STRETCHED, {}, "Stretch", "", Unchanged, "", 0},
        {"left then right in native",
         Clip90,
         Clip90Size,
         Tamsel::TAMSEL_ECALIGN_CENTERED,
         {"LeftArrow", "RightArrow"},
         "Native",
         "R",
         Tamsel::TAMSEL_ECALIGN_CENTERRIGHT,
         "",
         2},
        {"a snap while stretched",
         Clip90,
         Clip90Size,
         Tamsel::TAMSEL_ECALIGN_STRETCHED,
         {"TopArrow"},
         "Stretch",
         "T",
         Unchanged,
         "Unknown state for sizing buttons!",
         1},
        {"two snaps while scaled",
         Clip90,
         Clip90Size,
         Tamsel::TAMSEL_ECALIGN_SCALED_CENTERED,
         {"TopArrow", "LeftArrow"},
         "Scale",
         "TL",
         Tamsel::TAMSEL_ECALIGN_SCALED_TOP,
         "Unknown state for sizing buttons!",
         2},
        {"scale from native keeps the snapped arrow",
         Clip90,
         Clip90Size,
         Tamsel::TAMSEL_ECALIGN_TOPCENTER,
         {"Box:1"},
         "Scale",
         "T",
         Tamsel::TAMSEL_ECALIGN_SCALED_CENTERED,
         "",
         1},
        {"reset centres",
         Clip90,
         Clip90Size,
         Tamsel::TAMSEL_ECALIGN_TOPLEFT,
         {"ResetButton"},
         "Native",
         "",
         Tamsel::TAMSEL_ECALIGN_CENTERED,
         "",
         1},
        {"bottom right",
         Clip90,
         Clip90Size,
         Tamsel::TAMSEL_ECALIGN_CENTERED,
         {"BottomArrow", "RightArrow"},
         "Native",
         "BR",
         Tamsel::TAMSEL_ECALIGN_BOTTOMRIGHT,
         "",
         2},
        {"unknown coordinates leave the controls", Clip90, Clip90Size, Odd, {}, "Native", "", Unchanged, "", 0},
        {"no metadata",
         "/mnt/Assets/gone.mp4",
         Clip90Size,
         Tamsel::TAMSEL_ECALIGN_CENTERED,
         {"LeftArrow"},
         "Native",
         "L",
         Unchanged,
         "Unable to retrieve metadata for asset /mnt/Assets/gone.mp4",
         1},
        {"an asset without a picture stays",
         Tone,
         ToneSize,
         Odd,
         {"LeftArrow", "Box:2"},
         "Stretch",
         "L",
         Unchanged,
         "Unable to place asset /mnt/Assets/tone.wav",
         2},
        {"an empty canvas", "", ToneSize, Odd, {"TopArrow", "Box:1"}, "Scale", "T", Unchanged, "", 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Before is kept as a copy. Comparing it after the actions have rewritten the shown canvas
        // checks the asset count and, for Unchanged cases, the stored coordinates.
        Tamsel::CanvasInfo Before = SingleCanvas(0, C.Path, C.Size, C.Stored);
        GiveBalance(Before);
        // Errors logged while the pane is built are collected along with those of the actions,
        // since a case's expected message may be logged at either point.
        std::string Errors = CaptureStderr([&] { ASSERT_TRUE(Show({Before})); });
        for (const std::string Action : C.Actions) {
            Errors += CaptureStderr([&] {
                // rfind with a start of 0 can only match at position 0, which makes it a prefix
                // test. The text after the four characters of "Box:" is the index.
                if (Action.rfind("Box:", 0) == 0)
                    SizingBox(0)->setCurrentIndex(std::stoi(Action.substr(4)));
                else
                    QTest::mouseClick(Button(0, Action.c_str()), Qt::LeftButton);
            });
        }

        EXPECT_EQ(SizingBox(0)->currentText().toStdString(), C.Mode);
        EXPECT_EQ(Snapped(Pane(0)->GetButtonStates()), C.Edges);
        // A non-empty expected error only has to appear somewhere. On failure the captured text is
        // printed to show what was logged instead.
        if (*C.Error) {
            EXPECT_NE(Errors.find(C.Error), std::string::npos) << Errors;
        } else {
            EXPECT_EQ(Errors.find("ERROR"), std::string::npos) << Errors;
        }
        EXPECT_EQ(SizingChanges->count(), C.Signals);

        const Tamsel::CanvasInfo& After = Canvas(0);
        ASSERT_EQ(After.Assets.size(), Before.Assets.size());
        // An empty canvas has no asset to check placement or balance on, so the case ends once the
        // counts have matched.
        if (After.Assets.empty())
            continue;
        const Tamsel::PinnedAsset& Asset = After.Assets.front();
        EXPECT_EQ(Asset.FullPath, C.Path);
        // For Unchanged the stored coordinates must be left as they were. Otherwise PlacedAt gives
        // the coordinates of the named placement for the case's asset size on the canvas as it is
        // now.
        const Tamsel::Cube Expected =
            C.Placed == Unchanged ? Before.Assets.front().PinnedCoords : PlacedAt(After, C.Size, C.Placed);
        // SamePlace decides the match. On failure the actual coordinates are printed as X,Y
        // followed by WidthxHeight.
        EXPECT_TRUE(SamePlace(Asset.PinnedCoords, Expected))
            << Asset.PinnedCoords.X << "," << Asset.PinnedCoords.Y << " " << Asset.PinnedCoords.Width << "x"
            << Asset.PinnedCoords.Height;
        // Re-placing an asset keeps its video balance.
        EXPECT_FLOAT_EQ(Asset.Hue, 0.25f);
        EXPECT_FLOAT_EQ(Asset.Saturation, -0.5f);
        EXPECT_FLOAT_EQ(Asset.Brightness, 0.75f);
        EXPECT_FLOAT_EQ(Asset.Contrast, -1.0f);
    }
}

TEST_F(Panes, RecognitionAsksTheUnitOncePerPane) {
    // Coordinates no placement reproduces: every placement is tried.
    ASSERT_TRUE(Show({SingleCanvas(0, Clip90, Clip90Size), SingleCanvas(1, Clip60, Clip60Size)}));
    // The first Show reads both clips' metadata. Its calls are then cleared so that only the
    // second Show is counted.
    TamselSim::ResetCallCounts();
    ASSERT_TRUE(Show({SingleCanvas(0, Clip90, {1, 1}), SingleCanvas(1)}));
    // Trying every placement for canvas 0 costs a single listing of the unit's assets, and canvas
    // 1 has no asset to ask about.
    EXPECT_EQ(TamselSim::CallCount("GetAssets"), 1);
    EXPECT_EQ(TamselSim::CallCount("ReadAssetMetadata"), 0); // read for the first Show, kept
}

TEST_F(Panes, SizingFollowsOnceTheAssetsMetadataCanBeRead) {
    // Stored scaled to the top; the unit cannot list its assets while the
    // pane is made, so the pane has no picture size to recognise it by.
    const auto Build = [this] {
        // Only the next listing fails. The pane's first look therefore has no picture size, but
        // any later look succeeds.
        TamselSim::FailNextCalls("GetAssets", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
        return Show({SingleCanvas(0, Clip90, Clip90Size, Tamsel::TAMSEL_ECALIGN_SCALED_TOP)}, true);
    };
    ASSERT_TRUE(Build());
    // Without the picture size the box stays at Native, although the stored placement is scaled to
    // the top.
    ASSERT_EQ(SizingBox(0)->currentText(), "Native");
    // The pane looks again by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return SizingBox(0)->currentText() == "Scale"; }, 5000));
    // Once recognised as scaled to the top, the top edge is already snapped, so its arrow is
    // disabled.
    EXPECT_FALSE(Button(0, "TopArrow")->isEnabled());

    // An arrow clicked before that moves the edge of the sizing in use.
    ASSERT_TRUE(Build());
    ASSERT_EQ(SizingBox(0)->currentText(), "Native");
    // The click logs nothing on standard error, and the placement it produces is scaled to the
    // bottom. The arrow moved the edge of the scaled sizing rather than of Native.
    EXPECT_EQ(CaptureStderr([&] { QTest::mouseClick(Button(0, "BottomArrow"), Qt::LeftButton); }), "");
    EXPECT_EQ(SizingBox(0)->currentText(), "Scale");
    EXPECT_TRUE(SamePlace(Canvas(0).Assets.front().PinnedCoords,
                          PlacedAt(Canvas(0), Clip90Size, Tamsel::TAMSEL_ECALIGN_SCALED_BOTTOM)));
}

// A hidden pane (a closed builder's) asks the unit nothing while it waits
// for the metadata, and looks again once shown.
TEST_F(Panes, AHiddenPaneAsksTheUnitNothingUntilShown) {
    TamselSim::FailNextCalls("GetAssets", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
    ASSERT_TRUE(Show({SingleCanvas(0, Clip90, Clip90Size, Tamsel::TAMSEL_ECALIGN_SCALED_TOP)}, true));
    ASSERT_EQ(SizingBox(0)->currentText(), "Native");
    // The pane is hidden before its retry can succeed, and the counts are cleared so any listing
    // made while hidden would show.
    Host.hide();
    TamselSim::ResetCallCounts();
    QTest::qWait(1700); // past the first two retries
    EXPECT_EQ(TamselSim::CallCount("GetAssets"), 0);
    Host.show();
    // Once shown again, the pane lists the assets and recognises the placement; the longer wait
    // leaves room for the retry delay.
    EXPECT_TRUE(QTest::qWaitFor([&] { return SizingBox(0)->currentText() == "Scale"; }, 10000));
}

TEST_F(Panes, SizingListShowsItsItemsWholeUnderTheDarkStyle) {
    const DarkStyleSheet Dark;
    ASSERT_TRUE(Show({SingleCanvas(0, Clip90, Clip90Size)}));
    QComboBox* Box = SizingBox(0);
    // The popup must be open for its view to have a visible viewport whose width can be measured.
    Box->showPopup();
    QAbstractItemView* List = Box->view();
    ASSERT_TRUE(List->isVisible());
    // Each row's preferred width must fit within the viewport, so no item's text is cut off.
    for (int Row = 0; Row < Box->count(); ++Row)
        EXPECT_LE(List->sizeHintForIndex(List->model()->index(Row, 0)).width(), List->viewport()->width())
            << Box->itemText(Row).toStdString();
    Box->hidePopup();
}

TEST_F(Panes, LabelsOfANarrowPaneDoNotOverlap) {
    // A 960 x 2160 canvas makes a pane 71 pixels wide.
    ASSERT_TRUE(Show({MakeCanvas(0, 960, 2160, 1, Tamsel::Single), SingleCanvas(1)}));
    Sim->adjustSize(); // the host has no layout to size it
    // Processing pending events lets the layouts apply the new size before any geometry is read.
    QApplication::processEvents();
    for (int I = 0; I < 2; ++I) {
        SCOPED_TRACE(I);
        QLabel* Outputs = Label(I, "OutputsLabel");
        QLabel* Resolution = Label(I, "ResLabel");
        // The two labels of a pane must not overlap, whether the pane is narrow or wide.
        EXPECT_FALSE(Outputs->geometry().intersects(Resolution->geometry()));
        for (QLabel* L : {Outputs, Resolution}) {
            // A label narrower than its size hint would cut its text. Each label must also lie
            // wholly inside its parent.
            EXPECT_GE(L->width(), L->sizeHint().width()) << L->text().toStdString();
            EXPECT_TRUE(L->parentWidget()->rect().contains(L->geometry())) << L->text().toStdString();
        }
    }
    // The wide pane keeps them on one line.
    EXPECT_EQ(Label(1, "OutputsLabel")->y(), Label(1, "ResLabel")->y());
}

// The sizing box is locked only when a run state is given and that state is playing. Its tooltip
// changes with each case.
TEST_F(Panes, APlayingPresetLocksTheSizingModeButNotTheArrows) {
    struct Case {
        const char* Name;
        bool HasState, Playing;
        bool BoxEnabled;
        const char* ToolTip;
    };
    const Case Cases[] = {
        {"no run state", false, false, true, "Set sizing mode"},
        {"stopped", true, false, true, "Click to change scale mode"},
        {"playing", true, true, false, "Scale mode cannot be changed while the preset is running."},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Value-initialised, then given a key and a playing flag. When HasState is false, no state
        // is passed at all.
        Tamsel::PresetState State{};
        State.PK = 1;
        State.IsPlaying = C.Playing;
        ASSERT_TRUE(Show({SingleCanvas(0, Clip90, Clip90Size)}, true, C.HasState ? &State : nullptr));
        EXPECT_EQ(SizingBox(0)->isEnabled(), C.BoxEnabled);
        EXPECT_EQ(SizingBox(0)->toolTip().toStdString(), C.ToolTip);
        // The left arrow works even with the box disabled. The asset lands centred on the left,
        // and one sizing change is signalled.
        QTest::mouseClick(Button(0, "LeftArrow"), Qt::LeftButton);
        EXPECT_TRUE(SamePlace(Canvas(0).Assets.front().PinnedCoords,
                              PlacedAt(Canvas(0), Clip90Size, Tamsel::TAMSEL_ECALIGN_CENTERLEFT)));
        EXPECT_EQ(SizingChanges->count(), 1);
    }
}

// Covers both editable and read-only simulators. Each pane must label its outputs and resolution,
// keep the fixed size of its config, and show its asset's path or the empty-canvas text.
TEST_F(Panes, CanvasDrawnWithItsOutputsResolutionAndAsset) {
    for (const bool ReadOnly : {false, true}) {
        SCOPED_TRACE(ReadOnly ? "read-only" : "editable");
        ASSERT_TRUE(Show({SingleCanvas(0, Clip90, Clip90Size), MakeCanvas(1, 3840, 1080, 2, Tamsel::Landscape),
                          MakeCanvas(2, 1280, 720, 1, Tamsel::Single)},
                         ReadOnly));
        ASSERT_EQ(Sim->Panes.size(), 3);
        // Output numbers run on across canvases. Canvas 0 has output 1, canvas 1 with two outputs
        // has 2 and 3, and canvas 2 has output 4.
        const char* Outputs[] = {"Output 1", "Outputs 2-3", "Output 4"};
        const char* Resolutions[] = {"1920x1080", "3840x1080", "1280x720"};
        for (int I = 0; I < 3; ++I) {
            EXPECT_EQ(Label(I, "OutputsLabel")->text().toStdString(), Outputs[I]);
            EXPECT_EQ(Label(I, "ResLabel")->text().toStdString(), Resolutions[I]);
            const auto* PaneWidget = Child<QWidget>(I, "PaneWidget");
            // Minimum and maximum both equal the config's size, so the pane widget cannot be
            // resized by its layout.
            EXPECT_EQ(PaneWidget->minimumSize(), QSize(Pane(I)->Config.Width, Pane(I)->Config.Height));
            EXPECT_EQ(PaneWidget->maximumSize(), PaneWidget->minimumSize());
            EXPECT_EQ(Child<QWidget>(I, "SimLabelsWidget")->maximumWidth(), Pane(I)->Config.Width);
        }
        // A canvas with an asset and an empty canvas carry different colours in the pane widget's
        // style sheet.
        EXPECT_NE(Child<QWidget>(0, "PaneWidget")->styleSheet().indexOf("#AE602C"), -1);
        EXPECT_EQ(Shown(Label(0, "PaneLabel")->text()).toStdString(), Clip90);
        EXPECT_EQ(Shown(Pane(0)->toolTip()).toStdString(), Clip90);
        EXPECT_NE(Child<QWidget>(1, "PaneWidget")->styleSheet().indexOf("#9C9087"), -1);
        // Only the label of an empty pane depends on the mode. An editable pane invites a click to
        // add an asset, while a read-only one just says there is none; the tooltip is the same in
        // both.
        EXPECT_EQ(Label(1, "PaneLabel")->text(), ReadOnly ? "<b>No asset</b>" : "<b>Click to add asset</b>");
        EXPECT_EQ(Pane(1)->toolTip(), "No asset");
    }
}

TEST_F(Panes, PathsShowExactlyAsTheUnitNamesThem) {
    // The path holds non-ASCII letters, an ampersand, HTML-like tags, an escaped entity and a
    // double space, and all of these must come through unchanged.
    const std::string Path = "/mnt/Assets/Café & <b>Bühne</b>  <i>2 &amp; 3.mov";
    ASSERT_TRUE(Show({SingleCanvas(0, Path, Clip90Size)}));
    // Both sides are built from UTF-8, so the accented letters compare as the same characters.
    EXPECT_EQ(Shown(Label(0, "PaneLabel")->text()), QString::fromUtf8(Path.c_str()));
    EXPECT_EQ(Shown(Pane(0)->toolTip()), QString::fromUtf8(Path.c_str()));
}

TEST_F(Panes, SpanSplitAndClearAreOfferedWhereTheyApply) {
    // A 1080-high canvas before another, a two-output canvas before a lower
    // one, and the last canvas.
    ASSERT_TRUE(Show({SingleCanvas(0, Clip90, Clip90Size), MakeCanvas(1, 3840, 1080, 2, Tamsel::Landscape),
                      MakeCanvas(2, 1280, 720, 1, Tamsel::Single)}));
    // Only canvas 0 can span, and only canvas 1, with two outputs, can be split. Canvas 2, the
    // last, offers neither, while Clear is visible on all three.
    const bool Span[] = {true, false, false};
    const bool Split[] = {false, true, false};
    for (int I = 0; I < 3; ++I) {
        EXPECT_EQ(Button(I, "SpanButton")->isEnabled(), Span[I]) << I;
        EXPECT_EQ(Button(I, "UnspanButton")->isEnabled(), Split[I]) << I;
        EXPECT_TRUE(Button(I, "ClearButton")->isVisible()) << I;
    }
    // Shown with the flag set, pane 0 shows none of the three buttons.
    ASSERT_TRUE(Show({SingleCanvas(0, Clip90, Clip90Size), SingleCanvas(1)}, true));
    for (const char* Name : {"SpanButton", "UnspanButton", "ClearButton"})
        EXPECT_FALSE(Button(0, Name)->isVisible()) << Name;
}

TEST_F(Panes, ClearEmptiesTheCanvas) {
    ASSERT_TRUE(Show({SingleCanvas(0, Clip90, Clip90Size)}));
    // Clearing removes the asset from the canvas and counts as one sizing change. It also returns
    // the pane to its empty colour and label.
    QTest::mouseClick(Button(0, "ClearButton"), Qt::LeftButton);
    EXPECT_TRUE(Canvas(0).Assets.empty());
    EXPECT_EQ(SizingChanges->count(), 1);
    EXPECT_EQ(Label(0, "PaneLabel")->text(), "<b>Click to add asset</b>");
    EXPECT_NE(Child<QWidget>(0, "PaneWidget")->styleSheet().indexOf("#9C9087"), -1);
}

TEST_F(Panes, ClicksOutsideTheControlsReachOnlyAnEditableSimulatorsOwner) {
    // Pressed where the window system delivers presses: a disabled control
    // passes them on to its parent.
    const auto PressOn = [](QWidget* Target) {
        // The press is sent to the native window at the target's centre, mapped into window
        // coordinates. Qt then picks the receiving widget itself rather than the test naming it.
        QWidget* Window = Target->window();
        QTest::mouseClick(Window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          Target->mapTo(Window, Target->rect().center()));
    };
    struct Press {
        const char* Name;
        bool Clicks;
    };
    // The second press on TopArrow finds it snapped, that is disabled; the
    // sizing box is disabled while the preset plays.
    const Press Presses[] = {
        {"PaneWidget", true}, {"TopArrow", false}, {"TopArrow", false}, {"SizingBox", false}, {"PaneLabel", true}};
    for (const bool ReadOnly : {false, true}) {
        SCOPED_TRACE(ReadOnly ? "read-only" : "editable");
        Tamsel::PresetState Playing{};
        Playing.PK = 1;
        Playing.IsPlaying = true;
        // The preset is playing, so the sizing box stays disabled for every press.
        ASSERT_TRUE(Show({SingleCanvas(0, Clip90, Clip90Size)}, ReadOnly, &Playing));
        Sim->adjustSize();
        Host.adjustSize();
        // Presses sent through the window handle only arrive once the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Host));
        QSignalSpy Clicks(Sim.get(), &Simulator::SimulatorWidget::PaneClicked);
        int Expected = 0;
        for (const Press& P : Presses) {
            PressOn(Child<QWidget>(0, P.Name));
            // A bool adds one or zero, so a read-only simulator never raises a click.
            Expected += P.Clicks && !ReadOnly;
            EXPECT_EQ(Clicks.count(), Expected) << P.Name;
        }
        EXPECT_FALSE(Button(0, "TopArrow")->isEnabled());
        EXPECT_FALSE(SizingBox(0)->isEnabled());
        if (!ReadOnly) {
            ASSERT_FALSE(Clicks.isEmpty());
            // The click carries the pressed pane as its first argument.
            EXPECT_EQ(Clicks.at(0).at(0).value<Simulator::SimulatorPaneWidget*>(), Pane(0));
        }
    }
}
