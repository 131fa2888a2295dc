// The preset table and the preset tabs of the unit view.

#include "tamselview.h"

#include "core/displaytext.h"
#include "core/log.h"
#include "core/presetmerge.h"
#include "core/timepositions.h"
#include "playheadwidget.h"
#include "shell/fittedtext.h"
#include "tamselview/inputform.h"
#include "tamselview/placedrow.h"
#include "tamselview/playbackframe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTabBar>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <utility>

namespace {

const QString MainTabText = "Main";

// What a new row may do: everything but accept drops (rows move between rows,
// never onto one), and no editing, since the ID cell is the row's key.
constexpr Qt::ItemFlags RowFlags = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable |
                                   Qt::ItemIsEnabled | Qt::ItemIsAutoTristate | Qt::ItemNeverHasChildren |
                                   Qt::ItemIsUserTristate;

int Column(TamselView::PresetColumn C) {
    return int(C) - 1;
}

int RowPK(const QTreeWidgetItem* Item) {
    return Item->text(Column(TamselView::PC_ID)).toInt();
}

QString TabText(const std::string& Key) {
    return Key.empty() ? MainTabText : QString::fromStdString(Key);
}

// Writes an edited preset over the unit's current copy, keeping what the unit
// view changed there while the builder was open (Opened: the builder's preset
// before the edit, if known); a preset gone from the unit is refused by the
// update.
Tamsel::StatusCode UpdateKeepingUnitChanges(Tamsel::Session& Session, const Tamsel::Preset& Edited,
                                            const Tamsel::Preset* Opened) {
    std::vector<Tamsel::Preset> Presets;
    const Tamsel::StatusCode Fetched = Session.GetPresets(Presets);
    if (Fetched != Tamsel::TAMSEL_STATUS_OK)
        return Fetched;
    const auto OnUnit =
        std::find_if(Presets.begin(), Presets.end(), [&Edited](const Tamsel::Preset& P) { return P.PK == Edited.PK; });
    return Session.UpdatePreset(OnUnit != Presets.end() ? KeepUnitChanges(Edited, Opened, *OnUnit) : Edited);
}

// The unit's presets of these PKs; a PK the unit no longer has is skipped.
std::unordered_map<int, Tamsel::Preset> PresetsOf(Tamsel::Session& Session, const std::vector<int32_t>& PKs) {
    std::unordered_map<int, Tamsel::Preset> Found;
    std::vector<Tamsel::Preset> Presets;
    if (PKs.empty() || Session.GetPresets(Presets) != Tamsel::TAMSEL_STATUS_OK)
        return Found;
    const std::set<int32_t> Wanted(PKs.begin(), PKs.end());
    for (Tamsel::Preset& P : Presets)
        if (Wanted.count(P.PK))
            Found.emplace(P.PK, std::move(P));
    return Found;
}

// A preset's row; a rebuild changes only what changed of it.
class PresetRow : public PlacedRow {
public:
    PresetRow() {
        setFlags(RowFlags);
        setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    }

    // P with its state S; ByPK finds the linked preset.
    void Show(const Tamsel::Preset& P, const Tamsel::PresetState& S,
              const std::unordered_map<int, const Tamsel::Preset*>& ByPK) {
        QString Link;
        if (P.Link >= 1) {
            const auto Linked = ByPK.find(P.Link);
            if (Linked != ByPK.end())
                Link = QString::number(P.Link) + " - " +
                       DisplayText::OneLine(QString::fromStdString(Linked->second->Name));
        }
        QStringList Texts;
        for (int C = 0; C < TamselView::PC_LINK; ++C)
            Texts << QString();
        Texts[Column(TamselView::PC_ID)] = QString::number(P.PK);
        // A row is one line high: a text of several lines is shown on one.
        Texts[Column(TamselView::PC_NAME)] = DisplayText::OneLine(QString::fromStdString(P.Name));
        Texts[Column(TamselView::PC_NOTES)] = DisplayText::OneLine(QString::fromStdString(P.Notes));
        Texts[Column(TamselView::PC_TRT)] =
            TimePositions::ClockText(TimePositions::TrimmedRunningTime(P.InPosition, P.OutPosition, S.TRT));
        Texts[Column(TamselView::PC_LOOP)] = P.Loop == -1 ? QString("∞") : QString::number(P.Loop);
        Texts[Column(TamselView::PC_LINK)] = Link;
        SetTexts(Texts);
        const RunState Now = !S.IsPlaying ? Stopped : S.IsPaused ? Paused : Playing;
        if (Now != Shown) {
            setIcon(Column(TamselView::PC_STATUS), QIcon(TamselView::GetIconForPreset(S)));
            Shown = Now;
        }
    }

private:
    enum RunState { Stopped, Playing, Paused };
    RunState Shown = Stopped; // a new row has no icon
};

} // namespace

QPixmap TamselView::GetIconForPreset(const Tamsel::PresetState& State) {
    if (State.IsPlaying)
        return QPixmap(State.IsPaused ? ":icons/pause.png" : ":icons/take.png");
    return QPixmap();
}

std::string TamselView::CurrentTabKey() const {
    if (PresetsTabBar->count() == 0)
        return std::string();
    const QString Text = TabTitle(PresetsTabBar, PresetsTabBar->currentIndex());
    return Text == MainTabText ? std::string() : Text.toStdString();
}

bool TamselView::AcceptPresets(const std::vector<Tamsel::Preset>& Fetched) {
    std::vector<Tamsel::Preset> Presets = Fetched;
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return false;

    // Without the states every preset would look stopped and unselected: the
    // table, the panels and the now-playing table stay as they are.
    const auto FetchedStates = GetPresetStates(Handle.Session);
    if (!FetchedStates)
        return false;
    const auto& States = *FetchedStates;
    std::unordered_map<int, Tamsel::TimeCode> TimeCodes;
    for (const auto& [PK, State] : States) {
        if (!State.IsPlaying)
            continue;
        Tamsel::TimeCode Code{};
        if (Handle.Session->GetTimeCode(PK, Code) == 0)
            TimeCodes[PK] = Code;
    }
    PBFrame->SetTimeCodes(TimeCodes, Presets, States);

    QScrollBar* ScrollBar = PresetsView->verticalScrollBar();
    const int ScrollPosition = ScrollBar->value();
    PresetsView->setUpdatesEnabled(false);
    ScrollBar->setUpdatesEnabled(false);

    // The tabs first: a unit whose presets are in no "Main" tab gets its
    // first tab as the current one, and that tab's rows are listed at once.
    std::set<QString> TabTexts;
    for (const Tamsel::Preset& P : Presets)
        for (const auto& Entry : P.TabDisplayOrder)
            TabTexts.insert(TabText(Entry.first));
    PresetsTabBar->setUpdatesEnabled(false);
    UpdatePresetsTabBar(TabTexts);
    PresetsTabBar->setUpdatesEnabled(true);

    const std::string Key = CurrentTabKey();
    ListedTabKey = Key;
    // The current tab's presets first, by their Index there; the others keep their order.
    auto Rank = [&Key](const Tamsel::Preset& P) {
        const auto Entry = P.TabDisplayOrder.find(Key);
        return Entry == P.TabDisplayOrder.end() ? std::make_pair(1, 0) : std::make_pair(0, Entry->second.Index);
    };
    std::stable_sort(Presets.begin(), Presets.end(),
                     [&Rank](const Tamsel::Preset& A, const Tamsel::Preset& B) { return Rank(A) < Rank(B); });

    TLOG_DEBUG << "Current tab is \"" << Key << "\".";

    std::unordered_map<int, const Tamsel::Preset*> ByPK;
    for (const Tamsel::Preset& P : Presets)
        ByPK.emplace(P.PK, &P);

    // The preset the unit selects, the last one visited when it selects
    // several: the panels, the play-head and every action show and act on it.
    const Tamsel::Preset* Selected = nullptr;
    Tamsel::PresetState SelectedState{};
    for (const Tamsel::Preset& P : Presets) {
        const auto Found = States.find(P.PK);
        if (Found != States.end() && Found->second.IsSelected) {
            Selected = &P;
            SelectedState = Found->second;
        }
    }

    // A row stays with its preset, so that what the operator is doing in the
    // table (current row, anchor, selection) outlives the rebuild.
    std::unordered_map<int, PresetRow*> Shown;
    for (int I = 0; I < PresetsView->topLevelItemCount(); ++I)
        if (auto* Row = dynamic_cast<PresetRow*>(PresetsView->topLevelItem(I)))
            Shown.emplace(RowPK(Row), Row);
    QList<PlacedRow*> Rows;
    bool SelectedRowIsNew = false;
    for (const Tamsel::Preset& P : Presets) {
        if (!P.TabDisplayOrder.count(Key))
            continue;
        const auto Found = States.find(P.PK);
        const Tamsel::PresetState S = Found != States.end() ? Found->second : Tamsel::PresetState{};
        const auto Kept = Shown.find(P.PK);
        const bool IsNew = Kept == Shown.end();
        PresetRow* Row = IsNew ? new PresetRow : Kept->second;
        if (!IsNew)
            Shown.erase(Kept); // a PK listed twice gets two rows
        Row->Show(P, S, ByPK);
        Rows << Row;
        if (Selected && P.PK == Selected->PK && IsNew)
            SelectedRowIsNew = true;
    }
    const bool SelectionMoved = (Selected ? Selected->PK : 0) != ShownPreset.PK;
    if (Selected) {
        const auto Code = TimeCodes.find(Selected->PK);
        ShowSelectedPreset(*Selected, SelectedState, Code != TimeCodes.end() ? &Code->second : nullptr);
    } else if (ShownPreset.PK != 0) {
        ShowNoSelectedPreset();
    }
    {
        // Rows that go take their selection with them: the table's selection
        // is put right below, from the unit's, and nothing of it is sent back.
        const QScopedValueRollback<bool> Following(FollowingTheUnit, true);
        PlacedRow::Place(PresetsView, Rows);
        FollowTheUnitsSelection(SelectionMoved || SelectedRowIsNew);
    }

    // Making a row current lays out the rows there were at that moment and
    // shrinks the scroll range; lay out the full table before restoring.
    PresetsView->doItemsLayout();
    ScrollBar->setValue(ScrollPosition);
    CacheBuilderPresets(std::move(Presets));
    ScrollBar->setUpdatesEnabled(true);
    PresetsView->setUpdatesEnabled(true);
    PresetsTabBar->update();
    ScrollBar->update();
    PresetsView->update();
    QCoreApplication::processEvents();
    return true;
}

void TamselView::FollowTheUnitsSelection(bool Moved) {
    // The table's selection holds the row of the preset the panels show, or
    // nothing: never rows of presets the actions would not act on. The
    // operator's rows stay as they are while they hold it. When the unit's
    // selection moves (another client, the now-playing table) or its row is
    // new, that row becomes the current one, selected alone, unless the
    // operator has it selected already; a preset with no row in this tab
    // leaves the table with no selection.
    QTreeWidgetItem* Row = ShownPreset.PK != 0 ? LookupPresetItem(ShownPreset.PK) : nullptr;
    const bool AnySelected = !PresetsView->selectedItems().isEmpty();
    if (!Row) {
        if (AnySelected)
            PresetsView->clearSelection();
    } else if (!Row->isSelected() && (Moved || AnySelected)) {
        PresetsView->setCurrentItem(Row);
    }
}

void TamselView::ShowNoSelectedPreset() {
    // Every part is given an empty preset, as if one without anything were
    // selected; the play-head goes back to its idle bar.
    ShowSelectedPreset(Tamsel::Preset{}, Tamsel::PresetState{});
}

void TamselView::ShowSelectedPreset(const Tamsel::Preset& P, const Tamsel::PresetState& S,
                                    const Tamsel::TimeCode* Code) {
    const bool NewlyShown = P.PK != ShownPreset.PK;
    ShownPreset = P;
    if (!S.IsPlaying || S.IsPaused) {
        LChannelVol->setValue(0);
        RChannelVol->setValue(0);
    }
    SetVideoSliderPlayers(P);
    UpdateVideoSliders(P);
    ShowPresetVolume(P);
    UpdateGCs(P, S);
    UpdatePresetLabels(P);
    ShowPresetInSimulator(P, S);
    if (NewlyShown)
        ShowClipOnPlayHead(P, S, Code);
    PlayHead->SetTrim(P.InPosition, P.OutPosition);
    PlayHead->IsPlaying = S.IsPlaying;
    TRTLabel->setText(TimePositions::ClockText(S.TRT));
}

void TamselView::ShowClipOnPlayHead(const Tamsel::Preset& P, const Tamsel::PresetState& S,
                                    const Tamsel::TimeCode* Code) {
    // Another preset's clip: its length, and the head where the preset is (a
    // stopped one rests at its in position, as SetBaseTRT has it), so that
    // the In and Out buttons take a place on this clip. No preset: the idle bar.
    if (P.PK == 0)
        PlayHead->SetBaseTimes(IdleTRT, IdleTRT);
    else if (!S.IsPlaying)
        PlayHead->SetBaseTimes(S.TRT, P.InPosition);
    else if (Code)
        PlayHead->SetBaseTimes(S.TRT, Code->Time);
    else
        PlayHead->SetTRT(S.TRT);
}

void TamselView::UpdatePresetsTabBar(const std::set<QString>& TabTexts) {
    std::set<QString> Kept;
    for (int I = 0; I < PresetsTabBar->count();) {
        const QString Text = TabTitle(PresetsTabBar, I);
        if (!TabTexts.count(Text)) {
            PresetsTabBar->removeTab(I);
            Kept.clear();
            I = 0;
            continue;
        }
        Kept.insert(Text);
        ++I;
    }
    for (const QString& Text : TabTexts)
        if (!Kept.count(Text))
            AddPresetTab(Text);
}

int TamselView::AddPresetTab(const QString& Text) {
    const int Index = PresetsTabBar->addTab(QString());
    SetTabTitle(PresetsTabBar, Index, Text);
    return Index;
}

int TamselView::PresetTabIndex(const QString& Text) const {
    for (int I = 0; I < PresetsTabBar->count(); ++I)
        if (TabTitle(PresetsTabBar, I) == Text)
            return I;
    return -1;
}

void TamselView::SwitchToPresetTab(QString TabName) {
    const int Index = PresetTabIndex(TabName);
    PresetsTabBar->setCurrentIndex(Index >= 0 ? Index : AddPresetTab(TabName));
}

void TamselView::RequestPresetTab(int Index) {
    // By its text: a rebuild may move the tabs before the request is served.
    if (Index < 0 || Index >= PresetsTabBar->count())
        return;
    const QString Wanted = TabTitle(PresetsTabBar, Index);
    QMetaObject::invokeMethod(
        this, [this, Wanted] { OpenPresetTab(Wanted); }, Qt::QueuedConnection);
}

void TamselView::OpenPresetTab(const QString& Wanted) {
    // The table lists the current tab, so switch before rebuilding.
    const int Index = PresetTabIndex(Wanted);
    if (Index >= 0)
        PresetsTabBar->setCurrentIndex(Index);
    if (AcceptPresetStates())
        return; // events were processed: the view may be gone
    // A drag in the table would write the order of the tab the bar shows;
    // asking again asks the unit again.
    const int Listed = PresetTabIndex(TabText(ListedTabKey));
    if (Listed >= 0)
        PresetsTabBar->setCurrentIndex(Listed);
}

int TamselView::PresetTabStep(QEvent* Event) const {
    if (Event->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        if (Key != Qt::Key_Left && Key != Qt::Key_Right)
            return 0;
        return Key == (PresetsTabBar->isRightToLeft() ? Qt::Key_Right : Qt::Key_Left) ? -1 : 1;
    }
    // Without the focus the wheel is no choice of a tab (GuardAgainstWheel).
    if (Event->type() != QEvent::Wheel || !PresetsTabBar->hasFocus())
        return 0;
    const QPoint Delta = static_cast<QWheelEvent*>(Event)->angleDelta();
    const int Notch = std::abs(Delta.x()) > std::abs(Delta.y()) ? Delta.x() : Delta.y();
    return Notch == 0 ? 0 : Notch > 0 ? -1 : 1;
}

void TamselView::UpdatePresetLabels(const Tamsel::Preset& Preset) {
    for (QLabel* Label : {CDPresetLabel, GotosPresetLabel, VideoPresetLabel}) {
        if (Preset.Name.empty())
            ShowWhole(Label, "No preset selected");
        else
            ShowElided(Label, "<b>Preset:</b> ", QString::fromStdString(Preset.Name));
    }
}

void TamselView::OnPresetSelected() {
    if (FollowingTheUnit)
        return; // the rebuild's own changes: the unit has its selection already
    const QTreeWidgetItem* Item = GetSelectedPresetItem();
    if (!Item)
        return;
    const int PK = RowPK(Item);
    TLOG_DEBUG << "Selection changed to PK " << PK;
    SessionHandle Handle = GetSessionHandle();
    std::unique_ptr<Tamsel::PresetState> State;
    if (Handle.Session)
        State = LookupPresetState(Handle.Session, PK);
    // Also a preset the unit selects among others, while the panels show
    // another of them: the unit is to select this one alone.
    const bool Taken = State && ((State->IsSelected && PK == ShownPreset.PK) ||
                                 Handle.Session->SelectPreset(PK) == Tamsel::TAMSEL_STATUS_OK);
    // The unit selects it now: the panels and the play-head show it at once,
    // so that what the next action acts on is what they show.
    std::unique_ptr<Tamsel::Preset> Preset;
    if (Taken && PK != ShownPreset.PK)
        Preset = LookupPreset(Handle.Session, PK);
    if (!Taken || (PK != ShownPreset.PK && !Preset)) {
        // The panels go on showing their preset, which the table shows again
        // (the unit's report brings the new one, if it took it); a click on
        // the row asks the unit once more.
        const QScopedValueRollback<bool> Following(FollowingTheUnit, true);
        FollowTheUnitsSelection(true);
        return;
    }
    if (Preset) {
        State->IsSelected = true;
        Tamsel::TimeCode Code{};
        const bool HasCode = State->IsPlaying && Handle.Session->GetTimeCode(PK, Code) == Tamsel::TAMSEL_STATUS_OK;
        ShowSelectedPreset(*Preset, *State, HasCode ? &Code : nullptr);
        return;
    }
    SetBaseTRT(Handle.Session, PK);
}

QTreeWidgetItem* TamselView::GetSelectedPresetItem() {
    const QList<QTreeWidgetItem*> Items = PresetsView->selectedItems();
    return Items.isEmpty() ? nullptr : Items.first();
}

QList<QTreeWidgetItem*> TamselView::GetSelectedPresetItems() {
    return PresetsView->selectedItems();
}

QTreeWidgetItem* TamselView::LookupPresetItem(int32_t PK) {
    const QString Text = QString::number(PK);
    for (int I = 0; I < PresetsView->topLevelItemCount(); ++I) {
        QTreeWidgetItem* Item = PresetsView->topLevelItem(I);
        if (Item->text(Column(PC_ID)) == Text)
            return Item;
    }
    return nullptr;
}

std::unique_ptr<Tamsel::Preset> TamselView::LookupPreset(Tamsel::Session* Session, int32_t PK) {
    std::vector<Tamsel::Preset> Presets;
    if (Session->GetPresets(Presets) != 0)
        return nullptr;
    for (Tamsel::Preset& P : Presets)
        if (P.PK == PK)
            return std::make_unique<Tamsel::Preset>(std::move(P));
    return nullptr;
}

std::unique_ptr<Tamsel::PresetState> TamselView::LookupPresetState(Tamsel::Session* Session, int32_t PK) {
    std::vector<Tamsel::PresetState> States;
    if (Session->GetPresetStates(States) != 0)
        return nullptr;
    for (const Tamsel::PresetState& S : States)
        if (S.PK == PK)
            return std::make_unique<Tamsel::PresetState>(S);
    return nullptr;
}

std::unique_ptr<Tamsel::Preset> TamselView::GetSelectedPreset(Tamsel::Session* Session) {
    SessionHandle Own;
    if (!Session) {
        Own = GetSessionHandle();
        if (!Own.Session)
            return nullptr;
        Session = Own.Session;
    }
    if (ShownPreset.PK == 0)
        return nullptr;
    return LookupPreset(Session, ShownPreset.PK);
}

std::unordered_map<int, Tamsel::Preset> TamselView::GetSelectedPresets(Tamsel::Session* Session) {
    SessionHandle Own;
    if (!Session) {
        Own = GetSessionHandle();
        if (!Own.Session)
            return {};
        Session = Own.Session;
    }
    return PresetsOf(*Session, TransportPKs());
}

std::vector<int32_t> TamselView::SelectedPresetPKs() {
    std::vector<int32_t> PKs;
    for (const QTreeWidgetItem* Item : GetSelectedPresetItems())
        PKs.push_back(RowPK(Item));
    return PKs;
}

std::vector<int32_t> TamselView::TransportPKs() {
    std::vector<int32_t> PKs = SelectedPresetPKs();
    if (PKs.empty() && ShownPreset.PK != 0)
        PKs.push_back(ShownPreset.PK);
    return PKs;
}

bool TamselView::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == PresetsTabBar) {
        const int Step = PresetTabStep(Event);
        if (Step == 0)
            return QWidget::eventFilter(Watched, Event);
        // Past the first or last tab nothing happens, as for the bar itself.
        const int Next = PresetsTabBar->currentIndex() + Step;
        if (Next >= 0 && Next < PresetsTabBar->count())
            RequestPresetTab(Next);
        Event->accept();
        return true;
    }
    // The table loses its drag object when an internal move ends (the drag
    // takes the button's release for itself).
    if (Watched == PresetsView && Event->type() == QEvent::ChildRemoved) {
        PresetRowHeld = false;
        RebuildTabOrderings();
        return true;
    }
    if (Watched == PresetsView->viewport() &&
        (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonRelease))
        PresetRowHeld = static_cast<QMouseEvent*>(Event)->buttons() & Qt::LeftButton;
    return QWidget::eventFilter(Watched, Event);
}

void TamselView::RebuildTabOrderings() {
    const QList<QTreeWidgetItem*> Rows = PresetsView->findItems("*", Qt::MatchWildcard, 0);
    if (Rows.isEmpty())
        return;
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    std::vector<Tamsel::Preset> Presets;
    if (Handle.Session->GetPresets(Presets) != 0)
        return;
    std::unordered_map<int, Tamsel::Preset*> ByPK;
    for (Tamsel::Preset& P : Presets)
        ByPK.emplace(P.PK, &P);
    const std::string Key = CurrentTabKey();
    for (int Row = 0; Row < Rows.size(); ++Row) {
        const int PK = RowPK(Rows[Row]);
        const auto Found = ByPK.find(PK);
        if (Found == ByPK.end()) {
            // A plain line, not a log line: its exact text is part of the program's output.
            Log::PlainLine(std::cerr) << "No preset " << PK << " in Items";
            continue;
        }
        Tamsel::Preset& P = *Found->second;
        const auto Entry = P.TabDisplayOrder.find(Key);
        if (Entry == P.TabDisplayOrder.end())
            continue;
        const int32_t Before = Entry->second.Index;
        Entry->second.Index = Row + 1;
        if (Entry->second.Index != Before)
            Handle.Session->UpdatePreset(P);
    }
}

void TamselView::OnPresetTabCreated(QString TabName) {
    TLOG_DEBUG << "Creating dummy preset for new tab " << TabName.toStdString();
    std::unique_ptr<Tamsel::Preset> N = NewPresetFromBuilder("Untitled preset");
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    std::vector<Tamsel::Preset> Presets;
    if (Handle.Session->GetPresets(Presets) != 0) {
        TLOG_ERROR << "Unable to fetch presets!";
        return;
    }
    int32_t Largest = 0;
    for (const Tamsel::Preset& P : Presets)
        Largest = std::max(Largest, P.PK);
    N->PK = Largest + 1;
    const std::string Key = TabName.toStdString();
    N->TabDisplayOrder.clear();
    Tamsel::TabOrdering Entry{};
    Entry.TabID = Key;
    Entry.Index = 0;
    N->TabDisplayOrder.emplace(Key, Entry);
    if (Handle.Session->CreatePreset(*N) != 0) {
        TLOG_ERROR << "Unable to create empty preset for new tab " << Key;
        return;
    }
    ShowBuilder();
    SwitchToPresetTab(TabName);
    LoadIntoBuilder(*N, true);
}

void TamselView::ToggleCreatePreset() {
    ToggleBuilder();
    LoadIntoBuilder(Tamsel::Preset{}, true);
}

void TamselView::EditSelectedPreset() {
    const QTreeWidgetItem* Item = GetSelectedPresetItem();
    EditPreset(Item ? RowPK(Item) : 0);
}

void TamselView::EditPreset(int32_t PK) {
    SessionHandle Handle = GetSessionHandle();
    const std::unique_ptr<Tamsel::Preset> P = Handle.Session && PK ? LookupPreset(Handle.Session, PK) : nullptr;
    if (!P) {
        TLOG_WARNING << "No preset selected to edit!";
        return;
    }
    LoadIntoBuilder(*P, false);
    // What the builder would save untouched: its save tells the operator's
    // edits from the unit's changes by it.
    OpenedInBuilder = CompileBuilderPreset();
    ShowBuilder();
}

void TamselView::OnCreatorDone() {
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    const std::unique_ptr<Tamsel::Preset> N = CompileBuilderPreset();
    if (!N)
        return;
    const Tamsel::StatusCode Result =
        N->PK != 0 ? UpdateKeepingUnitChanges(*Handle.Session, *N,
                                              OpenedInBuilder && OpenedInBuilder->PK == N->PK ? OpenedInBuilder.get()
                                                                                              : nullptr)
                   : Handle.Session->CreatePreset(*N);
    if (Result != 0) {
        // A plain line, not a log line: its exact text is part of the program's output.
        Log::PlainLine(std::cerr) << "Failed to create preset with Name " << N->Name;
        // The unit did not take it: the work goes back to the operator, and
        // the edit it continues keeps its snapshot.
        std::unique_ptr<Tamsel::Preset> Opened = std::move(OpenedInBuilder);
        LoadIntoBuilder(*N, false);
        OpenedInBuilder = std::move(Opened);
        ShowBuilder();
        return;
    }
    LoadIntoBuilder(Tamsel::Preset{}, true);
}

void TamselView::CloneSelectedPresets() {
    ClonePresets(SelectedPresetPKs());
}

void TamselView::ClonePresets(const std::vector<int32_t>& PKs) {
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    for (auto& [PK, P] : PresetsOf(*Handle.Session, PKs)) {
        P.PK = 0;
        P.Name += " - copy";
        Handle.Session->CreatePreset(P);
    }
}

void TamselView::DeleteSelectedPresets() {
    // PKs first: the unit's events may rebuild the table while we call it.
    DeletePresets(SelectedPresetPKs());
}

void TamselView::DeletePresets(const std::vector<int32_t>& PKs) {
    if (PKs.empty())
        return;
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    for (int32_t PK : PKs)
        Handle.Session->DeletePreset(PK);
}

void TamselView::OnPresetRightClick(QPoint Loc) {
    const QPoint Global = PresetsView->viewport()->mapToGlobal(Loc);
    // The choice acts on the rows selected now: update passes go on while the
    // menu is open, and the unit's selection may move the table's meanwhile.
    const std::vector<int32_t> PKs = SelectedPresetPKs();
    QMenu* Menu = new QMenu;
    QAction* Edit = Menu->addAction("Edit");
    Edit->setEnabled(PKs.size() <= 1);
    connect(Edit, &QAction::triggered, this, [this, PKs] { EditPreset(PKs.empty() ? 0 : PKs.front()); });
    connect(Menu->addAction("Clone"), &QAction::triggered, this, [this, PKs] { ClonePresets(PKs); });
    connect(Menu->addAction("Delete"), &QAction::triggered, this, [this, PKs] { DeletePresets(PKs); });
    Menu->exec(Global);
    delete Menu;
}

void TamselView::OpenNewTabPrompt() {
    auto* Prompt = new InputForm("Create new preset tab", "Enter a name for your new tab.");
    connect(Prompt, &InputForm::FormCompleted, this, [this, Prompt](QString Name) {
        OnPresetTabCreated(Name);
        Prompt->deleteLater();
    });
}
