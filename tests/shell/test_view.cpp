#include "shelltest.h"

#include "playheadwidget.h"
#include "simulator.h"
#include "tamselview/playbackframe.h"
#include "tamselview/presettreedelegate.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <future>

namespace {

// Calls of the fetches the update pass may make.
struct FetchCounts {
    // The member initializers read the simulator's counters, so every default-constructed
    // FetchCounts is a snapshot of the fetches made so far.
    int Presets = TamselSim::CallCount("GetPresets");
    int States = TamselSim::CallCount("GetPresetStates");
    int Assets = TamselSim::CallCount("GetAssets");
    int TimeCodes = TamselSim::CallCount("GetTimeCode");

    // Returns the per-command difference between this snapshot and an earlier one, for example 7
    // presets calls now against 5 before gives 2.
    FetchCounts Since(const FetchCounts& Before) const {
        FetchCounts D = *this;
        D.Presets -= Before.Presets;
        D.States -= Before.States;
        D.Assets -= Before.Assets;
        D.TimeCodes -= Before.TimeCodes;
        return D;
    }
    // True only when none of the four counted commands ran between the two snapshots.
    bool None() const { return Presets == 0 && States == 0 && Assets == 0 && TimeCodes == 0; }
};

class ViewTest : public ShellTest {
protected:
    void SetUp() override {
        // The base setup must run first, since UnitAt, OpenUnitView and the Registry used by
        // Session come from it.
        ShellTest::SetUp();
        Unit = UnitAt("127.0.0.1");
        View = OpenUnitView(Unit.IP);
        ASSERT_TRUE(View);
        DeliverEvents(View); // whatever connecting reported
        // Zeroing the counters after connecting's own reports are delivered keeps those fetches
        // out of every count a test takes.
        TamselSim::ResetCallCounts();
    }

    // Looks the unit's session up by GUID and dereferences it without a check, so it needs the
    // unit to be registered.
    Tamsel::Session* Session() const { return Registry->GetSessionByGUID(Unit.GUID)->Session; }

    void Fire(std::initializer_list<Tamsel::StateEventType> Types, int Times = 1) {
        // Every type is fired once per round, so Times=3 with two types queues six reports in that
        // order before the single flush.
        for (int I = 0; I < Times; ++I)
            for (auto Type : Types)
                TamselSim::FireStateEvent(Unit.GUID, Type);
        TamselSim::FlushEvents();
    }

    // Fetches made by one pass over the given events.
    FetchCounts PassCost(std::initializer_list<Tamsel::StateEventType> Types, int Times = 1) {
        // The reports are fired and flushed before the Before snapshot is taken, so the returned
        // cost holds only what the pass itself fetched.
        Fire(Types, Times);
        const FetchCounts Before;
        View->ProcessViewUpdateFlags();
        return FetchCounts().Since(Before);
    }

    // A preset of the unit that can play: it has assets.
    Tamsel::Preset PlayablePreset(int Skip = 0) {
        // Failed expectations here do not stop the test; the loop then sees whatever the call left
        // in Presets.
        std::vector<Tamsel::Preset> Presets;
        EXPECT_EQ(Session()->GetPresets(Presets), Tamsel::TAMSEL_STATUS_OK);
        for (const auto& Preset : Presets) {
            // A preset counts as playable when any of its canvases lists at least one asset.
            const bool HasAsset = std::any_of(Preset.Canvases.begin(), Preset.Canvases.end(),
                                              [](const Tamsel::CanvasInfo& C) { return !C.Assets.empty(); });
            // Skip is only decremented for playable presets, so Skip=1 passes over the first one
            // (1 == 0 is false and Skip drops to 0) and returns the second.
            if (HasAsset && Skip-- == 0)
                return Preset;
        }
        // An empty preset is returned after the failure, so callers go on with PK and canvases
        // default-constructed.
        ADD_FAILURE() << "the demo unit needs two presets with assets";
        return {};
    }

    std::unordered_map<int, Tamsel::TimeCode> TimeCodesOf(std::initializer_list<int32_t> PKs) {
        // Codes[PK] default-constructs the entry that GetTimeCode fills; a PK listed twice is
        // fetched twice and keeps the later code.
        std::unordered_map<int, Tamsel::TimeCode> Codes;
        for (int32_t PK : PKs)
            EXPECT_EQ(Session()->GetTimeCode(PK, Codes[PK]), Tamsel::TAMSEL_STATUS_OK) << PK;
        return Codes;
    }

    Tamsel::LANTamsel Unit;
    TamselView* View = nullptr;
};

} // namespace

TEST_F(ViewTest, FormIsBuiltWithItsNamesAndReplacements) {
    const std::pair<const char*, const char*> Widgets[] = {
        {"GCTabs", "QTabWidget"},
        {"AssetsLabel", "QLabel"},
        {"AssetImportButton", "QPushButton"},
        {"AssetDeleteButton", "QPushButton"},
        {"ToggleAssetsViewButton", "QPushButton"},
        {"AssetsView", "QTreeWidget"},
        {"GotosPresetLabel", "QLabel"},
        {"GotosNewButton", "QPushButton"},
        {"GotosDeleteButton", "QPushButton"},
        {"GotosView", "QTreeWidget"},
        {"CDPresetLabel", "QLabel"},
        {"CDNewButton", "QPushButton"},
        {"CDDeleteButton", "QPushButton"},
        {"CountdownsView", "QTreeWidget"},
        {"SimulatorLayoutWidget", "QFrame"},
        {"AddPresetTabButton", "QPushButton"},
        {"AddPresetButton", "QPushButton"},
        {"DeletePresetsButton", "QPushButton"},
        {"DupPresetsButton", "QPushButton"},
        {"EditPresetButton", "QPushButton"},
        {"SimulatorCheckBox", "QCheckBox"},
        {"PresetsView", "QTreeWidget"},
        {"PropertiesTabs", "QTabWidget"},
        {"VideoPresetLabel", "QLabel"},
        {"ActivePlayerSel", "QComboBox"},
        {"BrightnessSel", "QSlider"},
        {"ContrastSel", "QSlider"},
        {"HueSel", "QSlider"},
        {"SaturationSel", "QSlider"},
        {"ResetVideoButton", "QPushButton"},
        {"TRTLabel", "QLabel"},
        {"TakeButton", "QPushButton"},
        {"PauseButton", "QPushButton"},
        {"EndButton", "QPushButton"},
        {"InPointButton", "QPushButton"},
        {"OutPointButton", "QPushButton"},
        {"BindAudioChannels", "QCheckBox"},
        {"Goto30Button", "QPushButton"},
        {"Goto10Button", "QPushButton"},
        {"ResetTrimButton", "QPushButton"},
        {"LChannel", "QSlider"},
        {"RChannel", "QSlider"},
        {"LChannelVol", "QProgressBar"},
        {"RChannelVol", "QProgressBar"},
        {"StatusLabel", "QLabel"},
        {"PanelSplit", "QSplitter"},
    };
    // ASSERT stops at the first missing name, and inherits() checks the class by name, so a
    // subclass of the listed Qt class also passes.
    for (const auto& [Name, Class] : Widgets) {
        QWidget* Found = View->findChild<QWidget*>(Name);
        ASSERT_TRUE(Found) << Name;
        EXPECT_TRUE(Found->inherits(Class)) << Name;
    }
    // Placeholders are replaced by the view's own widgets.
    EXPECT_FALSE(View->findChild<QWidget*>("ScrubBar_"));
    EXPECT_FALSE(View->findChild<QWidget*>("PresetsTabBarPlaceholder"));
    // indexOf returns -1 when the play-head is not in the transport grid, so 0 or more means it
    // was inserted there.
    EXPECT_GE(View->TransportGrid->indexOf(View->PlayHead), 0);
    // The tab bar must be parented to the second presets grid, the place of the removed tab bar
    // placeholder.
    ASSERT_EQ(View->PresetsTabBar->parentWidget(), View->PresetsGrid2);

    EXPECT_EQ(View->findChild<QPushButton*>("TakeButton")->text(), "Take");
    EXPECT_EQ(View->findChild<QPushButton*>("InPointButton")->text(), "Set in");
    EXPECT_EQ(View->findChild<QCheckBox*>("BindAudioChannels")->text(), "Bind\nchannels");
    EXPECT_EQ(View->findChild<QPushButton*>("ToggleAssetsViewButton")->toolTip(), "Toggle expanded details for assets");
    // The playback frame placeholder label must be gone exactly when PBFrame exists, and still
    // present exactly when it does not.
    EXPECT_EQ(View->findChild<QLabel*>("PBFramePlaceholder") == nullptr, View->PBFrame != nullptr);
    EXPECT_EQ(View->GCTabs->tabText(0), "Assets");
    EXPECT_EQ(View->GCTabs->tabText(1), "Gotos");
    EXPECT_EQ(View->GCTabs->tabText(2), "Countdowns");
    EXPECT_EQ(View->PropertiesTabs->tabText(0), "Video");
    // Checks the splitter's handle width, a value set on the form or by the view.
    EXPECT_EQ(View->PanelSplit->handleWidth(), 4);
    for (const char* Name : {"ToggleAssetsViewButton", "AddPresetTabButton", "AddPresetButton", "DeletePresetsButton",
                             "DupPresetsButton", "EditPresetButton", "TakeButton", "PauseButton", "EndButton",
                             "InPointButton", "OutPointButton", "Goto30Button", "Goto10Button", "ResetTrimButton"})
        EXPECT_FALSE(View->findChild<QPushButton*>(Name)->icon().pixmap(16).isNull()) << Name;
    // The menu actions are looked up among the view's children by object name.
    for (const char* Action : {"actionAbout_Tamsel_Control", "actionOpen_state_file", "actionExit"})
        EXPECT_TRUE(View->findChild<QAction*>(Action)) << Action;
}

TEST_F(ViewTest, FormTextsAndToolTips) {
    struct Text {
        const char* Name;
        const char* Text;
        const char* ToolTip;
    };
    // An empty text or tooltip in this table means the widget must have none.
    const Text Texts[] = {
        {"AssetImportButton", "Import", "Import one or more assets from an external source"},
        {"AssetDeleteButton", "Delete", "Delete the selected assets"},
        {"SetAssetFolderButton", "Set Asset Folder", ""},
        {"AddPresetTabButton", "", "Add new presets tab"},
        {"AddPresetButton", "", "Create a new preset"},
        {"DeletePresetsButton", "", "Delete selected presets"},
        {"DupPresetsButton", "", "Clone selected presets"},
        {"EditPresetButton", "", "Edit this preset"},
        {"GotosNewButton", "New", ""},
        {"GotosDeleteButton", "Delete", ""},
        {"CDNewButton", "New", ""},
        {"CDDeleteButton", "Delete", ""},
        {"ResetVideoButton", "Reset",
         "<html><head/><body><p>Reset video balance sliders to default values</p></body></html>"},
        {"PauseButton", "Pause", ""},
        {"EndButton", "End", ""},
        {"OutPointButton", "Set out", ""},
        {"Goto30Button", "Goto 30", ""},
        {"Goto10Button", "Goto 10", ""},
        {"ResetTrimButton", "Reset trim", ""},
        {"SimulatorCheckBox", "Show layout", ""},
        {"label_3", "Brightness", ""},
        {"label_4", "Contrast", ""},
        {"label_5", "Hue", ""},
        {"label_6", "Saturation", ""},
    };
    for (const auto& T : Texts) {
        QWidget* Found = View->findChild<QWidget*>(T.Name);
        ASSERT_TRUE(Found) << T.Name;
        // The text is read through the Qt property, so buttons, check boxes and labels are all
        // compared the same way.
        EXPECT_EQ(Found->property("text").toString(), T.Text) << T.Name;
        EXPECT_EQ(Found->toolTip(), T.ToolTip) << T.Name;
    }
    // Both level meters must carry this exact style sheet, matched character for character,
    // newlines and tabs included.
    const QString LevelStyle =
        "QProgressBar\n{\nbackground-color: qlineargradient(spread:pad, x1:0.494898, y1:1, x2:0.495, y2:0, "
        "stop:0.316327 rgba(28, 117, 76, 255), stop:0.770408 rgba(157, 132, 69, 255), stop:1 rgba(128, 28, 32, "
        "255))\n}\nQProgressBar::chunk\n{\n\tbackground-color: rgba(255, 255, 255, 70);\n\theight: "
        "8px;\n\tmargin: 0.5px;\n}";
    EXPECT_EQ(View->LChannelVol->styleSheet(), LevelStyle);
    EXPECT_EQ(View->RChannelVol->styleSheet(), LevelStyle);
}

TEST_F(ViewTest, ConstructorSettings) {
    // isVisibleTo(View) reports what the constructor set even while the view itself has not been
    // shown.
    EXPECT_FALSE(View->BindAudioChannels->isVisibleTo(View));
    EXPECT_FALSE(View->SetAssetFolderButton->isVisibleTo(View));
    EXPECT_TRUE(View->SimulatorCheckBox->isChecked());
    EXPECT_EQ(View->LChannelVol->maximum(), 255);
    EXPECT_EQ(View->RChannelVol->maximum(), 255);
    // The meters top out at 255 while the L channel slider reaches 65535, so the two are scaled
    // differently.
    EXPECT_EQ(View->LChannel->maximum(), 65535);
    EXPECT_EQ(View->PresetsView->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(View->PresetsView->styleSheet(), "border: 0px; border-radius: 0px;");
    // The presets tree must paint through the delegate the view owns, compared by pointer.
    EXPECT_EQ(View->PresetsView->itemDelegate(), View->PresetDelegate.get());

    const QStringList PresetHeaders{"Status", "ID", "Name", "Notes", "TRT", "Loop", "Link"};
    ASSERT_EQ(View->PresetsView->columnCount(), 7);
    for (int Column = 0; Column < 7; ++Column) {
        EXPECT_EQ(View->PresetsView->headerItem()->text(Column), PresetHeaders[Column]);
        // Only column 3, Notes, stretches; every other preset column sizes to its contents.
        EXPECT_EQ(View->PresetsView->header()->sectionResizeMode(Column),
                  Column == 3 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    }
    const QStringList AssetHeaders{"Name",       "Status", "Folder",         "Length",         "File size",
                                   "Dimensions", "Codec",  "Audio\nBitrate", "Audio\nChannels"};
    ASSERT_EQ(View->AssetsView->columnCount(), 9);
    for (int Column = 0; Column < 9; ++Column)
        EXPECT_EQ(View->AssetsView->headerItem()->text(Column), AssetHeaders[Column]);
    EXPECT_EQ(View->AssetsView->header()->sectionResizeMode(0), QHeaderView::Interactive);
    // The asset name column is interactive and starts 256 pixels wide.
    EXPECT_EQ(View->AssetsView->header()->sectionSize(0), 256);
    EXPECT_EQ(View->AssetsView->header()->sectionResizeMode(1), QHeaderView::ResizeToContents);
    ASSERT_EQ(View->GotosView->columnCount(), 4);
    ASSERT_EQ(View->CountdownsView->columnCount(), 4);
    EXPECT_EQ(View->GotosView->headerItem()->text(3), "Position");
    EXPECT_EQ(View->CountdownsView->headerItem()->text(3), "Remaining");

    std::vector<int> Intervals;
    // Only timers parented directly to the view are counted; timers owned by child widgets are
    // not.
    for (QTimer* Timer : View->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(Timer->isActive());
        Intervals.push_back(Timer->interval());
    }
    // Sorting makes the comparison independent of the order the timers were created in; all four
    // must already be running.
    std::sort(Intervals.begin(), Intervals.end());
    EXPECT_EQ(Intervals, (std::vector<int>{100, 250, 2500, 5000}));
}

TEST_F(ViewTest, LayoutCheckBoxShowsAndHidesTheSimulator) {
    // A view that was never shown reports every child as invisible, so it is shown before the
    // check box is tested.
    View->show();
    EXPECT_TRUE(View->SimulatorLayoutWidget->isVisible());
    // Each click toggles the check box, which starts checked, so the layout widget hides and then
    // shows again.
    View->SimulatorCheckBox->click();
    EXPECT_FALSE(View->SimulatorLayoutWidget->isVisible());
    View->SimulatorCheckBox->click();
    EXPECT_TRUE(View->SimulatorLayoutWidget->isVisible());
}

TEST_F(ViewTest, RegisteredCallbacksSetFlagsFromTheLibraryThread) {
    // The callbacks run on the library's thread and only set bits: presets gives 1 and time code
    // 16.
    Fire({Tamsel::TAMSEL_STATE_PRESETS, Tamsel::TAMSEL_STATE_TIMECODE});
    EXPECT_EQ(View->PopViewUpdateFlags(), 1 | 16);
    // Popping returns the flags and clears them, so a second pop with no new report returns 0.
    EXPECT_EQ(View->PopViewUpdateFlags(), 0);
    Fire({Tamsel::TAMSEL_STATE_PRESETSTATES, Tamsel::TAMSEL_STATE_ASSETS, Tamsel::TAMSEL_STATE_HWSTATE});
    EXPECT_EQ(View->PopViewUpdateFlags(), 2 | 4 | 8);
}

TEST_F(ViewTest, FlagOperations) {
    // Each type maps to one bit; INVALID, MAX and values out of range such as 40 set no bit.
    const std::pair<Tamsel::StateEventType, int> Cases[] = {
        {Tamsel::TAMSEL_STATE_INVALID, 0}, {Tamsel::TAMSEL_STATE_PRESETS, 1}, {Tamsel::TAMSEL_STATE_PRESETSTATES, 2},
        {Tamsel::TAMSEL_STATE_ASSETS, 4},  {Tamsel::TAMSEL_STATE_HWSTATE, 8}, {Tamsel::TAMSEL_STATE_TIMECODE, 16},
        {Tamsel::TAMSEL_STATE_MAX, 0},     {Tamsel::StateEventType(40), 0},
    };
    for (const auto& [Type, Flag] : Cases) {
        // The static callback is called directly with the view as its context, the way the library
        // would call it.
        TamselView::OnStateEvent(Type, View);
        EXPECT_EQ(View->PopViewUpdateFlags(), Flag) << Type;
    }
    View->SetViewUpdateFlag(Tamsel::TAMSEL_STATE_PRESETS);
    View->SetViewUpdateFlag(Tamsel::TAMSEL_STATE_ASSETS);
    View->SetViewUpdateFlag(Tamsel::TAMSEL_STATE_TIMECODE);
    // Clearing assets takes bit 4 out of 1|4|16 and leaves 17.
    View->ClearViewUpdateFlag(Tamsel::TAMSEL_STATE_ASSETS);
    EXPECT_EQ(View->ViewUpdateFlags, 1 | 16);
    // Clearing with the invalid type leaves no flag set: the pop after it returns 0 even though
    // presets and time code were set.
    View->ClearViewUpdateFlag(Tamsel::TAMSEL_STATE_INVALID);
    EXPECT_EQ(View->PopViewUpdateFlags(), 0);
}

TEST_F(ViewTest, HardwareStateAndInvalidEventsCostNoFetch) {
    // An invalid report sets no flag, so the pass after it asks the unit nothing.
    TamselView::OnStateEvent(Tamsel::TAMSEL_STATE_INVALID, View);
    EXPECT_TRUE(PassCost({}).None());
    // Three hardware-state reports set bit 8, yet the pass fetches nothing and still leaves no
    // flag behind.
    const FetchCounts Cost = PassCost({Tamsel::TAMSEL_STATE_HWSTATE}, 3);
    EXPECT_TRUE(Cost.None());
    EXPECT_EQ(View->ViewUpdateFlags, 0);
}

TEST_F(ViewTest, EventsOfOneTypeAreCoalescedIntoOneRefetch) {
    for (auto Type : {Tamsel::TAMSEL_STATE_PRESETS, Tamsel::TAMSEL_STATE_PRESETSTATES, Tamsel::TAMSEL_STATE_ASSETS,
                      Tamsel::TAMSEL_STATE_TIMECODE}) {
        // The first pass measures one report of the type; the second fires five of the same type
        // before a single pass.
        const FetchCounts One = PassCost({Type});
        const FetchCounts Many = PassCost({Type}, 5);
        // Every listed type must cost at least one presets, preset-states or assets fetch, or the
        // equality checks would prove nothing.
        EXPECT_GT(One.Presets + One.States + One.Assets, 0) << Type;
        // Five reports must cost exactly what one does, since they only set the same bit again.
        EXPECT_EQ(Many.Presets, One.Presets) << Type;
        EXPECT_EQ(Many.States, One.States) << Type;
        EXPECT_EQ(Many.Assets, One.Assets) << Type;
    }
    // The bare fetch of each type.
    EXPECT_EQ(PassCost({Tamsel::TAMSEL_STATE_ASSETS}).Assets, 1);
    EXPECT_GE(PassCost({Tamsel::TAMSEL_STATE_PRESETS}).Presets, 1);
}

TEST_F(ViewTest, PresetsThenPresetStatesRebuildTwiceInThatOrder) {
    const int PresetsOnly = PassCost({Tamsel::TAMSEL_STATE_PRESETS}).Presets;
    // A preset-states report also fetches the presets, so its cost is read from the Presets
    // counter too.
    const int StatesOnly = PassCost({Tamsel::TAMSEL_STATE_PRESETSTATES}).Presets;
    // With both reports pending, the presets rebuild and the preset-states rebuild each run once,
    // so the fetches add up.
    EXPECT_EQ(PassCost({Tamsel::TAMSEL_STATE_PRESETSTATES, Tamsel::TAMSEL_STATE_PRESETS}).Presets,
              PresetsOnly + StatesOnly);

    // The presets' own fetch comes first: when it fails, the pass ends before
    // the preset states are looked at.
    TamselSim::FailNextCalls("GetPresets", 1, Tamsel::TAMSEL_STATUS_FAILED);
    // One failing presets call ends the pass, so the preset states never make their own presets
    // fetch.
    EXPECT_EQ(PassCost({Tamsel::TAMSEL_STATE_PRESETSTATES, Tamsel::TAMSEL_STATE_PRESETS}).Presets, 1);
}

TEST_F(ViewTest, FailedFetchEndsThePassAndTheUnitsNextReportFetchesAgain) {
    struct Case {
        const char* FailingCommand;
        std::initializer_list<Tamsel::StateEventType> Types;
        int Presets, States, Assets;
        // What is left for the next pass: the failed report and those after it.
        std::initializer_list<Tamsel::StateEventType> Left;
    };
    // Each case fails one command once and lists the fetches the pass made before stopping and the
    // reports left pending.
    const Case Cases[] = {
        {"GetPresets",
         {Tamsel::TAMSEL_STATE_PRESETS, Tamsel::TAMSEL_STATE_ASSETS, Tamsel::TAMSEL_STATE_TIMECODE},
         1,
         0,
         0,
         {Tamsel::TAMSEL_STATE_PRESETS, Tamsel::TAMSEL_STATE_ASSETS, Tamsel::TAMSEL_STATE_TIMECODE}},
        {"GetPresets", // the preset states' own fetch of the presets
         {Tamsel::TAMSEL_STATE_PRESETSTATES, Tamsel::TAMSEL_STATE_ASSETS},
         1,
         0,
         0,
         {Tamsel::TAMSEL_STATE_PRESETSTATES, Tamsel::TAMSEL_STATE_ASSETS}},
        {"GetAssets",
         {Tamsel::TAMSEL_STATE_ASSETS, Tamsel::TAMSEL_STATE_TIMECODE},
         0,
         0,
         1,
         {Tamsel::TAMSEL_STATE_ASSETS, Tamsel::TAMSEL_STATE_TIMECODE}},
        {"GetPresetStates", {Tamsel::TAMSEL_STATE_TIMECODE}, 0, 1, 0, {Tamsel::TAMSEL_STATE_TIMECODE}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.FailingCommand);
        // A network error is injected for the next call of the command only, so the retries later
        // in the case succeed.
        TamselSim::FailNextCalls(C.FailingCommand, 1, Tamsel::TAMSEL_STATUS_NETWORKERROR);
        const FetchCounts Cost = PassCost(C.Types);
        EXPECT_EQ(Cost.Presets, C.Presets);
        EXPECT_EQ(Cost.States, C.States);
        EXPECT_EQ(Cost.Assets, C.Assets);
        int Left = 0;
        for (auto Type : C.Left)
            Left |= 1 << (Type - 1);
        EXPECT_EQ(View->PendingViewUpdateFlags, Left);
        // The next pass, with no new report, asks the unit nothing: the
        // retry waits for its back-off.
        EXPECT_TRUE(PassCost({}).None());
        // A new report fetches what failed and what was left, once.
        const FetchCounts Again = PassCost({Tamsel::TAMSEL_STATE_HWSTATE});
        for (auto Type : C.Left) {
            // Indexed by the type's value: presets and preset-states reports are refetched through
            // a presets fetch, assets through an assets fetch, and the last type through a
            // preset-states fetch.
            const int Fetched[] = {0, Again.Presets, Again.Presets, Again.Assets, 0, Again.States};
            EXPECT_GE(Fetched[Type], 1) << Type;
        }
        EXPECT_EQ(View->PendingViewUpdateFlags, 0);
        // After the successful retry nothing is pending, so a further pass fetches nothing.
        EXPECT_TRUE(PassCost({}).None());
    }
}

TEST_F(ViewTest, TimeCodesAreFetchedForPlayingPresetsOnly) {
    // Before any take nothing plays, so a time-code report fetches no time code at all.
    EXPECT_EQ(PassCost({Tamsel::TAMSEL_STATE_TIMECODE}).TimeCodes, 0);
    const Tamsel::Preset Preset = PlayablePreset();
    ASSERT_EQ(Session()->Take(Preset.PK), Tamsel::TAMSEL_STATUS_OK);
    // Lets the simulated unit run for 200 before its preset states are read, so the taken preset
    // shows as playing.
    TamselSim::Advance(200);
    std::vector<Tamsel::PresetState> States;
    ASSERT_EQ(Session()->GetPresetStates(States), Tamsel::TAMSEL_STATUS_OK);
    const auto Playing = std::count_if(States.begin(), States.end(), [](const auto& S) { return S.IsPlaying; });
    ASSERT_GE(Playing, 1);
    // At least one preset must be stopped, so a count equal to the playing presets proves the
    // stopped ones were skipped.
    EXPECT_LT(Playing, long(States.size()));
    // The take's own reports are delivered first, so the measured pass holds only the time-code
    // report.
    DeliverEvents(View); // what the take itself reported
    // One time-code fetch is made per playing preset.
    EXPECT_EQ(PassCost({Tamsel::TAMSEL_STATE_TIMECODE}).TimeCodes, Playing);
}

TEST_F(ViewTest, SelectedPlayingPresetMovesThePlayHeadAndLevels) {
    const Tamsel::Preset Preset = PlayablePreset();
    ASSERT_EQ(Session()->SelectPreset(Preset.PK), Tamsel::TAMSEL_STATUS_OK);
    ASSERT_EQ(Session()->Take(Preset.PK), Tamsel::TAMSEL_STATUS_OK);
    TamselSim::Advance(1000);
    // Delivering the pending reports makes the selected preset the one the play-head and meters
    // show.
    DeliverEvents(View); // the view shows the selected preset
    const auto Codes = TimeCodesOf({Preset.PK});
    const Tamsel::TimeCode& Code = Codes.at(Preset.PK);
    ASSERT_GE(Code.VUData.size(), 2u);
    std::vector<Tamsel::PresetState> States;
    ASSERT_EQ(Session()->GetPresetStates(States), Tamsel::TAMSEL_STATUS_OK);
    int32_t TRT = 0;
    for (const auto& S : States)
        if (S.PK == Preset.PK)
            TRT = S.TRT;
    ASSERT_GT(TRT, 0);

    View->AcceptTimeCodes(Codes);
    EXPECT_EQ(View->PlayHead->TRT, TRT);
    // The head sits at the total running time less the time code's time; a TRT of 5000 with a time
    // of 4000 puts it at 1000.
    EXPECT_EQ(View->PlayHead->HeadPos, TRT - Code.Time);
    EXPECT_TRUE(View->PlayHead->IsPlaying);
    // The first two level values feed the L and R meters.
    EXPECT_EQ(View->LChannelVol->value(), Code.VUData[0]);
    EXPECT_EQ(View->RChannelVol->value(), Code.VUData[1]);
    // Trim start of a preset without in trim is the clip start.
    EXPECT_EQ(View->PlayHead->TrimStart, 0);

    // While the operator holds the head, time codes leave its position alone.
    View->PlayHead->GrabbedHead = true;
    // Any position other than what a time code would give shows that the grabbed head was left
    // alone.
    View->PlayHead->HeadPos = 5;
    TamselSim::Advance(1000);
    View->AcceptTimeCodes(TimeCodesOf({Preset.PK}));
    EXPECT_EQ(View->PlayHead->HeadPos, 5);
    EXPECT_EQ(View->PlayHead->TRT, TRT);
    // Releasing the head so that later time codes move it again.
    View->PlayHead->GrabbedHead = false;

    // Missing level values show as 0; a time code of an unknown preset is skipped.
    auto Short = TimeCodesOf({Preset.PK});
    // With one level value only, R has no value and shows 0 while L shows 77.
    Short.at(Preset.PK).VUData = {77};
    Tamsel::TimeCode Stray{};
    // This PK belongs to no preset of the unit, so the entry must change nothing, including the
    // meters.
    Stray.PK = 999999;
    Stray.VUData = {1, 2};
    Short[Stray.PK] = Stray;
    View->AcceptTimeCodes(Short);
    EXPECT_EQ(View->LChannelVol->value(), 77);
    EXPECT_EQ(View->RChannelVol->value(), 0);

    // Levels beyond the meters' range show as full or empty, never as a stale level.
    auto Loud = TimeCodesOf({Preset.PK});
    Loud.at(Preset.PK).VUData = {300, -5};
    // R is set to 100 first so that a meter left unchanged by the negative value would fail the
    // check.
    View->RChannelVol->setValue(100);
    View->AcceptTimeCodes(Loud);
    // 300 is shown as the meter's maximum of 255 and -5 as 0.
    EXPECT_EQ(View->LChannelVol->value(), 255);
    EXPECT_EQ(View->RChannelVol->value(), 0);
}

TEST_F(ViewTest, PlayingPresetWhoseTimeCodeFailsIsLeftOutOfThePass) {
    const Tamsel::Preset Preset = PlayablePreset();
    ASSERT_EQ(Session()->SelectPreset(Preset.PK), Tamsel::TAMSEL_STATUS_OK);
    ASSERT_EQ(Session()->Take(Preset.PK), Tamsel::TAMSEL_STATUS_OK);
    TamselSim::Advance(500);
    DeliverEvents(View);
    // The play-head and meter are reset so that any time code reaching them would show.
    View->PlayHead->IsPlaying = false;
    View->LChannelVol->setValue(0);

    TamselSim::FailNextCalls("GetTimeCode", 1, Tamsel::TAMSEL_STATUS_FAILED);
    // The only playing preset's time code is tried once and fails, so the pass leaves the
    // play-head and meter as they were.
    EXPECT_EQ(PassCost({Tamsel::TAMSEL_STATE_TIMECODE}).TimeCodes, 1);
    EXPECT_FALSE(View->PlayHead->IsPlaying);
    EXPECT_EQ(View->LChannelVol->value(), 0);

    // The next report, read without failure, reaches the play-head.
    PassCost({Tamsel::TAMSEL_STATE_TIMECODE});
    // A later report fetches without the injected failure and the play-head takes it.
    EXPECT_TRUE(View->PlayHead->IsPlaying);
}

TEST_F(ViewTest, UnselectedPlayingPresetLeavesThePlayHeadAlone) {
    const Tamsel::Preset Selected = PlayablePreset(0);
    const Tamsel::Preset Other = PlayablePreset(1);
    ASSERT_EQ(Session()->SelectPreset(Selected.PK), Tamsel::TAMSEL_STATUS_OK);
    // The playing preset is not the selected one, so its time codes must not move the shown
    // play-head or meters.
    ASSERT_EQ(Session()->Take(Other.PK), Tamsel::TAMSEL_STATUS_OK);
    TamselSim::Advance(1000);
    View->PlayHead->IsPlaying = false;
    const int HeadBefore = View->PlayHead->HeadPos;
    const int TRTBefore = View->PlayHead->TRT;
    View->LChannelVol->setValue(0);

    // AcceptTimeCodes is called directly with the other preset's code only, without any pass.
    View->AcceptTimeCodes(TimeCodesOf({Other.PK}));
    EXPECT_EQ(View->PlayHead->HeadPos, HeadBefore);
    EXPECT_EQ(View->PlayHead->TRT, TRTBefore);
    EXPECT_FALSE(View->PlayHead->IsPlaying);
    EXPECT_EQ(View->LChannelVol->value(), 0);
}

TEST_F(ViewTest, UnitChangesReachTheTableThroughTheUpdateTimer) {
    std::vector<Tamsel::Preset> Presets;
    ASSERT_EQ(Session()->GetPresets(Presets), Tamsel::TAMSEL_STATUS_OK);
    ASSERT_FALSE(Presets.empty());
    Tamsel::Preset Renamed = Presets.front();
    // The name is changed on the unit through the session, not through the view, so only a report
    // can bring it to the table.
    Renamed.Name = "Renamed on the unit";
    ASSERT_EQ(Session()->UpdatePreset(Renamed), Tamsel::TAMSEL_STATUS_OK);
    // No pass is run by hand: the library's event and the 100 ms timer do it.
    EXPECT_TRUE(WaitFor([&] {
        for (int Row = 0; Row < View->PresetsView->topLevelItemCount(); ++Row)
            if (View->PresetsView->topLevelItem(Row)->text(2) == "Renamed on the unit")
                return true;
        return false;
    }));
}

// A unit that cannot answer is asked again after half a second, then less
// and less often, not at every tick of the view's 100 ms timer; once it
// answers, the retry brings what it reported.
TEST_F(ViewTest, AFailingUnitIsAskedAgainLessAndLessOften) {
    struct Case {
        const char* What;
        std::function<void()> Fail;
        std::function<void()> Mend;
    };
    // Each case makes the unit fail in one way and then mends it: the presets command failing, or
    // the whole unit going offline.
    const Case Cases[] = {
        {"presets fail", [] { TamselSim::FailNextCalls("GetPresets", 1000, Tamsel::TAMSEL_STATUS_NETWORKERROR); },
         [] { TamselSim::FailNextCalls("GetPresets", 0, Tamsel::TAMSEL_STATUS_OK); }},
        {"unit offline", [this] { TamselSim::SetOnline(Unit.GUID, false); },
         [this] { TamselSim::SetOnline(Unit.GUID, true); }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        ASSERT_GT(View->PresetsView->topLevelItemCount(), 0);
        QTreeWidgetItem* Row = View->PresetsView->topLevelItem(0);
        // A distinct name per case keeps the second case from matching the first case's rename.
        const QString Name = QString("Renamed while the unit fails (%1)").arg(C.What);
        std::vector<Tamsel::Preset> Presets;
        ASSERT_EQ(Session()->GetPresets(Presets), Tamsel::TAMSEL_STATUS_OK);
        for (Tamsel::Preset& P : Presets)
            if (P.PK == Row->text(1).toInt()) {
                P.Name = Name.toStdString();
                ASSERT_EQ(Session()->UpdatePreset(P), Tamsel::TAMSEL_STATUS_OK);
            }
        // The rename's report is flushed before the failure starts, so the pass that handles it is
        // the one that fails.
        TamselSim::FlushEvents(); // one report
        C.Fail();
        const FetchCounts Before;
        // Three seconds of the view's own timers: retries after about 0.5,
        // 1 and 2 s more. A retry at every tick would be 30.
        WaitFor([] { return false; }, 3000);
        const FetchCounts Failing = FetchCounts().Since(Before);
        EXPECT_GE(Failing.Presets, 1);
        EXPECT_LE(Failing.Presets + Failing.States + Failing.Assets, 5);
        // Setting the failure count to 0 ends the injected presets failures; the other case brings
        // the unit back online.
        C.Mend();
        // The generous 15 s limit leaves room for the back-off to reach its next retry after the
        // unit mends.
        EXPECT_TRUE(WaitFor([&] { return Row->text(2) == Name; }, 15000));
    }
}

TEST_F(ViewTest, ConnectionCheckReconnects) {
    TamselSim::SetOnline(Unit.GUID, false);
    ASSERT_FALSE(Session()->Connected());
    // A check while the unit is still offline must neither connect nor fail in a way the next
    // check cannot recover from.
    View->CheckConnection(); // the unit is still away: nothing changes
    EXPECT_FALSE(Session()->Connected());

    TamselSim::SetOnline(Unit.GUID, true);
    // Coming back online does not reconnect the session by itself; the check must do it.
    ASSERT_FALSE(Session()->Connected());
    View->CheckConnection();
    EXPECT_TRUE(Session()->Connected());
    EXPECT_FALSE(Session()->HasConnectionError());
}

TEST_F(ViewTest, ReconnectAfterARebootRefetchesEverythingOnce) {
    const Tamsel::Preset Played = PlayablePreset();
    ASSERT_EQ(Session()->Take(Played.PK), Tamsel::TAMSEL_STATUS_OK);
    ASSERT_EQ(Session()->SelectPreset(Played.PK), Tamsel::TAMSEL_STATUS_OK);
    DeliverEvents(View);
    // Delivered twice so that the reports caused by handling the first batch are handled too.
    DeliverEvents(View);
    QTreeWidgetItem* Row = View->LookupPresetItem(Played.PK);
    // A playing preset shows an icon in its Status column; the reboot must clear it.
    ASSERT_TRUE(Row && !Row->icon(0).isNull());
    ASSERT_TRUE(View->PlayHead->IsPlaying);
    // A playing preset's sizing is locked in the layout simulator.
    const QList<Simulator::SimulatorPaneWidget*>& Panes = View->Sim->Panes;
    auto LockedPanes = [&] {
        return std::count_if(Panes.begin(), Panes.end(), [](const QWidget* Pane) {
            // A pane whose sizing box is disabled counts as locked.
            return !Pane->findChild<QComboBox*>("SizingBox")->isEnabled();
        });
    };
    ASSERT_FALSE(Panes.isEmpty());
    ASSERT_EQ(LockedPanes(), Panes.size());

    // The reboot is started from the main window's menu, as an operator would.
    Window->findChild<QAction*>("RebootMenuItem")->trigger();
    TamselSim::Advance(2500); // back up, nothing playing
    View->CheckConnection();
    ASSERT_TRUE(Session()->Connected());
    const FetchCounts Before;
    DeliverEvents(View);
    // Measures the whole pass run after the reconnect, including what the simulator does as it
    // rebuilds.
    const FetchCounts Pass = FetchCounts().Since(Before);
    EXPECT_GE(Pass.Presets, 1);
    // The simulator shows the stopped preset anew: it checks each pane's
    // picture size in the unit's asset list and looks the asset up again as it
    // rebuilds the pane; the pass itself fetches the list once, for the asset
    // table.
    EXPECT_EQ(LockedPanes(), 0);
    const int PanesWithAnAsset = std::count_if(Panes.begin(), Panes.end(), [](const auto* Pane) {
        return Pane->Config.Canvas && !Pane->Config.Canvas->Assets.empty();
    });
    ASSERT_GT(PanesWithAnAsset, 0);
    // With three panes holding an asset, between 4 and 7 asset fetches are accepted: one for the
    // table plus one or two per pane.
    EXPECT_GE(Pass.Assets, 1 + PanesWithAnAsset);
    EXPECT_LE(Pass.Assets, 1 + 2 * PanesWithAnAsset);

    Row = View->LookupPresetItem(Played.PK);
    ASSERT_TRUE(Row);
    EXPECT_TRUE(Row->icon(0).isNull());
    for (int Player = 0; Player < 4; ++Player)
        EXPECT_EQ(View->PBFrame->Table->item(Player, 1), nullptr) << Player;
    EXPECT_FALSE(View->PlayHead->IsPlaying);

    // Once: the next pass without events fetches nothing.
    const FetchCounts Later;
    DeliverEvents(View);
    EXPECT_TRUE(FetchCounts().Since(Later).None());
}

TEST_F(ViewTest, ConnectionTimerReconnectsWithinItsPeriod) {
    TamselSim::SetOnline(Unit.GUID, false);
    // Going offline and back leaves the session disconnected, as the assertion below checks.
    TamselSim::SetOnline(Unit.GUID, true);
    ASSERT_FALSE(Session()->Connected());
    // CheckConnection is not called here, so only the view's own timers can reconnect within the
    // four seconds.
    EXPECT_TRUE(WaitFor([&] { return Session()->Connected(); }, 4000));
}

TEST_F(ViewTest, SessionHandleOfTheView) {
    SessionHandle Handle = View->GetSessionHandle();
    // The handle holds the lock for as long as it lives, so it must be released before anything
    // else takes the session.
    EXPECT_TRUE(Handle.Lock.owns_lock());
    EXPECT_EQ(Handle.Session->GetHost(), Unit.IP);

    // A view whose unit is not registered does nothing and hands out an
    // empty handle without taking the lock.
    LoadingDialog Dialog;
    // Its GUID is not in the registry, so every call that needs a session finds none.
    TamselView Orphan("not-registered", "10.0.0.1", Tamsel::TAMSEL_SINK_INVALID, &Dialog);
    SessionHandle None = Orphan.GetSessionHandle();
    EXPECT_EQ(None.Session, nullptr);
    EXPECT_FALSE(None.Lock.owns_lock());
    // Even a presets report sets no flag on the orphan, and the pass and connection check that
    // follow find no session to use.
    TamselView::OnStateEvent(Tamsel::TAMSEL_STATE_PRESETS, &Orphan);
    Orphan.ProcessViewUpdateFlags();
    Orphan.CheckConnection();
    EXPECT_EQ(Orphan.ViewUpdateFlags, 0);
    // Nothing has rebuilt its tab bar: it holds the first tab only.
    ASSERT_EQ(Orphan.PresetsTabBar->count(), 1);
    EXPECT_EQ(Orphan.PresetsTabBar->tabText(0), "Main");
}
