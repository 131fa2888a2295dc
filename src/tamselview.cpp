#include "tamselview.h"

#include "assetbrowser.h"
#include "core/viewupdateflags.h"
#include "playheadwidget.h"
#include "presetbuilder.h"
#include "shell/loadingdialog.h"
#include "shell/wheelguard.h"
#include "shell/windowshortcut.h"
#include "simulator.h"
#include "tamselview/playbackframe.h"
#include "tamselview/presettreedelegate.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QProgressBar>
#include <QStringList>
#include <QTabBar>
#include <QTimer>

#include <algorithm>
#include <utility>

const std::unordered_map<TamselView::PresetColumn, QString> TamselView::PresetFieldNames = {
    {PC_STATUS, "Status"}, {PC_ID, "ID"},     {PC_NAME, "Name"}, {PC_NOTES, "Notes"},
    {PC_TRT, "TRT"},       {PC_LOOP, "Loop"}, {PC_LINK, "Link"},
};

const std::unordered_map<TamselView::AssetColumn, QString> TamselView::AssetFieldNames = {
    {AC_NAME, "Name"},
    {AC_STATUS, "Status"},
    {AC_FOLDER, "Folder"},
    {AC_LENGTH, "Length"},
    {AC_FILESIZE, "File size"},
    {AC_DIMENSIONS, "Dimensions"},
    {AC_CODEC, "Codec"},
    {AC_AUDIOBITRATE, "Audio\nBitrate"},
    {AC_AUDIOCHANNELS, "Audio\nChannels"},
};

const std::unordered_map<TamselView::GotosColumn, QString> TamselView::GotosFieldNames = {
    {GC_ID, "ID"},
    {GC_GO, ""},
    {GC_NAME, "Name"},
    {GC_POSITION, "Position"},
};

const std::unordered_map<TamselView::CountdownsColumn, QString> TamselView::CountdownsFieldNames = {
    {CC_ID, "ID"},
    {CC_NAME, "Name"},
    {CC_POSITION, "Position"},
    {CC_REMAINING, "Remaining"},
};

namespace {

std::unique_ptr<SessionHandle> HandleFor(const std::string& GUID) {
    return SessionManager::Instance ? SessionManager::Instance->GetSessionByGUID(GUID) : nullptr;
}

// Header texts of values 1 to Count of a column table, in column order. A
// value missing from the table throws: the tables are fixed at build time.
template <typename Column> QStringList HeaderTexts(const std::unordered_map<Column, QString>& Names, int Count) {
    QStringList Texts;
    for (int Value = 1; Value <= Count; ++Value)
        Texts << Names.at(static_cast<Column>(Value));
    return Texts;
}

// A level meter ignores a value outside its range and would go on showing
// its last level: such values show as full or empty. A missing value is 0.
void ShowLevel(QProgressBar* Meter, const std::vector<int32_t>& Levels, size_t Channel) {
    const int32_t Level = Channel < Levels.size() ? Levels[Channel] : 0;
    Meter->setValue(std::clamp(Level, Meter->minimum(), Meter->maximum()));
}

void FitColumnsToContents(QTreeWidget* Tree) {
    for (int Column = 0; Column < Tree->columnCount(); ++Column)
        Tree->header()->setSectionResizeMode(Column, QHeaderView::ResizeToContents);
}

} // namespace

TamselView::TamselView(const std::string& GUID, const std::string& Host, Tamsel::SinkType Sink, LoadingDialog* Dialog)
    : QWidget(nullptr), Cache(GUID), GUID(GUID), Host(Host), Sink(Sink) {
    Browser = std::make_unique<AssetBrowser>(GUID, false, false);
    Builder = std::make_unique<PresetBuilder>(GUID, Cache, Sink);
    PBFrame = new PlaybackFrame(this, GUID);
    Sim = new Simulator::SimulatorWidget(this, Cache, true);
    PresetsTabBar = new QTabBar(this);
    PlayHead = new PlayHeadWidget(this);

    setupUi(this);
    // Let the dialog paint before the slow steps below.
    Dialog->show();
    QCoreApplication::processEvents();

    BindAudioChannels->hide();
    PresetsView->setColumnCount(7);
    AssetsView->setColumnCount(9);
    CountdownsView->setColumnCount(4);
    GotosView->setColumnCount(4);
    PresetsView->setStyleSheet("border: 0px; border-radius: 0px;");
    PresetDelegate = std::make_unique<PresetTreeDelegate>(PresetsView);
    PresetsView->setItemDelegate(PresetDelegate.get());

    // replaceWidget hands back the placeholder's layout item, which is ours.
    Sim->SetPreset(nullptr, nullptr, false);
    delete SimulatorLayout->replaceWidget(SimulatorPlaceholder, Sim);
    delete SimulatorPlaceholder;
    SimulatorPlaceholder = nullptr;
    delete PresetsSubgrid->replaceWidget(PresetsTabBarPlaceholder, PresetsTabBar);
    AddPresetTab("Main");
    delete PresetsTabBarPlaceholder;
    PresetsTabBarPlaceholder = nullptr;

    connect(AddPresetTabButton, &QPushButton::clicked, this, &TamselView::OpenNewTabPrompt);
    connect(PresetsTabBar, &QTabBar::tabBarClicked, this, &TamselView::RequestPresetTab);
    SimulatorLayoutWidget->setMinimumHeight(2 * Simulator::SimulatorPaneConfig::CalcROBaseSize() + 32);

    delete TransportGrid->replaceWidget(ScrubBar_, PlayHead);
    delete ScrubBar_;
    ScrubBar_ = nullptr;
    delete TransportGrid->replaceWidget(PBFramePlaceholder, PBFrame);
    delete PBFramePlaceholder;
    PBFramePlaceholder = nullptr;
    // The player list and the sliders write the live preset.
    GuardSettingsAgainstWheel(this);
    // The tab bar's arrow keys and wheel go the way of its clicks (the view
    // filters them), its wheel only with the keyboard focus.
    GuardAgainstWheel(PresetsTabBar);
    PresetsTabBar->installEventFilter(this);

    static const std::set<PresetColumn> ExcludedPVFields{PC_NOTES};
    PresetsView->setHeaderLabels(HeaderTexts(PresetFieldNames, 7));
    for (int Value = 1; Value <= 7; ++Value)
        PresetsView->header()->setSectionResizeMode(Value - 1, ExcludedPVFields.count(PresetColumn(Value))
                                                                   ? QHeaderView::Stretch
                                                                   : QHeaderView::ResizeToContents);
    AssetsView->setHeaderLabels(HeaderTexts(AssetFieldNames, 9));
    GotosView->setHeaderLabels(HeaderTexts(GotosFieldNames, 4));
    CountdownsView->setHeaderLabels(HeaderTexts(CountdownsFieldNames, 4));
    FitColumnsToContents(AssetsView);
    FitColumnsToContents(GotosView);
    FitColumnsToContents(CountdownsView);
    AssetsView->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    AssetsView->header()->resizeSection(0, 256);

    connect(ToggleAssetsViewButton, &QPushButton::clicked, this, &TamselView::OnAssetToggleClicked);
    LChannelVol->setRange(0, 255);
    RChannelVol->setRange(0, 255);
    connect(PresetsView, &QTreeWidget::itemSelectionChanged, this, &TamselView::OnPresetSelected);
    PanelSplit->setStretchFactor(1, 1);

    auto* UpdateTimer = new QTimer(this);
    auto* StatusTimer = new QTimer(this);
    auto* BMDTimer = new QTimer(this);
    connect(UpdateTimer, &QTimer::timeout, this, &TamselView::ProcessViewUpdateFlags);
    connect(StatusTimer, &QTimer::timeout, this, &TamselView::UpdateStatus);
    connect(BMDTimer, &QTimer::timeout, this, &TamselView::UpdateBMD);
    auto* EnterShortcut = new WindowShortcut(Qt::Key_Enter, this);
    auto* EscapeShortcut = new WindowShortcut(Qt::Key_Escape, this);
    connect(EnterShortcut, &QShortcut::activated, this, &TamselView::OnEnterKeyPressed);
    connect(EscapeShortcut, &QShortcut::activated, this, &TamselView::OnEndPressed);

    connect(PlayHead, &PlayHeadWidget::ScrubBarMoved, this, &TamselView::OnScrubMoved);
    connect(PlayHead, &PlayHeadWidget::TrimStartMoved, this, &TamselView::OnTrimStartMoved);
    connect(PlayHead, &PlayHeadWidget::TrimEndMoved, this, &TamselView::OnTrimEndMoved);
    connect(PlayHead, &PlayHeadWidget::SeekLeft, this, [this] { OnSeekKey(false); });
    connect(PlayHead, &PlayHeadWidget::SeekRight, this, [this] { OnSeekKey(true); });
    connect(PlayHead, &PlayHeadWidget::ResetTrim, this, &TamselView::OnMenuResetTrim);
    connect(PlayHead, &PlayHeadWidget::MenuOpening, this, [this] { PlayHeadMenuPK = ShownPreset.PK; });
    connect(PlayHead, &PlayHeadWidget::MenuClosed, this, &TamselView::OnPlayHeadMenuClosed);
    connect(PlayHead, &PlayHeadWidget::NewGoto, this, [this](int32_t TimeMS) { OnScrubNewGCClicked(TimeMS, false); });
    connect(PlayHead, &PlayHeadWidget::NewCountdown, this,
            [this](int32_t TimeMS) { OnScrubNewGCClicked(TimeMS, true); });
    connect(TakeButton, &QPushButton::clicked, this, &TamselView::OnTakePressed);
    connect(EndButton, &QPushButton::clicked, this, &TamselView::OnEndPressed);
    connect(PauseButton, &QPushButton::clicked, this, &TamselView::OnPausePressed);
    connect(Goto30Button, &QPushButton::clicked, this, &TamselView::OnGoto30Pressed);
    connect(Goto10Button, &QPushButton::clicked, this, &TamselView::OnGoto10Pressed);
    connect(ResetTrimButton, &QPushButton::clicked, this, &TamselView::OnResetTrimClicked);
    connect(InPointButton, &QPushButton::clicked, this, &TamselView::OnSetInPointClicked);
    connect(OutPointButton, &QPushButton::clicked, this, &TamselView::OnSetOutPointClicked);
    connect(AddPresetButton, &QPushButton::clicked, this, &TamselView::ToggleCreatePreset);
    connect(DeletePresetsButton, &QPushButton::clicked, this, &TamselView::DeleteSelectedPresets);
    connect(DupPresetsButton, &QPushButton::clicked, this, &TamselView::CloneSelectedPresets);
    connect(EditPresetButton, &QPushButton::clicked, this, &TamselView::EditSelectedPreset);

    SimulatorCheckBox->setChecked(true);
    connect(SimulatorCheckBox, &QCheckBox::stateChanged, this,
            [this](int State) { SimulatorLayoutWidget->setVisible(State != 0); });
    connect(Sim, &Simulator::SimulatorWidget::SizingChanged, this, &TamselView::OnSizingChanged);
    connect(BrightnessSel, &QSlider::valueChanged, this,
            [this](int Value) { OnVideoSliderChanged(Value * 0.01f, &Tamsel::PinnedAsset::Brightness); });
    connect(ContrastSel, &QSlider::valueChanged, this,
            [this](int Value) { OnVideoSliderChanged(Value * 0.01f, &Tamsel::PinnedAsset::Contrast); });
    connect(SaturationSel, &QSlider::valueChanged, this,
            [this](int Value) { OnVideoSliderChanged(Value * 0.01f, &Tamsel::PinnedAsset::Saturation); });
    connect(HueSel, &QSlider::valueChanged, this,
            [this](int Value) { OnVideoSliderChanged(Value * 0.01f, &Tamsel::PinnedAsset::Hue); });
    // The list holds the players of the preset the panels show, which the
    // table's selected row need not be (another tab, a click the unit has
    // not reported yet): the sliders show that preset's values, the ones
    // their moves write.
    connect(ActivePlayerSel, &QComboBox::currentTextChanged, this,
            [this](const QString&) { UpdateVideoSliders(ShownPreset); });
    connect(ResetVideoButton, &QPushButton::clicked, this, &TamselView::OnResetVideoClicked);
    connect(LChannel, &QSlider::valueChanged, this, [this](int Value) { OnVolSliderMoved(Value, LChannel); });
    connect(RChannel, &QSlider::valueChanged, this, [this](int Value) { OnVolSliderMoved(Value, RChannel); });
    for (QSlider* Slider : {BrightnessSel, ContrastSel, SaturationSel, HueSel, LChannel, RChannel}) {
        connect(Slider, &QSlider::sliderPressed, this, [this] { GrabbedSliderPK = ShownPreset.PK; });
        connect(Slider, &QSlider::sliderReleased, this, &TamselView::OnPanelSliderReleased);
    }

    PlayHead->SetBaseTimes(IdleTRT, IdleTRT);
    PlayHead->SetTrim(IdleTRT, 0);

    connect(GotosNewButton, &QPushButton::clicked, this, [this] { OnNewGCClicked(false); });
    connect(GotosDeleteButton, &QPushButton::clicked, this, &TamselView::OnDelGotoClicked);
    connect(GotosView, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* Item, int) { GotosView->editItem(Item, 2); });
    connect(GotosView, &QTreeWidget::itemChanged, this, &TamselView::OnGotoChanged);
    connect(CDNewButton, &QPushButton::clicked, this, [this] { OnNewGCClicked(true); });
    connect(CDDeleteButton, &QPushButton::clicked, this, &TamselView::OnDelCountdownClicked);
    connect(CountdownsView, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* Item, int) { CountdownsView->editItem(Item, 1); });
    connect(CountdownsView, &QTreeWidget::itemChanged, this, &TamselView::OnCountdownChanged);
    SetUpMarkLists();
    connect(AssetImportButton, &QPushButton::clicked, this, &TamselView::OnAssetImportClicked);
    connect(AssetDeleteButton, &QPushButton::clicked, this, &TamselView::OnAssetDeleteClicked);
    SetAssetFolderButton->hide();
    // The chosen files are the browser's selected rows, which it ingests itself.
    connect(Browser.get(), &AssetBrowser::ItemsChosen, Browser.get(), &AssetBrowser::PerformImport);
    ConnectBuilder();

    UpdatePresetLabels(Tamsel::Preset{});
    UpdateAssetsLabel({});
    PresetsView->installEventFilter(this);
    PresetsView->viewport()->installEventFilter(this);
    PresetsView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PresetsView, &QTreeWidget::customContextMenuRequested, this, &TamselView::OnPresetRightClick);

    UpdateTimer->start(100);
    StatusTimer->start(250);
    BMDTimer->start(5000);
    Reconnections = SessionManager::Instance ? SessionManager::Instance->ReconnectionsOf(GUID) : 0;
    auto* ConnectionTimer = new QTimer(this);
    connect(ConnectionTimer, &QTimer::timeout, this, &TamselView::CheckConnection);
    ConnectionTimer->start(2500);

    UpdateBMD();
    UpdateStatus();
    InitialAssetScan(Dialog);
}

TamselView::~TamselView() {
    // The library waits for running callbacks when a registration is cleared,
    // so after this no callback can reach the view. Cleared also while the
    // session reaches another unit, which the view does not command.
    auto Handle = SessionManager::Instance ? SessionManager::Instance->GetRegisteredSession(GUID) : nullptr;
    if (Handle && Handle->Session) {
        for (const auto Type : ViewUpdate::ReportedTypes)
            Handle->Session->SetStateEventCallback(Type, nullptr, nullptr);
    }
    // Its panes borrow the cache, a member, which goes before the children.
    delete Sim;
    Sim = nullptr;
    // The table still lays out its rows while the base class hides it, and a
    // deleted delegate would leave it none: the table, its parent, frees it.
    PresetDelegate.release();
}

SessionHandle TamselView::GetSessionHandle() const {
    auto Handle = HandleFor(GUID);
    if (!Handle)
        return SessionHandle{}; // no session, no lock
    return std::move(*Handle);
}

void TamselView::OnStateEvent(Tamsel::StateEventType Type, void* Context) {
    static_cast<TamselView*>(Context)->SetViewUpdateFlag(Type);
}

void TamselView::SetViewUpdateFlag(Tamsel::StateEventType Type) {
    const int Flag = ViewUpdate::FlagFor(Type);
    if (Flag == 0)
        return;
    std::lock_guard<std::mutex> Lock(ViewUpdateMutex);
    ViewUpdateFlags |= Flag;
}

void TamselView::ClearViewUpdateFlag(Tamsel::StateEventType Type) {
    std::lock_guard<std::mutex> Lock(ViewUpdateMutex);
    if (Type == Tamsel::TAMSEL_STATE_INVALID)
        ViewUpdateFlags = 0;
    else
        ViewUpdateFlags &= ~ViewUpdate::FlagFor(Type);
}

int TamselView::PopViewUpdateFlags() {
    std::lock_guard<std::mutex> Lock(ViewUpdateMutex);
    return std::exchange(ViewUpdateFlags, 0);
}

void TamselView::ProcessViewUpdateFlags() {
    // The flag mutex is released before the registry lock is taken.
    const int Reported = PopViewUpdateFlags();
    PendingViewUpdateFlags |= Reported;
    // What a failed fetch left waits for its retry, unless the unit reports
    // again: a unit that cannot answer is not asked ten times a second.
    if (Reported == 0 && FetchRetry.Waiting())
        return;
    int Flags = PendingViewUpdateFlags;
    // The press's release may have gone to another widget (a menu opened
    // while the button was down takes it): the table waits no longer.
    if (PresetRowHeld && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        PresetRowHeld = false;
    if (PresetRowHeld) {
        // A rebuild would take the rows from under the press and end the
        // drag it may start (the first press on a row selects it, and the
        // unit reports that at once): the table's bits wait for the release.
        Flags &= ~(ViewUpdate::FlagFor(Tamsel::TAMSEL_STATE_PRESETS) |
                   ViewUpdate::FlagFor(Tamsel::TAMSEL_STATE_PRESETSTATES));
    }
    if (Flags == 0)
        return;
    PendingViewUpdateFlags &= ~Flags;
    // Held for the whole pass; each step takes the session anew, as redraws
    // process pending events, in which the tab may be closed, or the
    // connection check find another unit on the session.
    const auto Pass = HandleFor(GUID);
    if (!Pass)
        return;
    const QPointer<TamselView> Alive(this);

    // A fetch that fails ends the pass; what it took and what was left of the
    // pass are fetched again later (the unit reports a change once, and
    // would not report it again).
    int Left = Flags;
    for (const auto Type : ViewUpdate::ReportedTypes) {
        if (!(Flags & ViewUpdate::FlagFor(Type)))
            continue;
        const auto Step = HandleFor(GUID);
        if (!Step) {
            PendingViewUpdateFlags |= Left;
            return;
        }
        Tamsel::Session* Session = Step->Session;
        bool Fetched = true;
        switch (Type) {
        case Tamsel::TAMSEL_STATE_PRESETS: {
            std::vector<Tamsel::Preset> Presets;
            Fetched = Session->GetPresets(Presets) == Tamsel::TAMSEL_STATUS_OK && AcceptPresets(Presets);
            break;
        }
        case Tamsel::TAMSEL_STATE_PRESETSTATES:
            Fetched = AcceptPresetStates();
            break;
        case Tamsel::TAMSEL_STATE_ASSETS: {
            std::vector<Tamsel::Asset> Assets;
            Fetched = Session->GetAssets(Assets) == Tamsel::TAMSEL_STATUS_OK;
            if (Fetched)
                AcceptAssets(Assets);
            break;
        }
        case Tamsel::TAMSEL_STATE_TIMECODE: {
            const auto States = GetPresetStates(Session);
            Fetched = States.has_value();
            if (!Fetched)
                break;
            std::unordered_map<int, Tamsel::TimeCode> TimeCodes;
            for (const auto& [PK, State] : *States) {
                if (!State.IsPlaying)
                    continue;
                auto& Code = TimeCodes[PK];
                if (Session->GetTimeCode(PK, Code) != Tamsel::TAMSEL_STATUS_OK)
                    TimeCodes.erase(PK);
            }
            Fetched = AcceptTimeCodes(TimeCodes, *States);
            break;
        }
        default: // hardware state: nothing to refetch
            break;
        }
        if (!Alive)
            return;
        if (!Fetched) {
            PendingViewUpdateFlags |= Left;
            FetchRetry.Failed();
            return;
        }
        Left &= ~ViewUpdate::FlagFor(Type);
    }
    FetchRetry.Stop();
}

bool TamselView::AcceptPresetStates() {
    auto Handle = HandleFor(GUID);
    if (!Handle || !Handle->Session)
        return false;
    std::vector<Tamsel::Preset> Presets;
    if (Handle->Session->GetPresets(Presets) != Tamsel::TAMSEL_STATUS_OK)
        return false;
    return AcceptPresets(Presets);
}

std::optional<std::unordered_map<int, Tamsel::PresetState>> TamselView::GetPresetStates(Tamsel::Session* Session) {
    std::vector<Tamsel::PresetState> States;
    if (Session->GetPresetStates(States) != Tamsel::TAMSEL_STATUS_OK)
        return std::nullopt;
    std::unordered_map<int, Tamsel::PresetState> ByPK;
    for (const auto& State : States)
        ByPK.emplace(State.PK, State);
    return ByPK;
}

bool TamselView::AcceptTimeCodes(const std::unordered_map<int, Tamsel::TimeCode>& TimeCodes) {
    auto Handle = HandleFor(GUID);
    if (!Handle)
        return false;
    const auto States = GetPresetStates(Handle->Session);
    return States && AcceptTimeCodes(TimeCodes, *States);
}

bool TamselView::AcceptTimeCodes(const std::unordered_map<int, Tamsel::TimeCode>& TimeCodes,
                                 const std::unordered_map<int, Tamsel::PresetState>& States) {
    auto Handle = HandleFor(GUID);
    if (!Handle)
        return false;
    std::vector<Tamsel::Preset> Presets;
    if (Handle->Session->GetPresets(Presets) != Tamsel::TAMSEL_STATUS_OK)
        return false;
    std::unordered_map<int, const Tamsel::Preset*> PresetsByPK;
    for (const auto& Preset : Presets)
        PresetsByPK.emplace(Preset.PK, &Preset);

    for (const auto& [PK, Code] : TimeCodes) {
        const auto Preset = PresetsByPK.find(PK);
        const auto State = States.find(PK);
        // A preset deleted since its time code was read has nothing to show.
        // Only the preset the panels show moves the play-head and the meters:
        // of several presets the unit selects, the others would each put
        // their own clip and place there, which Set in and the seek keys
        // would then take for the shown preset's.
        if (Preset == PresetsByPK.end() || State == States.end() || PK != ShownPreset.PK)
            continue;
        UpdateCountdowns(*Preset->second, State->second, Code);
        PlayHead->SetTRT(State->second.TRT);
        PlayHead->SetTrim(Preset->second->InPosition, Preset->second->OutPosition);
        // While the operator drags the head, it stays where the mouse is.
        if (!PlayHead->GrabbedHead) {
            PlayHead->IsPlaying = true;
            PlayHead->SetBaseTimes(State->second.TRT, Code.Time);
        }
        ShowLevel(LChannelVol, Code.VUData, 0);
        ShowLevel(RChannelVol, Code.VUData, 1);
    }
    PBFrame->SetTimeCodes(TimeCodes, Presets, States);
    return true;
}

void TamselView::CheckConnection() {
    // The registry reconnects the session when it is down, or reaches another
    // unit that took this unit's address, and hands it out again only once
    // it reaches this unit.
    if (!SessionManager::Instance)
        return;
    SessionManager::Instance->ReconnectSession(GUID);
    const unsigned Seen = SessionManager::Instance->ReconnectionsOf(GUID);
    if (std::exchange(Reconnections, Seen) == Seen)
        return;
    // Events sent while the unit was away (or restarted) are lost: after a
    // reconnect, whoever made it, the next pass refetches everything once.
    for (const auto Type : ViewUpdate::ReportedTypes)
        SetViewUpdateFlag(Type);
}
