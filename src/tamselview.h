#pragma once
// The tab of one connected unit: presets, transport, marks, side panels,
// status line and assets. State events of the client library arrive on its
// own threads and only set bits in ViewUpdateFlags; the GUI thread turns them
// into refetches and redraws every 100 ms.
//
// Re-entrancy: some calls process events, and in those events the operator
// (or a timer) may close this tab or open a second view of the unit, which
// deletes this view under its caller. They are the table rebuild
// (AcceptPresets, so AcceptPresetStates and every update pass), the
// construction with its loading dialog and now-playing table, the asset scan
// (LoadingDialog::UpdateProgress) and the context menus (QMenu::exec); above
// them, MainWindow::AddView. After such a call, touch no member and no widget
// of the view before checking a guard taken before it:
//     const QPointer<TamselView> Alive(this);
//     AcceptPresets(Presets);
//     if (!Alive)
//         return;
// A signal whose handler rebuilds the table is connected queued, so that the
// emitting widget is not deleted while its own handler still runs.

#include "core/retrybackoff.h"
#include "metadata_cache.h"
#include "sessionmanager.h"
#include "ui_tamselview.h"

#include "TamselRecords.h"
#include "TamselSession.h"

#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <optional>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class AssetBrowser;
class LoadingDialog;
class PlaybackFrame;
class PlayHeadWidget;
class PresetBuilder;
class PresetTreeDelegate;
class QSlider;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
namespace Simulator {
class SimulatorWidget;
}

class TamselView : public QWidget, public Ui::TamselViewUI {
    Q_OBJECT

public:
    // Columns of the view's tables; value v is shown in column v - 1.
    enum PresetColumn { PC_STATUS = 1, PC_ID, PC_NAME, PC_NOTES, PC_TRT, PC_LOOP, PC_LINK };
    enum AssetColumn {
        AC_NAME = 1,
        AC_STATUS,
        AC_FOLDER,
        AC_LENGTH,
        AC_FILESIZE,
        AC_DIMENSIONS,
        AC_CODEC,
        AC_AUDIOBITRATE,
        AC_AUDIOCHANNELS
    };
    enum GotosColumn { GC_ID = 1, GC_GO, GC_NAME, GC_POSITION };
    enum CountdownsColumn { CC_ID = 1, CC_NAME, CC_POSITION, CC_REMAINING };

    static const std::unordered_map<PresetColumn, QString> PresetFieldNames;
    static const std::unordered_map<AssetColumn, QString> AssetFieldNames;
    static const std::unordered_map<GotosColumn, QString> GotosFieldNames;
    static const std::unordered_map<CountdownsColumn, QString> CountdownsFieldNames;

    // Builds the view of a registered unit; Dialog must stay valid during the
    // call and is not kept.
    TamselView(const std::string& GUID, const std::string& Host, Tamsel::SinkType Sink, LoadingDialog* Dialog);
    // Clears the view's state-event callbacks before anything of it goes.
    ~TamselView() override;

    // The unit's session with the registry locked until the handle goes.
    SessionHandle GetSessionHandle() const;

    // State-event callback; Context is the view. Runs on library threads and
    // touches nothing but the update flags.
    static void OnStateEvent(Tamsel::StateEventType Type, void* Context);
    void SetViewUpdateFlag(Tamsel::StateEventType Type);
    // Clears the type's bit, or every bit for TAMSEL_STATE_INVALID.
    void ClearViewUpdateFlag(Tamsel::StateEventType Type);
    int PopViewUpdateFlags();

    // Refetches the presets and rebuilds the preset table; false when the
    // presets could not be fetched (nothing changed then).
    bool AcceptPresetStates();
    // States of Session (whose handle the caller holds) by PK; none when the
    // unit did not give them (an empty list would show every preset stopped).
    std::optional<std::unordered_map<int, Tamsel::PresetState>> GetPresetStates(Tamsel::Session* Session);
    // False when the presets or their states could not be fetched (nothing
    // changed then).
    bool AcceptTimeCodes(const std::unordered_map<int, Tamsel::TimeCode>& TimeCodes);
    // The same with the states the caller has just fetched.
    bool AcceptTimeCodes(const std::unordered_map<int, Tamsel::TimeCode>& TimeCodes,
                         const std::unordered_map<int, Tamsel::PresetState>& States);

    // Preset table and tabs. Rebuilds the table from Presets and the unit's
    // preset states; false when the states could not be fetched (nothing
    // changed then).
    bool AcceptPresets(const std::vector<Tamsel::Preset>& Presets);
    void UpdatePresetsTabBar(const std::set<QString>& TabTexts);
    void UpdatePresetLabels(const Tamsel::Preset& Preset);
    QTreeWidgetItem* GetSelectedPresetItem();
    QList<QTreeWidgetItem*> GetSelectedPresetItems();
    QTreeWidgetItem* LookupPresetItem(int32_t PK);
    std::unique_ptr<Tamsel::Preset> LookupPreset(Tamsel::Session* Session, int32_t PK);
    std::unique_ptr<Tamsel::PresetState> LookupPresetState(Tamsel::Session* Session, int32_t PK);
    // The selected preset: the one the unit selects as the panels and the
    // play-head show it, fetched fresh (null when none). Every action on one
    // preset acts on it.
    std::unique_ptr<Tamsel::Preset> GetSelectedPreset(Tamsel::Session* Session = nullptr);
    // The presets of TransportPKs, fetched fresh.
    std::unordered_map<int, Tamsel::Preset> GetSelectedPresets(Tamsel::Session* Session = nullptr);
    // The PKs of the selected rows, in the order the table gives them.
    std::vector<int32_t> SelectedPresetPKs();
    // What Take, Pause, End, the keypad keys and the Gotos act on: the
    // selected rows (which hold the selected preset's row), or with no row
    // selected the selected preset alone.
    std::vector<int32_t> TransportPKs();
    static QPixmap GetIconForPreset(const Tamsel::PresetState& State);
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    // Transport.
    void SetBaseTRT(Tamsel::Session* Session, int32_t PK);

    // Gotos and countdowns.
    void UpdateGCs(const Tamsel::Preset& Preset, const Tamsel::PresetState& State);
    void UpdateCountdowns(const Tamsel::Preset& Preset, const Tamsel::PresetState& State, const Tamsel::TimeCode& Code);
    void OnNewGCClicked(bool IsCountdown);

    // Video and audio side panels.
    void SetVideoSliderPlayers(const Tamsel::Preset& Preset);
    void UpdateVideoSliders(const Tamsel::Preset& Preset);
    void OnVideoSliderChanged(float Value, float Tamsel::PinnedAsset::*Property);
    void OnVolSliderMoved(int Value, QSlider* Slider);

    // --- Asset table and asset folder (assets.cpp) ---
    // Refills the table (processes events: see above), keeping the selected
    // assets and the scroll position, and feeds the import browser's ingest
    // progress.
    void AcceptAssets(const std::vector<Tamsel::Asset>& Assets);
    void UpdateAssetsLabel(const std::vector<Tamsel::Asset>& Assets);
    // Reads every asset's metadata into the cache while Dialog counts them
    // (processes events after each).
    void InitialAssetScan(LoadingDialog* Dialog);
    // The import browser, a top-level window of its own.
    std::unique_ptr<AssetBrowser> Browser;

    // Typed "s", "m:s" or "h:m:s" in milliseconds; 0 when it is none of them.
    static int StringToMSecs(const std::string& Text);

    // Layout simulator and metadata cache. The cache is declared first: what
    // borrows it (the simulator, the preset builder) must go before it. The
    // simulator is a Qt child, which the base class would free after the
    // members, so the destructor frees it.
    MetadataCache Cache;
    Simulator::SimulatorWidget* Sim = nullptr;
    // Set by a sizing change on a pane: its controls may no longer show its
    // canvas (a refused placement) nor the copy the unit's preset (a refused
    // update), so the next show builds the panes afresh.
    bool SimOutOfDate = false;

    // --- Preset builder (builder.cpp) ---
    // A top-level window of its own; it borrows the cache, so it is declared
    // after it.
    std::unique_ptr<PresetBuilder> Builder;
    // The builder's compiled preset as the Edit button opened it; gone when
    // the builder is loaded with another preset (LoadIntoBuilder).
    std::unique_ptr<Tamsel::Preset> OpenedInBuilder;

    std::string GUID;
    std::string Host;
    PlaybackFrame* PBFrame = nullptr;
    QTabBar* PresetsTabBar = nullptr;
    PlayHeadWidget* PlayHead = nullptr;
    std::unique_ptr<PresetTreeDelegate> PresetDelegate;
    std::mutex ViewUpdateMutex;
    Tamsel::SinkType Sink;
    int ViewUpdateFlags = 0;
    // Bits the update passes took and have not done yet (GUI thread only):
    // those of a fetch that failed and what was left of its pass, and the
    // table's while a row is held. After a failed fetch they wait for
    // FetchRetry, or for the unit's next report.
    int PendingViewUpdateFlags = 0;
    RetryBackOff FetchRetry;
    // The registry's reconnections of the session that the view has refetched
    // for: the system creator's or the chooser's connection to the address
    // may reconnect it before the view's own check does.
    unsigned Reconnections = 0;
    bool AssetsExpanded = false;

public slots:
    void ProcessViewUpdateFlags();
    void OnPresetSelected();
    void OnScrubMoved(int32_t Value);
    void OnTrimEndMoved(int32_t Value);
    void OnTrimStartMoved(int32_t Value);
    void OnDirectSeek(int32_t PK, int32_t RelTime);
    void OnTakePressed();
    void OnEndPressed();
    void OnPausePressed();
    void OnGoto30Pressed();
    void OnGoto10Pressed();
    void UpdateStatus();
    void UpdateBMD();
    void OnDelGotoClicked();
    void OnDelCountdownClicked();
    void OnCountdownChanged(QTreeWidgetItem* I, int Col);
    void OnGotoChanged(QTreeWidgetItem* I, int Col);
    void OnAssetToggleClicked();
    void OnAssetImportClicked();
    void OnAssetDeleteClicked();
    void OnCreatorDone();
    void RebuildTabOrderings();
    void OnSetInPointClicked();
    void OnSetOutPointClicked();
    void OnResetTrimClicked();
    void OnSeekKey(bool Right);
    void OnEnterKeyPressed();
    void OnPresetRightClick(QPoint Loc);
    void CheckConnection();
    void OnSizingChanged();
    void OnScrubNewGCClicked(int32_t TimeMS, bool IsCountdown);
    void OnPresetTabCreated(QString TabName);
    void SwitchToPresetTab(QString TabName);
    void OnSetAssetsFolderClicked();
    void OnResetVideoClicked();
    void ToggleCreatePreset();
    void DeleteSelectedPresets();
    void EditSelectedPreset();
    void CloneSelectedPresets();
    // The same for the presets of these PKs (the rows a menu was opened for).
    void DeletePresets(const std::vector<int32_t>& PKs);
    void EditPreset(int32_t PK);
    void ClonePresets(const std::vector<int32_t>& PKs);

private:
    // Asks for the name of a new preset tab (AddPresetTabButton).
    void OpenNewTabPrompt();

    // Preset table: key of the current tab ("" for "Main"), one row, the side
    // panels of the unit's selected preset.
    std::string CurrentTabKey() const;
    // Appends a tab for the tab text ("Main" or a key) and returns its index.
    int AddPresetTab(const QString& Text);
    // The index of the tab of this text, or -1.
    int PresetTabIndex(const QString& Text) const;
    // The tab at Index, asked for by a click on the tab bar, its arrow keys or
    // its wheel: the bar and the table switch together once the unit's
    // presets and their states are fetched (queued: the rebuild processes
    // events, and the bar must outlive its own event handler). A failed fetch
    // puts the bar back on the tab the table lists (a click has switched the
    // bar already).
    void RequestPresetTab(int Index);
    void OpenPresetTab(const QString& Wanted);
    // Key of the tab the table lists.
    std::string ListedTabKey;
    // -1 or 1 for a key or (with the keyboard focus) a wheel notch that moves
    // the tab bar to the tab before or after; 0 for any other event.
    int PresetTabStep(QEvent* Event) const;
    // Puts the table's selection right after the rows are placed or a click
    // was not taken: it holds the shown preset's row, or nothing. Moved: the
    // shown preset is another one now, or its row is new.
    void FollowTheUnitsSelection(bool Moved);
    // Set while the view itself changes the table's selection, which then
    // is not the operator's and sends nothing to the unit.
    bool FollowingTheUnit = false;
    // Shows P, the preset the unit selects, with its state S on the panels,
    // the mark lists, the labels, the simulator and the play-head; Code: its
    // time code while it plays, if known.
    void ShowSelectedPreset(const Tamsel::Preset& P, const Tamsel::PresetState& S,
                            const Tamsel::TimeCode* Code = nullptr);
    // The play-head takes the clip of a preset shown anew.
    void ShowClipOnPlayHead(const Tamsel::Preset& P, const Tamsel::PresetState& S, const Tamsel::TimeCode* Code);
    // The unit has no selected preset any more (deleted, or the unit
    // restarted): nothing of the last one stays on the panels.
    void ShowNoSelectedPreset();
    // Running time of the play-head's bar while no preset is shown.
    static constexpr int IdleTRT = 100;
    // The left button went down on a row and is not released yet (a drag
    // may be under way): the table is not rebuilt meanwhile.
    bool PresetRowHeld = false;

    // Transport: Goto 10 and Goto 30; a change to the selected preset's trim.
    void SeekBeforeOutPoint(int32_t BeforeOutMS);
    void ChangeSelectedTrim(const std::function<void(Tamsel::Preset&)>& Change);
    void ChangeMenuPresetTrim(const std::function<void(Tamsel::Preset&)>& Change);
    void OnMenuResetTrim();
    int32_t HeadPositionInClip() const;
    // Pause or End for every selected preset.
    void RunOnSelectedPresets(Tamsel::StatusCode (Tamsel::Session::*Command)(int32_t));

    // The preset builder and the layout simulator as the preset table uses them.
    std::unique_ptr<Tamsel::Preset> NewPresetFromBuilder(const std::string& Name);
    std::unique_ptr<Tamsel::Preset> CompileBuilderPreset();
    void LoadIntoBuilder(const Tamsel::Preset& P, bool AllowLayoutChanges);
    void ShowBuilder();
    void ToggleBuilder();
    void CacheBuilderPresets(std::vector<Tamsel::Preset> Presets);
    // The builder's save and close (made by the constructor).
    void ConnectBuilder();
    void ShowPresetInSimulator(const Tamsel::Preset& P, const Tamsel::PresetState& S);

    // --- Gotos and countdowns, side panels (marks.cpp, sidepanels.cpp) ---
    // Runs Act on a fresh copy of the selected preset with the unit's handle
    // held; nothing without a handle or a selected row.
    void WithSelectedPreset(const std::function<void(Tamsel::Session&, Tamsel::Preset&)>& Act);
    // The same on preset PK; nothing for 0 or a preset the unit no longer has.
    void WithPreset(int32_t PK, const std::function<void(Tamsel::Session&, Tamsel::Preset&)>& Act);
    // The preset the panels, the mark lists and the play-head show: the one
    // the unit selects, as it last reported it or as a click on its row had
    // the unit select it (PK 0: none). Every action on one preset acts on it;
    // a drag or an open play-head menu keeps the preset it began on while the
    // unit selects another.
    Tamsel::Preset ShownPreset;
    // The preset the play-head's menu was opened on; 0 while none is open.
    int32_t PlayHeadMenuPK = 0;
    // The menu's items moved the head and the trim points on the clip it was
    // opened on: when the unit selected another preset meanwhile, the head
    // shows that one's clip again.
    void OnPlayHeadMenuClosed();
    int32_t GrabbedSliderPK = 0;

    // What the two mark lists show. They are rebuilt only when it changes,
    // since a rebuild drops the operator's row selection and name editor.
    struct ShownMarkLists {
        bool Built = false;
        int32_t PK = 0;
        int32_t OutPosition = 0;
        std::unordered_map<int32_t, Tamsel::PresetMark> Gotos;
        std::unordered_map<int32_t, Tamsel::PresetMark> Countdowns;
    };
    ShownMarkLists ShownMarks;
    // Lets only the name cell of a mark open an editor.
    void SetUpMarkLists();
    void FillMarkList(QTreeWidget* List, const Tamsel::Preset& Preset, bool IsCountdown, bool KeepPlace);
    void RenameMark(QTreeWidget* List, QTreeWidgetItem* Item, int NameColumn, bool IsCountdown);
    void DeleteSelectedMarks(QTreeWidget* List, bool IsCountdown);
    void CreateMark(Tamsel::Session& Session, const Tamsel::Preset& Preset, int32_t TimeMS, bool IsCountdown);

    // --- Video and audio side panels (sidepanels.cpp) ---
    // The single asset on the canvas of the player chosen in ActivePlayerSel,
    // or null.
    Tamsel::PinnedAsset* ChosenAsset(Tamsel::Preset& Preset);
    // The preset a panel move writes: the one shown, or during a drag the one
    // shown when the slider was grabbed.
    int32_t PanelPresetPK() const;
    // After a panel move: one the unit did not take leaves the panels showing
    // what it last reported (a held slider once let go).
    void AfterPanelMove(bool Taken);
    void OnPanelSliderReleased();
    bool LastPanelMoveTaken = true;
    // LChannel and RChannel from the preset's first two levels; a level it lacks shows 0.
    void ShowPresetVolume(const Tamsel::Preset& Preset);

    // --- Status line and output modes (status.cpp) ---
    // The unit's entry of the registry's BMD mode cache, copied.
    SessionManager::BMDModeList CachedBMDModes() const;
};
