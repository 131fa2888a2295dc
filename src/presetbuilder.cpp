#include "presetbuilder.h"

#include "assetbrowser.h"
#include "core/assetpaths.h"
#include "core/audiorouting.h"
#include "core/canvasplacement.h"
#include "core/log.h"
#include "metadata_cache.h"
#include "presetbuilder/playerpanelwidget.h"
#include "sessionmanager.h"
#include "shell/comboitems.h"
#include "shell/wheelguard.h"
#include "shell/windowshortcut.h"
#include "simulator.h"

#include "TamselSession.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QChildEvent>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>

namespace {

const QString MainTabText = QStringLiteral("Main");
const QString NoLinkText = QStringLiteral("None");
constexpr int MSecsPerFadeStep = 1000;
constexpr size_t DefaultVolumes = 16;
constexpr uint16_t FullVolume = 0xFFFF;

// A form text as UTF-8, cut before its first NUL character.
std::string FormText(const QString& Text) {
    std::string Bytes = Text.toStdString();
    const size_t Nul = Bytes.find('\0');
    if (Nul != std::string::npos)
        Bytes.resize(Nul);
    return Bytes;
}

// The stored bytes while the box shows what was loaded: a text that is no
// valid UTF-8 would otherwise come back with replacement characters.
std::string KeptText(const QString& Shown, const std::string& Stored) {
    return Shown == QString::fromStdString(Stored) ? Stored : FormText(Shown);
}

QString TabText(const std::string& Key) {
    return Key.empty() ? MainTabText : QString::fromStdString(Key);
}

QString LinkText(const Tamsel::Preset& P) {
    return QString::number(P.PK) + " - " + QString::fromStdString(P.Name);
}

bool IsQuadLayout(const Tamsel::Preset& P) {
    return P.Canvases.size() == 1 && P.Canvases.front().CanvasCfg.Orientation.Orientation == Tamsel::Standard;
}

int32_t Doubled(int32_t Length) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(Length) * 2, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A drop-down list opens as wide as its longest entry: a preset or tab name
// hundreds of characters long would take the whole screen. Half of it is
// the most it takes; longer entries are cut at its edge.
void CapListWidth(QComboBox* Box) {
    const QScreen* Screen = QGuiApplication::primaryScreen();
    if (Screen)
        Box->view()->parentWidget()->setMaximumWidth(Screen->availableGeometry().width() / 2);
}

// What a spin box shows for a stored value it may not be able to hold.
int Shown(const QSpinBox* Box, int64_t Value) {
    return static_cast<int>(std::clamp<int64_t>(Value, Box->minimum(), Box->maximum()));
}

} // namespace

PresetBuilder::PresetBuilder(const std::string& GUID, MetadataCache& Cache, Tamsel::SinkType Sink)
    : QWidget(nullptr), GUID(GUID), CurrentPreset(std::make_unique<Tamsel::Preset>()),
      Browser(std::make_unique<AssetBrowser>(GUID, true, false)),
      LayoutSimulator(new Simulator::SimulatorWidget(this, Cache, false)), Cache(Cache), Sink(Sink) {
    ui.setupUi(this);
    setWindowIcon(QIcon(":icons/icon.png"));
    // A window of its own, held by its view: left open, it must not keep the
    // program running once the main window is closed.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* ReturnShortcut = new WindowShortcut(Qt::Key_Return, this);
    auto* EscapeShortcut = new WindowShortcut(Qt::Key_Escape, this);
    auto Save = [this] {
        hide();
        emit CreateClicked();
    };
    auto Discard = [this] {
        hide();
        emit CloseClicked();
    };
    connect(ReturnShortcut, &QShortcut::activated, this, Save);
    connect(EscapeShortcut, &QShortcut::activated, this, Discard);

    CapListWidth(ui.LinkSelect);
    CapListWidth(ui.TabBox);
    GuardSettingsAgainstWheel(this);
    ui.SimulatorGrid->setAlignment(Qt::AlignHCenter);
    ui.PlayerPanelsLayout->setAlignment(Qt::AlignHCenter);

    connect(ui.CloseButton, &QPushButton::clicked, this, Discard);
    connect(ui.CreateButton, &QPushButton::clicked, this, Save);
    ConnectFormRules();

    ui.SimulatorGrid->addWidget(LayoutSimulator, 0, 0);
    connect(LayoutSimulator, &Simulator::SimulatorWidget::SizingChanged, this, [this] {
        KeepXLRChoice();
        RedrawPlayerPanels();
    });
    connect(LayoutSimulator, &Simulator::SimulatorWidget::PaneClicked, this, &PresetBuilder::OnPaneClicked);
    // A double click on a pane would reach it as a second press: a click that
    // took an asset off would open the browser at once. The panes are made
    // as the simulator's children, so each one is watched as it comes (and
    // panes made by span and split tell the panels to follow).
    LayoutSimulator->installEventFilter(this);

    SetPreset(*CompilePreset(), true);
}

PresetBuilder::~PresetBuilder() {
    // Its panes point into the working preset, which goes before the children.
    delete LayoutSimulator;
    LayoutSimulator = nullptr;
}

bool PresetBuilder::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == LayoutSimulator && Event->type() == QEvent::ChildAdded) {
        QObject* Child = static_cast<QChildEvent*>(Event)->child();
        if (!Child->isWidgetType())
            return false;
        Child->installEventFilter(this);
        if (!ShowingPreset && !CanvasEditPending) {
            CanvasEditPending = true;
            QMetaObject::invokeMethod(this, &PresetBuilder::OnCanvasesEdited, Qt::QueuedConnection);
        }
    } else if (Event->type() == QEvent::MouseButtonDblClick && Watched->parent() == LayoutSimulator) {
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

void PresetBuilder::OnCanvasesEdited() {
    CanvasEditPending = false;
    // The pane the browser was opened for is gone with the old canvases.
    CloseBrowser();
    KeepXLRChoice();
    RedrawPlayerPanels();
    // Whether the layout is the quad one now, without switching it again.
    const QSignalBlocker Quiet(ui.QuadCheck);
    ui.QuadCheck->setChecked(IsQuadLayout(*CurrentPreset));
}

void PresetBuilder::ConnectFormRules() {
    connect(ui.FadeCheck, &QCheckBox::stateChanged, this, [this](int State) {
        ui.FadeSpin->setEnabled(State != Qt::Unchecked);
        if (State == Qt::Unchecked)
            ui.FadeSpin->setValue(0);
    });
    connect(ui.LoopForeverCheck, &QCheckBox::stateChanged, this, [this](int State) {
        if (State == Qt::Unchecked) {
            ui.LoopSpin->setEnabled(true);
            return;
        }
        ui.LoopSpin->setEnabled(false);
        ui.LoopSpin->setValue(0);
    });
    connect(ui.FreezeCheck, &QCheckBox::stateChanged, this, [this](int State) {
        if (State == Qt::Unchecked) {
            ui.LoopForeverCheck->setEnabled(true);
            ui.LoopSpin->setEnabled(!ui.LoopForeverCheck->isChecked());
            return;
        }
        ui.LoopForeverCheck->setEnabled(false);
        ui.LoopForeverCheck->setChecked(false);
        ui.LoopSpin->setValue(0);
        ui.LoopSpin->setEnabled(false);
    });
    connect(ui.QuadCheck, &QCheckBox::stateChanged, this, &PresetBuilder::Update);
    connect(ui.PresetNameBox, &QLineEdit::textChanged, this,
            [this](const QString& Text) { ui.CreateButton->setEnabled(!Text.isEmpty()); });
}

void PresetBuilder::Update() {
    SetPreset(*CompilePreset(), true);
}

bool PresetBuilder::MakeQuadCanvas(Tamsel::Preset& P) {
    P.Canvases.resize(1);
    Tamsel::CanvasInfo& Canvas = P.Canvases.front();
    Tamsel::ProjectorCanvasConfig& Cfg = Canvas.CanvasCfg;
    Cfg.Orientation.CustomCoords = {0, 0};
    Cfg.Orientation.Orientation = Tamsel::Standard;
    Cfg.NumOutputs = 4;
    Cfg.Dimensions = {Doubled(Cfg.Dimensions.Width), Doubled(Cfg.Dimensions.Height)};
    if (Canvas.Assets.empty())
        return true;
    const std::string Path = Canvas.Assets.front().FullPath;
    const std::unique_ptr<Tamsel::AssetMetadata> Metadata = Cache.LookupAsset(Path);
    // Without a usable picture size the canvas keeps its assets as they are.
    return Metadata &&
           Simulator::PlaceAsset(Canvas, Tamsel::TAMSEL_ECALIGN_SCALED_CENTERED, Path, Metadata->Resolution);
}

void PresetBuilder::hideEvent(QHideEvent* Event) {
    // A minimised window is hidden by the system, and its browser may stay.
    if (!Event->spontaneous())
        CloseBrowser();
    QWidget::hideEvent(Event);
}

void PresetBuilder::CloseBrowser() {
    disconnect(Browser.get(), &AssetBrowser::ItemsChosen, this, nullptr);
    Browser->hide();
}

void PresetBuilder::ShowPreset(const Tamsel::Preset& InPreset, bool AllowAlterLayout) {
    const QScopedValueRollback<bool> Keep(KeepingBrowser, true);
    SetPreset(InPreset, AllowAlterLayout);
}

void PresetBuilder::SetPreset(const Tamsel::Preset& InPreset, bool AllowAlterLayout) {
    if (!KeepingBrowser)
        CloseBrowser();
    // InPreset may live in the working preset, which a box set below replaces.
    auto P = std::make_unique<Tamsel::Preset>(InPreset);
    if (!P->Canvases.empty()) {
        const Tamsel::CanvasOrientationEnum Orientation = P->Canvases.front().CanvasCfg.Orientation.Orientation;
        if (!AllowAlterLayout) {
            ui.QuadCheck->setChecked(Orientation == Tamsel::Standard);
        } else if (ui.QuadCheck->isChecked() && Orientation != Tamsel::Standard) {
            if (!MakeQuadCanvas(*P))
                TLOG_ERROR << "Asset " << P->Canvases.front().Assets.front().FullPath
                           << "present but unable to detect metadata!";
        } else if (!ui.QuadCheck->isChecked() && Orientation == Tamsel::Standard) {
            P->Canvases.clear();
        }
    }
    if (!ui.QuadCheck->isChecked())
        Simulator::SimulatorWidget::FillEmptyCanvases(*P, GUID);

    // The simulator shows the previous preset until it is given the new one,
    // so the previous one is freed only after that.
    const std::unique_ptr<Tamsel::Preset> Previous = std::exchange(CurrentPreset, std::move(P));
    RedrawFromPreset();
    ShowingPreset = true;
    LayoutSimulator->SetPreset(CurrentPreset.get(), nullptr, false);
    ShowingPreset = false;
}

void PresetBuilder::RedrawFromPreset() {
    RedrawPlayerPanels();
    ui.PresetNameBox->setText(QString::fromStdString(CurrentPreset->Name));
    ui.NotesBox->setText(QString::fromStdString(CurrentPreset->Notes));

    int LinkIndex = ui.LinkSelect->count() > 0 ? 0 : -1; // "None", or nothing in an empty list
    if (CurrentPreset->Link > 0) {
        const auto Linked = std::find_if(CachedPresets.begin(), CachedPresets.end(),
                                         [this](const Tamsel::Preset& P) { return P.PK == CurrentPreset->Link; });
        if (Linked != CachedPresets.end())
            LinkIndex = static_cast<int>(Linked - CachedPresets.begin()) + 1;
    }
    ui.LinkSelect->setCurrentIndex(LinkIndex);

    const auto& Tabs = CurrentPreset->TabDisplayOrder;
    if (!Tabs.empty()) {
        std::string Key = Tabs.begin()->first;
        if (Tabs.size() > 1) {
            const auto Named =
                std::find_if(Tabs.begin(), Tabs.end(), [](const auto& Entry) { return !Entry.first.empty(); });
            Key = Named->first; // two distinct keys: at most one is empty
        }
        const QString Name = TabText(Key);
        TLOG_DEBUG << "Setting TabBox to " << Name.toStdString();
        int Index = ui.TabBox->findText(Name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (Index < 0) {
            TLOG_DEBUG << "Creating TabBox item " << Name.toStdString();
            ui.TabBox->addItem(Name);
            Index = ui.TabBox->count() - 1;
        }
        ui.TabBox->setCurrentIndex(Index);
    }

    // Each box's rule runs as it is set; from here on the working preset is
    // read afresh at every step.
    ui.LoopForeverCheck->setChecked(CurrentPreset->Loop == -1 && !CurrentPreset->FreezeAtEnd);
    ui.LoopForeverCheck->setEnabled(!ui.FreezeCheck->isChecked());
    ui.LoopSpin->setValue(Shown(ui.LoopSpin, CurrentPreset->Loop));
    ui.LoopSpin->setEnabled(!ui.LoopForeverCheck->isChecked() && !ui.FreezeCheck->isChecked());
    ui.FadeCheck->setChecked(CurrentPreset->FadeOutMS != 0);
    ui.FadeSpin->setEnabled(ui.FadeCheck->isChecked());
    ui.FadeSpin->setValue(Shown(ui.FadeSpin, CurrentPreset->FadeOutMS / MSecsPerFadeStep));
    ui.FreezeCheck->setChecked(CurrentPreset->FreezeAtEnd);
    ui.CreateButton->setEnabled(!ui.PresetNameBox->text().isEmpty());
    // Set last: a change runs Update, which compiles the form, so every box
    // must show this preset by then, not the one shown before it.
    ui.QuadCheck->setChecked(IsQuadLayout(*CurrentPreset));
}

int32_t PresetBuilder::CompiledLink() const {
    const QString Text = ui.LinkSelect->currentText();
    if (Text == NoLinkText) {
        // The link stays only while it names none of the listed presets:
        // "None" chosen over a listed one takes the link off.
        const int32_t Stored = CurrentPreset->Link;
        const bool Listed = Stored > 0 && std::any_of(CachedPresets.begin(), CachedPresets.end(),
                                                      [Stored](const Tamsel::Preset& P) { return P.PK == Stored; });
        return Listed ? 0 : Stored;
    }
    int64_t Link = 0;
    for (int I = 0; I < Text.size() && I < 255 && Text[I].isDigit() && Text[I].unicode() < 128; ++I)
        Link = std::min<int64_t>(Link * 10 + Text[I].digitValue(), std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(Link);
}

std::unique_ptr<Tamsel::Preset> PresetBuilder::CompilePreset() {
    auto P = std::make_unique<Tamsel::Preset>(*CurrentPreset);
    P->Name = KeptText(ui.PresetNameBox->text(), CurrentPreset->Name);
    P->Notes = KeptText(ui.NotesBox->text(), CurrentPreset->Notes);

    // A stored value the box cannot show stays while the box shows it clamped.
    const int32_t StoredLoop = CurrentPreset->Loop;
    const int LoopCount = ui.LoopSpin->value();
    if (ui.LoopForeverCheck->isChecked())
        P->Loop = -1;
    else
        P->Loop = StoredLoop != -1 && LoopCount == Shown(ui.LoopSpin, StoredLoop) ? StoredLoop : LoopCount;
    const int32_t StoredFade = CurrentPreset->FadeOutMS;
    const int FadeSeconds = ui.FadeSpin->value();
    if (!ui.FadeCheck->isChecked())
        P->FadeOutMS = 0;
    else if (StoredFade != 0 && FadeSeconds == Shown(ui.FadeSpin, StoredFade / MSecsPerFadeStep))
        P->FadeOutMS = StoredFade;
    else
        P->FadeOutMS = FadeSeconds * MSecsPerFadeStep;
    P->FreezeAtEnd = ui.FreezeCheck->isChecked();
    P->Link = CompiledLink();
    if (P->FreezeAtEnd)
        P->Loop = 0;

    for (size_t I = 0; I < P->Canvases.size(); ++I) {
        P->Canvases[I].Index = static_cast<uint32_t>(I);
        if (Sink != 0)
            P->Canvases[I].SinkTypes = Sink;
    }
    if (P->Volume.empty())
        P->Volume.assign(DefaultVolumes, FullVolume);

    const std::string TabID = ChosenTabKey();
    // A preset listed in several tabs keeps them all while it stays in the
    // chosen one; moved to another tab, it is listed there alone, first.
    if (!P->TabDisplayOrder.count(TabID)) {
        Tamsel::TabOrdering Entry{};
        Entry.TabID = TabID;
        Entry.Index = 0;
        P->TabDisplayOrder.clear();
        P->TabDisplayOrder.emplace(TabID, Entry);
    }

    P->SinkOptions[AudioRouting::SinkOptionsKey] = AudioRouting::Write(CheckedPlayers());
    return P;
}

std::string PresetBuilder::ChosenTabKey() const {
    const QString Tab = ui.TabBox->currentText();
    if (Tab == MainTabText)
        return std::string();
    // The key as stored, for names whose bytes are no valid UTF-8.
    const auto Named = [&Tab](const Tamsel::Preset& P) -> const std::string* {
        for (const auto& Entry : P.TabDisplayOrder)
            if (!Entry.first.empty() && TabText(Entry.first) == Tab)
                return &Entry.first;
        return nullptr;
    };
    if (const std::string* Key = Named(*CurrentPreset))
        return *Key;
    for (const Tamsel::Preset& P : CachedPresets)
        if (const std::string* Key = Named(P))
            return *Key;
    return Tab.toStdString();
}

void PresetBuilder::UpdateCachedPresets(std::vector<Tamsel::Preset>&& Presets) {
    // The link chosen in the list is kept by its preset's key.
    const int Chosen = ui.LinkSelect->currentIndex();
    const bool HadChoice = Chosen > 0 && size_t(Chosen) <= CachedPresets.size();
    const int32_t ChosenPK = HadChoice ? CachedPresets[Chosen - 1].PK : 0;

    QStringList Links{NoLinkText};
    Links.reserve(int(Presets.size()) + 1);
    int Restored = 0;
    for (const Tamsel::Preset& P : Presets) {
        if (HadChoice && Restored == 0 && P.PK == ChosenPK)
            Restored = Links.size();
        Links << LinkText(P);
    }
    // The same list (a preset state changed, not a name) is left alone: an
    // open list keeps its highlight, and the box its choice.
    if (ReplaceItems(ui.LinkSelect, Links))
        ui.LinkSelect->setCurrentIndex(Restored);

    CachedPresets = std::move(Presets);

    const QString Remembered = ui.TabBox->currentText();
    std::set<QString> Names; // ordered by UTF-16 code units, case-sensitive
    for (const Tamsel::Preset& P : CachedPresets)
        for (const auto& Entry : P.TabDisplayOrder)
            Names.insert(TabText(Entry.first));
    if (!ReplaceItems(ui.TabBox, QStringList(Names.begin(), Names.end())))
        return;
    const int Index = ui.TabBox->findText(Remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ui.TabBox->setCurrentIndex(std::max(Index, 0));
}

void PresetBuilder::OnPaneClicked(Simulator::SimulatorPaneWidget* Widgy) {
    if (!Widgy || !Widgy->Config.Canvas)
        return; // a pane already cut off its canvas
    const Tamsel::CanvasInfo& Canvas = *Widgy->Config.Canvas;
    const uint32_t Place = Canvas.Index;
    if (Canvas.Assets.size() == 1) {
        const std::unique_ptr<Tamsel::Preset> P = CompilePreset();
        if (Place < P->Canvases.size()) {
            P->Canvases[Place].Assets.clear();
            ShowPreset(*P, false);
        }
        return;
    }
    disconnect(Browser.get(), &AssetBrowser::ItemsChosen, this, nullptr);
    connect(Browser.get(), &AssetBrowser::ItemsChosen, this, [this, Place](const QStringList& SelectedAssets) {
        if (SelectedAssets.isEmpty())
            return;
        const std::string Path = AssetPaths::PathBytes(SelectedAssets.front());
        Tamsel::Size2D Picture{};
        switch (PlaceChosenAsset(Path, Place, Picture)) {
        case Placing::Placed:
            break;
        case Placing::NoMetadata:
            TLOG_ERROR << "Unable to get asset metadata for asset " << Path;
            break;
        case Placing::NoPicture:
            TLOG_ERROR << "Asset " << Path << " has no picture to place on a canvas (" << Picture.Width << "x"
                       << Picture.Height << ")";
            break;
        }
    });
    PointBrowserAtWatchPath();
    Browser->show();
}

PresetBuilder::Placing PresetBuilder::PlaceChosenAsset(const std::string& Path, uint32_t CanvasPlace,
                                                       Tamsel::Size2D& PictureSize) {
    const std::unique_ptr<Tamsel::AssetMetadata> Metadata = Cache.LookupAsset(Path);
    if (!Metadata)
        return Placing::NoMetadata;
    PictureSize = Metadata->Resolution;
    const std::unique_ptr<Tamsel::Preset> P = CompilePreset();
    if (CanvasPlace >= P->Canvases.size())
        return Placing::Placed;
    // A placement the library refuses (no picture size) changes nothing.
    if (!Simulator::PlaceAsset(P->Canvases[CanvasPlace], Tamsel::TAMSEL_ECALIGN_SCALED_CENTERED, Path,
                               Metadata->Resolution))
        return Placing::NoPicture;
    CloseBrowser();
    ShowPreset(*P, false);
    return Placing::Placed;
}

void PresetBuilder::PointBrowserAtWatchPath() {
    const auto Handle = SessionManager::Instance ? SessionManager::Instance->GetSessionByGUID(GUID) : nullptr;
    if (!Handle || !Handle->Session || !Handle->Session->Connected())
        return;
    std::vector<Tamsel::Drive> Drives;
    std::vector<std::string> WatchPaths;
    if (Handle->Session->GetDisks(Drives) != 0 || Handle->Session->GetWatchPaths(WatchPaths) != 0 || Drives.empty() ||
        WatchPaths.empty())
        return;
    const std::string& Watched = WatchPaths.front();
    const Tamsel::Drive* Best = nullptr;
    for (const Tamsel::Drive& Drive : Drives) {
        const std::string& Mount = Drive.Mountpoint;
        if (!Mount.empty() && Watched.compare(0, Mount.size(), Mount) == 0 &&
            (!Best || Mount.size() > Best->Mountpoint.size()))
            Best = &Drive;
    }
    if (Best)
        Browser->SetPath(Best->Mountpoint, Watched.substr(Best->Mountpoint.size()));
}
