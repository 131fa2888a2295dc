// Gotos and countdowns of the selected preset.
//
// The unit names a mark by its preset's PK and its TimeMS, and acts on the
// mark of the lowest ID at that TimeMS. So each row carries the PK, map key,
// ID and TimeMS it was built from, and a rename or delete goes ahead only
// while that preset still holds that mark there and no mark of a lower ID
// shares its TimeMS; a new mark is made only at a TimeMS free for its kind.

#include "tamselview.h"

#include "core/displaytext.h"
#include "core/log.h"
#include "core/timepositions.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace {

using Marks = std::unordered_map<int32_t, Tamsel::PresetMark>;

// Item data of column 0: what the row was built from.
enum MarkRole { PKRole = Qt::UserRole, KeyRole, IDRole, TimeRole, NameRole };

struct RowMark {
    int32_t PK;
    int32_t Key;
    int32_t ID;
    int32_t TimeMS;
    QString Name;
};

RowMark MarkOfRow(const QTreeWidgetItem* Item) {
    return {Item->data(0, PKRole).toInt(), Item->data(0, KeyRole).toInt(), Item->data(0, IDRole).toInt(),
            Item->data(0, TimeRole).toInt(), Item->data(0, NameRole).toString()};
}

const char* KindName(bool IsCountdown) {
    return IsCountdown ? "countdown" : "goto";
}

int Column(TamselView::GotosColumn C) {
    return int(C) - 1;
}
int Column(TamselView::CountdownsColumn C) {
    return int(C) - 1;
}

// Map entries ordered by the marks' IDs (keys break ties).
std::vector<std::pair<int32_t, const Tamsel::PresetMark*>> SortedByID(const Marks& Map) {
    std::vector<std::pair<int32_t, const Tamsel::PresetMark*>> Sorted;
    Sorted.reserve(Map.size());
    for (const auto& [Key, Mark] : Map)
        Sorted.emplace_back(Key, &Mark);
    std::sort(Sorted.begin(), Sorted.end(), [](const auto& A, const auto& B) {
        return std::make_pair(A.second->ID, A.first) < std::make_pair(B.second->ID, B.first);
    });
    return Sorted;
}

bool SameMarks(const Marks& A, const Marks& B) {
    if (A.size() != B.size())
        return false;
    for (const auto& [Key, Mark] : A) {
        const auto Other = B.find(Key);
        if (Other == B.end() || Other->second.ID != Mark.ID || Other->second.TimeMS != Mark.TimeMS ||
            Other->second.Name != Mark.Name)
            return false;
    }
    return true;
}

// The mark the row was built from, while the preset still holds it there.
const Tamsel::PresetMark* HeldMark(const Marks& Map, const RowMark& Row) {
    const auto Found = Map.find(Row.Key);
    if (Found == Map.end() || Found->second.ID != Row.ID || Found->second.TimeMS != Row.TimeMS)
        return nullptr;
    return &Found->second;
}

// A mark of a lower ID at the same TimeMS, which the unit would act on
// instead; marks whose IDs are in Gone no longer count.
const Tamsel::PresetMark* ShadowingMark(const Marks& Map, const Tamsel::PresetMark& Mark,
                                        const std::set<int32_t>& Gone = {}) {
    for (const auto& Entry : Map) {
        const Tamsel::PresetMark& Other = Entry.second;
        if (Other.TimeMS == Mark.TimeMS && Other.ID < Mark.ID && !Gone.count(Other.ID))
            return &Other;
    }
    return nullptr;
}

const QIcon& ButIcon() {
    static const QIcon Icon(QPixmap(":icons/next.png").scaled(12, 12, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return Icon;
}

QColor RemainingColor(int64_t RemainingMS) {
    if (RemainingMS > 20999)
        return QColor("white");
    return QColor(RemainingMS <= 11000 ? "red" : "yellow");
}

// Empties the Remaining cells (not a rename: the list's signals are held).
void ClearRemaining(QTreeWidget* Countdowns) {
    const QSignalBlocker Quiet(Countdowns);
    const int RemainingColumn = Column(TamselView::CC_REMAINING);
    for (int Row = 0; Row < Countdowns->topLevelItemCount(); ++Row) {
        QTreeWidgetItem* Item = Countdowns->topLevelItem(Row);
        if (!Item->text(RemainingColumn).isEmpty())
            Item->setText(RemainingColumn, QString());
    }
}

// Only the name cell opens an editor: the ID and the position are the unit's.
class MarkNameDelegate : public QStyledItemDelegate {
public:
    MarkNameDelegate(int NameColumn, QObject* Parent) : QStyledItemDelegate(Parent), NameColumn(NameColumn) {}

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                          const QModelIndex& Index) const override {
        return Index.column() == NameColumn ? QStyledItemDelegate::createEditor(Parent, Option, Index) : nullptr;
    }

private:
    int NameColumn;
};

} // namespace

void TamselView::SetUpMarkLists() {
    // Every row is one line of text: the lists need not measure each row
    // whose Remaining cell changes.
    const std::pair<QTreeWidget*, int> Lists[] = {{GotosView, Column(GC_NAME)}, {CountdownsView, Column(CC_NAME)}};
    for (const auto& [List, NameColumn] : Lists) {
        List->setUniformRowHeights(true);
        List->setRootIsDecorated(false); // flat lists
        List->setItemDelegate(new MarkNameDelegate(NameColumn, List));
        // A long name takes the room left and is elided (its cell's tool tip
        // shows it whole), so that Position and Remaining stay in view.
        List->header()->setStretchLastSection(false);
        List->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    }
}

void TamselView::UpdateGCs(const Tamsel::Preset& Preset, const Tamsel::PresetState& State) {
    const bool SamePreset = ShownMarks.Built && ShownMarks.PK == Preset.PK;
    if (!SamePreset || ShownMarks.OutPosition != Preset.OutPosition || !SameMarks(ShownMarks.Gotos, Preset.Gotos) ||
        !SameMarks(ShownMarks.Countdowns, Preset.Countdowns)) {
        ShownMarks = ShownMarkLists{true, Preset.PK, Preset.OutPosition, Preset.Gotos, Preset.Countdowns};
        FillMarkList(GotosView, Preset, false, SamePreset);
        FillMarkList(CountdownsView, Preset, true, SamePreset);
    }
    // The lists outlive a stop: the time codes that count Remaining down end
    // with it, and its last count would stay as if still running.
    if (!State.IsPlaying)
        ClearRemaining(CountdownsView);
}

// A list of another preset starts at the top with nothing selected; the same
// preset's keeps its scroll position and the selected marks.
void TamselView::FillMarkList(QTreeWidget* List, const Tamsel::Preset& Preset, bool IsCountdown, bool KeepPlace) {
    QScrollBar* ScrollBar = List->verticalScrollBar();
    const int ScrollPosition = KeepPlace ? ScrollBar->value() : 0;
    std::set<int32_t> SelectedKeys;
    if (KeepPlace)
        for (const QTreeWidgetItem* Item : List->selectedItems())
            SelectedKeys.insert(MarkOfRow(Item).Key);

    List->setUpdatesEnabled(false);
    List->clear();
    const int NameColumn = IsCountdown ? Column(CC_NAME) : Column(GC_NAME);
    const int PositionColumn = IsCountdown ? Column(CC_POSITION) : Column(GC_POSITION);
    for (const auto& [Key, Mark] : SortedByID(IsCountdown ? Preset.Countdowns : Preset.Gotos)) {
        const QString Name = QString::fromStdString(Mark->Name);
        auto* Item = new QTreeWidgetItem;
        Item->setText(0, QString::number(Mark->ID));
        Item->setText(NameColumn, Name);
        Item->setToolTip(NameColumn, DisplayText::AsToolTip(Name));
        Item->setText(PositionColumn, TimePositions::ClockText(int64_t(Mark->TimeMS) - Preset.OutPosition));
        Item->setData(0, PKRole, Preset.PK);
        Item->setData(0, KeyRole, Key);
        Item->setData(0, IDRole, Mark->ID);
        Item->setData(0, TimeRole, Mark->TimeMS);
        Item->setData(0, NameRole, Name);
        Item->setFlags(Item->flags() | Qt::ItemIsEditable);
        List->addTopLevelItem(Item);
        Item->setSelected(SelectedKeys.count(Key) > 0);
        if (IsCountdown)
            continue;
        auto* Go = new QPushButton(ButIcon(), QString());
        Go->setMaximumSize(16, 16);
        List->setItemWidget(Item, Column(GC_GO), Go);
        const int32_t PK = Preset.PK;
        const int32_t TimeMS = Mark->TimeMS;
        connect(Go, &QPushButton::clicked, Go, [this, PK, TimeMS] {
            SessionHandle Handle = GetSessionHandle();
            if (Handle.Session)
                Handle.Session->SeekTo(PK, uint32_t(std::max(0, TimeMS)));
        });
    }
    List->doItemsLayout();
    ScrollBar->setValue(ScrollPosition);
    List->setUpdatesEnabled(true);
}

void TamselView::UpdateCountdowns(const Tamsel::Preset& Preset, const Tamsel::PresetState&,
                                  const Tamsel::TimeCode& Code) {
    // The rows may still show another preset's countdowns.
    if (!ShownMarks.Built || ShownMarks.PK != Preset.PK)
        return;
    // The Remaining cells are no rename: keep them from the rename slot.
    const QSignalBlocker Quiet(CountdownsView);
    const int RemainingColumn = Column(CC_REMAINING);
    for (int Row = 0; Row < CountdownsView->topLevelItemCount(); ++Row) {
        QTreeWidgetItem* Item = CountdownsView->topLevelItem(Row);
        // By the row's own key: a unit may give two marks one ID.
        const auto Found = Preset.Countdowns.find(MarkOfRow(Item).Key);
        if (Found == Preset.Countdowns.end())
            continue;
        const int32_t TimeMS = Found->second.TimeMS;
        const int64_t Remaining = Code.Time > TimeMS ? int64_t(Code.Time) - TimeMS : 0;
        // Most time codes change no second: leave those cells alone.
        const QString Text = TimePositions::ClockText(Remaining);
        if (Item->text(RemainingColumn) != Text)
            Item->setText(RemainingColumn, Text);
        const QColor Colour = RemainingColor(Remaining);
        if (Item->foreground(RemainingColumn).color() != Colour)
            Item->setForeground(RemainingColumn, QBrush(Colour));
    }
}

void TamselView::OnGotoChanged(QTreeWidgetItem* I, int Col) {
    if (Col == Column(GC_NAME))
        RenameMark(GotosView, I, Col, false);
}

void TamselView::OnCountdownChanged(QTreeWidgetItem* I, int Col) {
    if (Col == Column(CC_NAME))
        RenameMark(CountdownsView, I, Col, true);
}

void TamselView::RenameMark(QTreeWidget* List, QTreeWidgetItem* Item, int NameColumn, bool IsCountdown) {
    const RowMark Row = MarkOfRow(Item);
    // Without a second pass through the rename slot.
    auto ShowName = [&](const QString& Name) {
        const QSignalBlocker Quiet(List);
        Item->setText(NameColumn, Name);
    };
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    const auto Preset = LookupPreset(Handle.Session, Row.PK);
    const Tamsel::PresetMark* Mark = Preset ? HeldMark(IsCountdown ? Preset->Countdowns : Preset->Gotos, Row) : nullptr;
    if (!Mark) {
        // The mark has gone or moved: the next rebuild shows what became of it.
        ShowName(Row.Name);
        return;
    }
    if (const Tamsel::PresetMark* Shadow = ShadowingMark(IsCountdown ? Preset->Countdowns : Preset->Gotos, *Mark)) {
        TLOG_WARNING << "Not renaming " << KindName(IsCountdown) << " " << Mark->ID << " of preset " << Row.PK << ": "
                     << KindName(IsCountdown) << " " << Shadow->ID << " has the same position";
        ShowName(QString::fromStdString(Mark->Name));
        return;
    }
    const std::string NewName = Item->text(NameColumn).toStdString();
    if (NewName == Mark->Name)
        return;
    const Tamsel::StatusCode Result = IsCountdown ? Handle.Session->RenameCountdown(Row.PK, Mark->TimeMS, NewName)
                                                  : Handle.Session->RenameGoto(Row.PK, Mark->TimeMS, NewName);
    if (Result != Tamsel::TAMSEL_STATUS_OK)
        ShowName(QString::fromStdString(Mark->Name));
}

void TamselView::OnDelGotoClicked() {
    DeleteSelectedMarks(GotosView, false);
}

void TamselView::OnDelCountdownClicked() {
    DeleteSelectedMarks(CountdownsView, true);
}

void TamselView::DeleteSelectedMarks(QTreeWidget* List, bool IsCountdown) {
    std::vector<RowMark> Rows;
    for (const QTreeWidgetItem* Item : List->selectedItems())
        Rows.push_back(MarkOfRow(Item));
    if (Rows.empty())
        return;
    // Lower IDs first: of two marks at one position the unit deletes the
    // lower, so both go when both are selected.
    std::sort(Rows.begin(), Rows.end(), [](const RowMark& A, const RowMark& B) {
        return std::make_pair(A.PK, A.ID) < std::make_pair(B.PK, B.ID);
    });
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    std::vector<Tamsel::Preset> Presets;
    if (Handle.Session->GetPresets(Presets) != Tamsel::TAMSEL_STATUS_OK)
        return;
    std::unordered_map<int32_t, const Tamsel::Preset*> ByPK;
    for (const Tamsel::Preset& P : Presets)
        ByPK.emplace(P.PK, &P);

    // IDs deleted so far, per preset: a mark whose lower twin went first is
    // now the one the unit acts on.
    std::map<int32_t, std::set<int32_t>> Deleted;
    for (const RowMark& Row : Rows) {
        const auto Preset = ByPK.find(Row.PK);
        if (Preset == ByPK.end())
            continue;
        const Marks& Map = IsCountdown ? Preset->second->Countdowns : Preset->second->Gotos;
        const Tamsel::PresetMark* Mark = HeldMark(Map, Row);
        if (!Mark)
            continue;
        if (const Tamsel::PresetMark* Shadow = ShadowingMark(Map, *Mark, Deleted[Row.PK])) {
            TLOG_WARNING << "Not deleting " << KindName(IsCountdown) << " " << Mark->ID << " of preset " << Row.PK
                         << ": " << KindName(IsCountdown) << " " << Shadow->ID << " has the same position";
            continue;
        }
        const Tamsel::StatusCode Result = IsCountdown ? Handle.Session->DeleteCountdown(Row.PK, Mark->TimeMS)
                                                      : Handle.Session->DeleteGoto(Row.PK, Mark->TimeMS);
        if (Result == Tamsel::TAMSEL_STATUS_OK)
            Deleted[Row.PK].insert(Mark->ID);
    }
}

void TamselView::WithSelectedPreset(const std::function<void(Tamsel::Session&, Tamsel::Preset&)>& Act) {
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    if (const auto Preset = GetSelectedPreset(Handle.Session))
        Act(*Handle.Session, *Preset);
}

void TamselView::WithPreset(int32_t PK, const std::function<void(Tamsel::Session&, Tamsel::Preset&)>& Act) {
    if (PK == 0)
        return;
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    if (const auto Preset = LookupPreset(Handle.Session, PK))
        Act(*Handle.Session, *Preset);
}

// Reached from the play-head's menu: TimeMS is a place on the clip shown when
// the menu opened, which the unit may have replaced by another meanwhile.
void TamselView::OnScrubNewGCClicked(int32_t TimeMS, bool IsCountdown) {
    WithPreset(PlayHeadMenuPK, [&](Tamsel::Session& Session, Tamsel::Preset& Preset) {
        CreateMark(Session, Preset, TimeMS, IsCountdown);
    });
}

void TamselView::OnNewGCClicked(bool IsCountdown) {
    WithSelectedPreset([&](Tamsel::Session& Session, Tamsel::Preset& Preset) {
        const auto State = LookupPresetState(&Session, Preset.PK);
        if (!State)
            return;
        // A stopped preset gets the mark at its clip's start.
        int32_t TimeMS = State->TRT;
        if (State->IsPlaying) {
            Tamsel::TimeCode Code{};
            if (Session.GetTimeCode(Preset.PK, Code) != Tamsel::TAMSEL_STATUS_OK)
                return;
            TimeMS = Code.Time;
        }
        CreateMark(Session, Preset, TimeMS, IsCountdown);
    });
}

void TamselView::CreateMark(Tamsel::Session& Session, const Tamsel::Preset& Preset, int32_t TimeMS, bool IsCountdown) {
    const Marks& Map = IsCountdown ? Preset.Countdowns : Preset.Gotos;
    for (const auto& Entry : Map) {
        if (Entry.second.TimeMS == TimeMS) {
            TLOG_WARNING << "Preset " << Preset.PK << " has a " << KindName(IsCountdown)
                         << " at that position already (" << Entry.second.ID << ")";
            return;
        }
    }
    // Named after its position as the Position column shows it.
    const std::string Name = TimePositions::ClockText(int64_t(TimeMS) - Preset.OutPosition).toStdString();
    if (IsCountdown)
        Session.CreateCountdown(Preset.PK, TimeMS, Name);
    else
        Session.CreateGoto(Preset.PK, TimeMS, Name);
}
