// The unit view's read-only layout simulator: the selected preset's canvases,
// completed for the unit's outputs, and sizing changes sent to the unit.

#include "unitfixture.h"

#include "mainwindow.h"
#include "simulator.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace UnitViewTest;

namespace {

constexpr Tamsel::Size2D Clip90Size{1280, 540}; // no two placements share coordinates
// Clip90 centred in native size on a 1920 x 1080 canvas.
constexpr SimNetwork::PlaceDef Centred{320, 270, 1280, 540};

class LayoutSimulator : public UnitView {
protected:
    // A unit whose preset 1 shows Clip90 centred on one of its four outputs,
    // with preset 1 selected in the view.
    void StartSelected(SimNetwork::UnitDef Def = {}) {
        Def.PictureSizes.emplace(Clip90, Clip90Size);
        if (Def.Presets.empty()) {
            CanvasDef Canvas{{Clip90}};
            Canvas.Places = {Centred};
            Def.Presets = {PresetDef(1, "Wide").WithCanvases({Canvas}), PresetDef(2, "Other", {{"", 2}})};
        }
        StartUnit(Def);
        // The status line reads the unit's outputs too; its 250 ms timer would
        // add to the simulator's call counts whenever a pass runs late.
        for (QTimer* Timer : View->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            QObject::disconnect(Timer, &QTimer::timeout, View, &TamselView::UpdateStatus);
        SelectRows({1});
        Pump();
        TamselSim::ResetCallCounts();
    }
    Simulator::SimulatorWidget* Sim() { return View->Sim; }
    // Renames preset 1 on the unit; the view shows it while the unit's
    // Command fails once.
    void RenameWhileFailing(const std::string& Name, const char* Command) {
        Tamsel::Preset Renamed = Stored(1);
        Renamed.Name = Name;
        ASSERT_EQ(Unit->UpdatePreset(Renamed), 0);
        TamselSim::FailNextCalls(Command, 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
        Pump();
        ASSERT_EQ(Sim()->CurrentPreset->Name, Name);
    }
    Simulator::SimulatorPaneWidget* Pane(int I) {
        EXPECT_LT(I, Sim()->Panes.size());
        return I < Sim()->Panes.size() ? Sim()->Panes[I] : nullptr;
    }
    template <typename T> T* PaneChild(int I, const char* Name) {
        T* Found = Pane(I) ? Pane(I)->findChild<T*>(Name) : nullptr;
        EXPECT_NE(Found, nullptr) << Name;
        return Found;
    }
    // Clicks a control of pane I, as the operator does; what it logs.
    std::string Click(int I, const char* Name) {
        return CaptureStderr([&] { QTest::mouseClick(PaneChild<QPushButton>(I, Name), Qt::LeftButton); });
    }
    Tamsel::PinnedAsset StoredAsset(int PK) {
        const Tamsel::Preset P = Stored(PK);
        if (P.Canvases.empty() || P.Canvases[0].Assets.empty()) {
            ADD_FAILURE() << "preset " << PK << " has no asset on its first canvas";
            return Tamsel::PinnedAsset{};
        }
        return P.Canvases[0].Assets[0];
    }
};

QString Shown(const QString& RichText) {
    QTextDocument Document;
    Document.setHtml(RichText);
    return Document.toPlainText();
}

} // namespace

TEST_F(LayoutSimulator, SelectedPresetIsShownCompletedForTheUnitsOutputs) {
    StartSelected();
    EXPECT_EQ(View->findChild<QLabel*>("SimulatorPlaceholder"), nullptr);
    EXPECT_TRUE(Child<QWidget>("SimulatorLayoutWidget")->isAncestorOf(Sim()));
    EXPECT_EQ(Child<QWidget>("SimulatorLayoutWidget")->minimumHeight(),
              2 * Simulator::SimulatorPaneConfig::CalcROBaseSize() + 32);

    ASSERT_EQ(Sim()->Panes.size(), 4);
    EXPECT_EQ(Shown(PaneChild<QLabel>(0, "PaneLabel")->text()).toStdString(), Clip90);
    EXPECT_EQ(Shown(Pane(0)->toolTip()).toStdString(), Clip90);
    EXPECT_EQ(PaneChild<QComboBox>(0, "SizingBox")->currentText(), "Native");
    for (int I = 0; I < 4; ++I) {
        EXPECT_EQ(PaneChild<QLabel>(I, "OutputsLabel")->text(), QString("Output %1").arg(I + 1));
        EXPECT_EQ(PaneChild<QLabel>(I, "ResLabel")->text(), "1920x1080");
        EXPECT_FALSE(PaneChild<QPushButton>(I, "SpanButton")->isVisibleTo(Pane(I)));
        if (I > 0) {
            EXPECT_EQ(PaneChild<QLabel>(I, "PaneLabel")->text(), "<b>No asset</b>");
        }
    }
    // The view shows a completed copy; the unit's preset is as it was.
    EXPECT_EQ(Stored(1).Canvases.size(), 1u);

    // A refetch that brings the same preset keeps the panes: only the unit's
    // outputs and, for the asset's picture size, its asset list are read again.
    const QPointer<Simulator::SimulatorPaneWidget> First = Pane(0);
    TamselSim::FireStateEvent(UnitGUID, Tamsel::TAMSEL_STATE_PRESETSTATES);
    Pump();
    EXPECT_EQ(Pane(0), First.data());
    EXPECT_EQ(TamselSim::CallCount("GetKonaHardwareState"), 1);
    EXPECT_EQ(TamselSim::CallCount("GetAssets"), 1);
    EXPECT_EQ(TamselSim::CallCount("ReadAssetMetadata"), 0);

    // Any change shows the new preset, whose metadata the cache still has;
    // its canvases are those shown, so the panes are given them.
    Tamsel::Preset Renamed = Stored(1);
    Renamed.Name = "Wide, renamed";
    ASSERT_EQ(Unit->UpdatePreset(Renamed), 0);
    TamselSim::ResetCallCounts();
    Pump();
    EXPECT_EQ(Pane(0), First.data());
    EXPECT_EQ(Pane(0)->Config.Canvas, &Sim()->CurrentPreset->Canvases[0]);
    EXPECT_EQ(Sim()->CurrentPreset->Name, "Wide, renamed");
    EXPECT_EQ(Sim()->Panes.size(), 4);
    EXPECT_EQ(TamselSim::CallCount("GetAssets"), 1);
    EXPECT_EQ(TamselSim::CallCount("ReadAssetMetadata"), 0);
}

TEST_F(LayoutSimulator, AnUnchangedRefetchListsTheUnitsAssetsOnceForAllPanes) {
    CanvasDef Canvas{{Clip90}};
    Canvas.Places = {Centred};
    SimNetwork::UnitDef Def;
    Def.Presets = {PresetDef(1, "Three").WithCanvases({Canvas, Canvas, Canvas})};
    StartSelected(Def);
    ASSERT_EQ(Sim()->Panes.size(), 4);
    const QPointer<Simulator::SimulatorPaneWidget> Last = Pane(2);

    TamselSim::FireStateEvent(UnitGUID, Tamsel::TAMSEL_STATE_PRESETSTATES);
    Pump();
    EXPECT_EQ(Pane(2), Last.data());
    EXPECT_EQ(TamselSim::CallCount("GetAssets"), 1);
    EXPECT_EQ(TamselSim::CallCount("ReadAssetMetadata"), 0);
}

TEST_F(LayoutSimulator, PanesMadeWithoutTheAssetsSizeRecogniseItAtTheNextRefetch) {
    // Clip90 snapped left.
    CanvasDef Left{{Clip90}};
    Left.Places = {{0, Centred.Y, Centred.Width, Centred.Height}};
    SimNetwork::UnitDef Def;
    Def.Presets = {PresetDef(1, "Left").WithCanvases({Left})};
    StartSelected(Def);
    EXPECT_FALSE(PaneChild<QPushButton>(0, "LeftArrow")->isEnabled());

    // The preset changes while the unit cannot list its assets: the new pane
    // has no picture size to recognise the placement by.
    ASSERT_NO_FATAL_FAILURE(RenameWhileFailing("Left, renamed", "GetAssets"));
    EXPECT_TRUE(PaneChild<QPushButton>(0, "LeftArrow")->isEnabled());

    // The same preset again, the unit answering: the placement is shown.
    TamselSim::FireStateEvent(UnitGUID, Tamsel::TAMSEL_STATE_PRESETSTATES);
    Pump();
    EXPECT_FALSE(PaneChild<QPushButton>(0, "LeftArrow")->isEnabled());
    EXPECT_TRUE(PaneChild<QPushButton>(0, "RightArrow")->isEnabled());
    EXPECT_EQ(PaneChild<QComboBox>(0, "SizingBox")->currentText(), "Native");

    // Nothing changed since: the panes stay.
    const QPointer<Simulator::SimulatorPaneWidget> Recognised = Pane(0);
    TamselSim::FireStateEvent(UnitGUID, Tamsel::TAMSEL_STATE_PRESETSTATES);
    Pump();
    EXPECT_EQ(Pane(0), Recognised.data());
}

TEST_F(LayoutSimulator, APictureSizeMissingOnALaterPaneMakesThePanesAnew) {
    // Clip90 centred on the first output, Clip60 snapped left on the third.
    CanvasDef Centre{{Clip90}};
    Centre.Places = {Centred};
    CanvasDef Left{{Clip60}};
    Left.Places = {{0, Centred.Y, Centred.Width, Centred.Height}};
    SimNetwork::UnitDef Def;
    Def.PictureSizes.emplace(Clip60, Clip90Size);
    Def.Presets = {PresetDef(1, "Two").WithCanvases({Centre, CanvasDef{}, Left})};
    StartSelected(Def);
    ASSERT_EQ(Sim()->Panes.size(), 4);
    EXPECT_FALSE(PaneChild<QPushButton>(2, "LeftArrow")->isEnabled());

    // Clip60 is being ingested again, and the preset changes while its
    // metadata cannot be read: only the third pane has no picture size.
    std::vector<Tamsel::Asset> Listed;
    ASSERT_EQ(Unit->GetAssets(Listed), Tamsel::TAMSEL_STATUS_OK);
    const auto Clip =
        std::find_if(Listed.begin(), Listed.end(), [](const Tamsel::Asset& A) { return A.FullPath == Clip60; });
    ASSERT_NE(Clip, Listed.end());
    Clip->Status = Tamsel::TAMSEL_ASSETSTATE_INGESTING;
    ASSERT_TRUE(TamselSim::PutAsset(UnitGUID, *Clip));
    Pump();
    ASSERT_NO_FATAL_FAILURE(RenameWhileFailing("Two, renamed", "ReadAssetMetadata"));
    EXPECT_TRUE(PaneChild<QPushButton>(2, "LeftArrow")->isEnabled());

    // The same preset again, the unit answering: the third pane is made anew.
    TamselSim::FireStateEvent(UnitGUID, Tamsel::TAMSEL_STATE_PRESETSTATES);
    Pump();
    EXPECT_FALSE(PaneChild<QPushButton>(2, "LeftArrow")->isEnabled());
}

TEST_F(LayoutSimulator, ArrowClickSendsThePresetOnceAndTheUnitKeepsThePlacement) {
    StartSelected();
    EXPECT_EQ(Click(0, "LeftArrow"), "");
    EXPECT_EQ(TamselSim::CallCount("UpdatePreset"), 1);
    const Tamsel::PinnedAsset Asset = StoredAsset(1);
    EXPECT_EQ(Asset.FullPath, Clip90);
    EXPECT_EQ(Asset.PinnedCoords.X, 0);
    EXPECT_EQ(Asset.PinnedCoords.Y, Centred.Y);

    // The unit reports the change, which the pane already shows.
    Pump();
    EXPECT_FALSE(PaneChild<QPushButton>(0, "LeftArrow")->isEnabled());
    EXPECT_TRUE(PaneChild<QPushButton>(0, "RightArrow")->isEnabled());
    EXPECT_EQ(PaneChild<QComboBox>(0, "SizingBox")->currentText(), "Native");
}

TEST_F(LayoutSimulator, FaultsLeaveTheUnitsPresetIntact) {
    struct Case {
        const char* Name;
        std::function<void(SimNetwork::UnitDef&)> Describe; // the unit before the view opens
        std::function<void()> Inject;                       // the fault, just before the click
        bool Moves;                                         // the snap reaches the unit
        const char* Error;
    };
    const Case Cases[] = {
        {"nothing fails", nullptr, nullptr, true, ""},
        {"the asset list cannot be read", nullptr,
         [] { TamselSim::FailNextCalls("GetAssets", 1, Tamsel::TAMSEL_STATUS_NETWORKERROR); }, false,
         "Unable to retrieve metadata for asset /mnt/Assets/clip90.mov"},
        {"the asset has no picture",
         [](SimNetwork::UnitDef& Def) {
             Def.PictureSizes[Clip90] = {0, 0};
         },
         nullptr, false, "Unable to place asset /mnt/Assets/clip90.mov"},
        {"the unit is offline", nullptr, [] { TamselSim::SetOnline(UnitGUID, false); }, false,
         "Unable to retrieve metadata for asset /mnt/Assets/clip90.mov"},
        {"the unit refuses the preset", nullptr,
         [] { TamselSim::FailNextCalls("UpdatePreset", 1, Tamsel::TAMSEL_STATUS_FAILED); }, false,
         "Unable to send the sizing of preset 1 to the unit"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        SimNetwork::UnitDef Def;
        if (C.Describe)
            C.Describe(Def);
        StartSelected(Def);
        // The asset has a video balance, which no snap may lose.
        Tamsel::Preset Balanced = Stored(1);
        Tamsel::PinnedAsset& Asset = Balanced.Canvases[0].Assets[0];
        Asset.Hue = 0.25f;
        Asset.Saturation = -0.5f;
        Asset.Brightness = 0.75f;
        Asset.Contrast = -1.0f;
        ASSERT_EQ(Unit->UpdatePreset(Balanced), 0);
        Pump();
        ASSERT_EQ(Sim()->Panes.size(), 4);
        const Tamsel::PinnedAsset Before = StoredAsset(1);
        if (C.Inject)
            C.Inject();

        const std::string Errors = Click(0, "LeftArrow");
        if (*C.Error) {
            EXPECT_NE(Errors.find(C.Error), std::string::npos) << Errors;
        } else {
            EXPECT_EQ(Errors, "");
        }
        TamselSim::SetOnline(UnitGUID, true);
        Unit->Reconnect("");

        const Tamsel::PinnedAsset After = StoredAsset(1);
        EXPECT_EQ(After.FullPath, Clip90);
        EXPECT_EQ(After.PinnedCoords.X, C.Moves ? 0 : Before.PinnedCoords.X);
        // Once the unit has been heard from, the pane shows what it stores.
        View->CheckConnection();
        Pump();
        ASSERT_EQ(Sim()->Panes.size(), 4);
        EXPECT_EQ(Sim()->CurrentPreset->Canvases[0].Assets[0].PinnedCoords.X, After.PinnedCoords.X);
        EXPECT_EQ(PaneChild<QPushButton>(0, "LeftArrow")->isEnabled(), !C.Moves);
        EXPECT_EQ(After.PinnedCoords.Y, Before.PinnedCoords.Y);
        EXPECT_EQ(After.PinnedCoords.Width, Before.PinnedCoords.Width);
        EXPECT_FLOAT_EQ(After.Hue, 0.25f);
        EXPECT_FLOAT_EQ(After.Saturation, -0.5f);
        EXPECT_FLOAT_EQ(After.Brightness, 0.75f);
        EXPECT_FLOAT_EQ(After.Contrast, -1.0f);
    }
}

TEST_F(LayoutSimulator, APlayingPresetsSizingModeIsLocked) {
    StartSelected();
    EXPECT_TRUE(PaneChild<QComboBox>(0, "SizingBox")->isEnabled());
    ASSERT_EQ(Unit->Take(1), 0);
    Advance(100);
    EXPECT_FALSE(PaneChild<QComboBox>(0, "SizingBox")->isEnabled());
    EXPECT_EQ(PaneChild<QComboBox>(0, "SizingBox")->toolTip(),
              "Scale mode cannot be changed while the preset is running.");
}

TEST_F(LayoutSimulator, ClosingTheTabWhileItShowsAPreset) {
    StartSelected();
    // A rebuild leaves the replaced panes to be freed later.
    TamselSim::FireStateEvent(UnitGUID, Tamsel::TAMSEL_STATE_PRESETSTATES);
    Pump();
    const QPointer<Simulator::SimulatorWidget> Shown = Sim();
    const QPointer<Simulator::SimulatorPaneWidget> ShownPane = Pane(0);
    auto* Tabs = Window->findChild<QTabWidget*>("TamselTabs");
    ASSERT_NE(Tabs, nullptr);
    Window->OnTabCloseClick(Tabs->indexOf(View));
    View = nullptr;
    EXPECT_FALSE(Shown);
    EXPECT_FALSE(ShownPane);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A sizing list opened on a pane is for the preset the pane showed then: when
// the view shows another preset with the same canvases, the pane is given
// its canvas and the list closes; a choice in it would size that preset.
TEST_F(LayoutSimulator, AKeptPaneClosesTheSizingListOpenedForTheLastPreset) {
    CanvasDef Canvas{{Clip90}};
    Canvas.Places = {Centred};
    SimNetwork::UnitDef Def;
    Def.Presets = {PresetDef(1, "Wide").WithCanvases({Canvas}), PresetDef(2, "Twin").WithCanvases({Canvas})};
    StartSelected(Def);
    const Tamsel::PinnedAsset Before = StoredAsset(2);
    Simulator::SimulatorPaneWidget* Kept = Pane(0);
    auto* List = PaneChild<QComboBox>(0, "SizingBox");
    ASSERT_NE(List, nullptr);
    List->showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(List->view()->window()));

    Unit->SelectPreset(2);
    Pump();
    ASSERT_EQ(Sim()->CurrentPreset->PK, 2);
    ASSERT_EQ(Pane(0), Kept); // same canvases: the pane is kept
    EXPECT_FALSE(List->view()->isVisible());
    if (List->view()->isVisible()) {
        QTest::keyClick(List->view(), Qt::Key_Down);
        CaptureStderr([&] { QTest::keyClick(List->view(), Qt::Key_Return); });
    }
    EXPECT_EQ(TamselSim::CallCount("UpdatePreset"), 0);
    const Tamsel::PinnedAsset After = StoredAsset(2);
    EXPECT_EQ(After.PinnedCoords.X, Before.PinnedCoords.X);
    EXPECT_EQ(After.PinnedCoords.Width, Before.PinnedCoords.Width);
}
