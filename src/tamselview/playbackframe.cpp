#include "tamselview/playbackframe.h"

#include "TamselSession.h"
#include "core/displaytext.h"
#include "core/log.h"
#include "core/timepositions.h"
#include "sessionmanager.h"
#include "shell/appstyle.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <unordered_set>

namespace {

enum Column { IconColumn = 0, PKColumn = 1, NameColumn = 2, TimeColumn = 3, OutputsColumn = 4 };
constexpr int PlayerRows = 4;

QColor TimeColour(int64_t TimeLeft) {
    if (TimeLeft > 20999)
        return QColor("white");
    if (TimeLeft <= 11000)
        return QColor("red");
    return QColor("yellow");
}

// A cell the operator cannot type into: only the Time cell takes typing, and
// the ID text is the row's key for clicks and typed seeks.
QTableWidgetItem* ReadOnly(QTableWidgetItem* Item) {
    Item->setFlags(Item->flags() & ~Qt::ItemIsEditable);
    return Item;
}

// The item at (Row, Column), made empty first when the cell has none.
QTableWidgetItem* ItemAt(QTableWidget* Table, int Row, int Column) {
    if (!Table->item(Row, Column))
        Table->setItem(Row, Column, ReadOnly(new QTableWidgetItem));
    return Table->item(Row, Column);
}

bool EditorOpenOn(const QTableWidget* Table, int Row, int Column) {
    return Table->indexWidget(Table->model()->index(Row, Column)) != nullptr;
}

// A Time cell's editor keeps the key of the preset its row showed when the
// operator began typing: the row may go to another preset meanwhile.
const char* const EditedPKProperty = "EditedPK";

// Cells of the table. An empty cell would take typing (the table's default
// for cells without an item), and a typed ID would then be read as a preset
// key: only cells with an editable item open an editor. The Time text keeps
// its colour when the cell is hovered or selected, where a style sheet would
// paint the text in its own colour.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(QTableWidget* Table) : QStyledItemDelegate(Table), Table(Table) {}

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                          const QModelIndex& Index) const override {
        if (!Table->item(Index.row(), Index.column()))
            return nullptr;
        QWidget* Editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
        if (const QTableWidgetItem* PKItem = Table->item(Index.row(), PKColumn); Editor && PKItem)
            Editor->setProperty(EditedPKProperty, PKItem->text());
        return Editor;
    }

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        const QVariant Foreground = Index.data(Qt::ForegroundRole);
        if (Index.column() != TimeColumn || !Foreground.canConvert<QBrush>()) {
            QStyledItemDelegate::paint(Painter, Option, Index);
            return;
        }
        QStyleOptionViewItem Cell(Option);
        initStyleOption(&Cell, Index);
        const QWidget* Widget = Cell.widget;
        const QStyle* Style = Widget ? Widget->style() : QApplication::style();
        const int Margin = Style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Widget) + 1;
        const QRect TextRect =
            Style->subElementRect(QStyle::SE_ItemViewItemText, &Cell, Widget).adjusted(Margin, 0, -Margin, 0);
        const QString Text = Cell.text;
        Cell.text.clear();
        Style->drawControl(QStyle::CE_ItemViewItem, &Cell, Painter, Widget);
        Painter->save();
        Painter->setFont(Cell.font);
        Painter->setPen(Foreground.value<QBrush>().color());
        Painter->drawText(TextRect, int(Cell.displayAlignment),
                          QFontMetrics(Cell.font).elidedText(Text, Cell.textElideMode, TextRect.width()));
        Painter->restore();
    }

private:
    QTableWidget* Table;
};

} // namespace

PlaybackFrame::PlaybackFrame(QWidget* Parent, const std::string& FrameGUID)
    : QWidget(Parent), GUID(FrameGUID), Layout(new QVBoxLayout), Table(new QTableWidget(PlayerRows, 5)) {
    setFont(ProgramFont(12));
    setLayout(Layout);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);

    connect(Table, &QTableWidget::itemChanged, this, &PlaybackFrame::OnCellActivated);
    connect(Table, &QTableWidget::itemClicked, this, &PlaybackFrame::OnCellClicked);

    Table->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    Table->setObjectName("PlaybackFrame");
    Table->setGridStyle(Qt::DotLine);
    Table->setSelectionMode(QAbstractItemView::NoSelection);
    Table->setFocusPolicy(Qt::NoFocus);
    Table->setItemDelegate(new CellDelegate(Table));
    Table->setHorizontalHeaderLabels({"", "ID", "Preset Name", "Time", "Outputs"});
    Table->setVerticalHeaderLabels({"P1", "P2", "P3", "P4"});
    Table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    QHeaderView* Top = Table->horizontalHeader();
    Top->setSectionsClickable(false);
    Top->setSectionResizeMode(QHeaderView::Fixed);
    Top->resizeSection(PKColumn, 24);
    Top->resizeSection(IconColumn, 24);
    Top->resizeSection(NameColumn, 220);
    Top->resizeSection(TimeColumn, 128);
    Top->setStretchLastSection(false);
    Top->setObjectName("TopPlaybackFrameHeader");
    QHeaderView* Side = Table->verticalHeader();
    Side->setSectionsClickable(false);
    Side->setSectionsMovable(false);
    Side->setSectionResizeMode(QHeaderView::Fixed);
    Side->setFont(ProgramFont(16));

    Table->resizeColumnToContents(IconColumn);
    Table->resizeColumnToContents(OutputsColumn);
    Layout->addWidget(Table, 1);
    Table->repaint();
    QCoreApplication::processEvents(); // header sizes are final only now

    setFixedSize(Top->length() + 2 * Side->width(), 3 * Top->height() + Side->length());
}

PlaybackFrame::~PlaybackFrame() = default;

bool PlaybackFrame::HasFocus() {
    // The table itself takes no focus; a cell editor inside it does.
    const QWidget* Focused = QApplication::focusWidget();
    return Table->hasFocus() || (Focused && Table->isAncestorOf(Focused));
}

void PlaybackFrame::SetTimeCodes(const TimeCodeMap& TimeCodes, const std::vector<Tamsel::Preset>& Presets,
                                 const PresetStateMap& States) {
    static const std::unordered_map<int, int> PlayerIndexes = {{Tamsel::TAMSEL_PLAYER_1, 0},
                                                               {Tamsel::TAMSEL_PLAYER_2, 1},
                                                               {Tamsel::TAMSEL_PLAYER_3, 2},
                                                               {Tamsel::TAMSEL_PLAYER_4, 3}};
    int UsedPlayers = 0;
    int ActiveRows = 0; // rows given a Time and Outputs cell in this pass
    const QColor Transparent(Qt::transparent);

    for (const Tamsel::Preset& P : Presets) {
        const auto State = States.find(P.PK);
        if (State == States.end()) {
            TLOG_WARNING << "No PState for preset PK " << P.PK << ", this shouldn't happen!";
            continue;
        }
        const Tamsel::PresetState& S = State->second;
        if (!S.IsPlaying)
            continue;
        const QColor Selection = S.IsSelected ? QColor("#AE602C") : Transparent;
        const QBrush SolidSelection(Selection, Qt::SolidPattern);
        QLinearGradient Gradient(QPointF(0, 0), QPointF(100, 100));
        Gradient.setColorAt(0, Selection);
        Gradient.setColorAt(1, Transparent);
        const QIcon Icon(S.IsPaused ? ":icons/pause.png" : ":icons/take.png");
        const QString PKText = QString::number(P.PK);
        const QString Name = QString::fromStdString(P.Name);
        const QString NameToolTip = DisplayText::AsToolTip(Name);
        const QString NameLine = DisplayText::OneLine(Name);

        for (uint32_t I = 0; I < P.Canvases.size(); ++I) {
            const Tamsel::CanvasInfo& Canvas = P.Canvases[I];
            if (Canvas.Assets.empty() || Canvas.Assets.front().FullPath.empty())
                continue;
            const Tamsel::Player CanvasPlayers = P.GetPlayersForCanvas(I);
            const std::vector<int32_t> Players = Tamsel::PlayersToIntegers(CanvasPlayers);
            UsedPlayers |= CanvasPlayers;
            const Tamsel::Player Active = P.GetActivePlayerForCanvas(I);
            if (Active == 0)
                continue;
            const std::vector<int32_t> ActiveIndexes = Tamsel::PlayersToIntegers(Active);
            if (ActiveIndexes.empty())
                continue;
            const int A = ActiveIndexes.front();
            ActiveRows |= 1 << A;

            for (int32_t U : Players) {
                Table->setItem(U, PKColumn, ReadOnly(new QTableWidgetItem(PKText)));
                Table->setItem(U, IconColumn, ReadOnly(U == A ? new QTableWidgetItem(Icon, "") : new QTableWidgetItem));
                auto* NameItem = ReadOnly(new QTableWidgetItem(NameLine));
                NameItem->setForeground(QColor(U == A ? "#FFFFFF" : "#7F7F7F"));
                NameItem->setToolTip(NameToolTip); // the column elides a long name
                Table->setItem(U, NameColumn, NameItem);
            }

            // The operator may be typing into the Time cell: leave it alone
            // then, and only then (a click or a cancelled edit leaves the cell
            // current, and it must go on counting).
            const auto Code = TimeCodes.find(P.PK);
            if (Code != TimeCodes.end() && Code->second.Time >= 1 && !EditorOpenOn(Table, A, TimeColumn)) {
                const int64_t TimeLeft = int64_t(Code->second.Time) - P.OutPosition;
                auto* TimeItem = new QTableWidgetItem(TimePositions::StrictClockText(TimeLeft));
                TimeItem->setForeground(TimeColour(TimeLeft));
                TimeItem->setFont(ProgramFont(14));
                Table->setItem(A, TimeColumn, TimeItem);
            }

            QStringList Outputs;
            for (int32_t U : Players)
                Outputs << QString::number(U + 1);
            Table->setItem(A, OutputsColumn, ReadOnly(new QTableWidgetItem(Outputs.join(' '))));

            for (int32_t V : Players) {
                ItemAt(Table, V, IconColumn)->setBackground(SolidSelection);
                ItemAt(Table, V, PKColumn)->setBackground(SolidSelection);
                ItemAt(Table, V, NameColumn)->setBackground(QBrush(Gradient));
            }
        }
    }

    for (const auto& [Bit, Row] : PlayerIndexes) {
        if (!(UsedPlayers & Bit)) {
            for (int Col = 0; Col < Table->columnCount(); ++Col)
                delete Table->takeItem(Row, Col);
        } else if (!(ActiveRows & (1 << Row))) {
            // A row that only follows another player (a linked preset of
            // another layout took it over) keeps no time or outputs of the
            // preset before, unless the operator is typing there.
            if (!EditorOpenOn(Table, Row, TimeColumn))
                delete Table->takeItem(Row, TimeColumn);
            delete Table->takeItem(Row, OutputsColumn);
        }
    }
}

void PlaybackFrame::OnCellClicked(QTableWidgetItem* Item) {
    const int Row = Item->row();
    const int Col = Item->column();
    if (Col == TimeColumn)
        return; // clicks there are for editing
    TLOG_DEBUG << "Cell at row " << Row << " and col " << Col << " clicked";
    const QTableWidgetItem* PKItem = Table->item(Row, PKColumn);
    if (!PKItem) {
        TLOG_WARNING << "No such PK item at row " << Row;
        return;
    }
    bool IsKey = false;
    const int PK = PKItem->text().toInt(&IsKey);
    if (!IsKey) {
        TLOG_WARNING << "No such PK item at row " << Row;
        return;
    }
    TLOG_DEBUG << "Got PK " << PK << " with text " << PKItem->text().toStdString();
    auto Handle = SessionManager::Instance ? SessionManager::Instance->GetSessionByGUID(GUID) : nullptr;
    if (Handle && Handle->Session)
        Handle->Session->SelectPreset(PK);
}

void PlaybackFrame::OnCellActivated(QTableWidgetItem* Item) {
    // Only a finished edit of a Time cell acts; SetTimeCodes changes items with no editor open.
    if (Item->column() != TimeColumn || !EditorOpenOn(Table, Item->row(), Item->column()))
        return;
    const QString EditedPK =
        Table->indexWidget(Table->model()->index(Item->row(), TimeColumn))->property(EditedPKProperty).toString();
    TLOG_DEBUG << "Entered";
    Table->setCurrentCell(0, 0); // lets SetTimeCodes update the Time cell again
    const std::string Typed = Item->text().toStdString();
    // The cell counts past a day for a long clip, and a time is read as it shows one.
    const TimePositions::TypedTime Time = TimePositions::ReadLongTypedTime(Typed);
    const QTableWidgetItem* PKItem = Table->item(Item->row(), PKColumn);
    if (!PKItem) {
        TLOG_ERROR << "No PKItem corresponding to Time item!";
        return;
    }
    const int PK = PKItem->text().toInt();
    // The time was typed for the preset the row showed then, which has left
    // it: neither that one nor the one there now is what the operator meant.
    if (EditedPK != PKItem->text()) {
        TLOG_WARNING << "Preset " << EditedPK.toStdString() << " left its row: \"" << Typed << "\", not seeking PK "
                     << EditedPK.toStdString();
        return;
    }
    // Seeking on a text that is no time would send the preset to its out point.
    if (!Time.Valid) {
        TLOG_WARNING << "Not a time: \"" << Typed << "\", not seeking PK " << PK;
        return;
    }
    auto Handle = SessionManager::Instance ? SessionManager::Instance->GetSessionByGUID(GUID) : nullptr;
    if (!Handle || !Handle->Session)
        return;
    std::vector<Tamsel::Preset> Presets;
    if (Handle->Session->GetPresets(Presets) != 0) {
        TLOG_ERROR << "Unable to get presets!";
        return;
    }
    const auto Found =
        std::find_if(Presets.begin(), Presets.end(), [PK](const Tamsel::Preset& P) { return P.PK == PK; });
    if (Found == Presets.end()) {
        TLOG_WARNING << "No preset corresponding to PK " << PK;
        return;
    }
    const int64_t Target = int64_t(Time.MSecs) + Found->OutPosition;
    // Any time up to the clip's length; past it the preset would be sent
    // beyond its clip's start.
    std::vector<Tamsel::PresetState> States;
    if (Handle->Session->GetPresetStates(States) != 0) {
        TLOG_ERROR << "Unable to get preset states!";
        return;
    }
    const auto State =
        std::find_if(States.begin(), States.end(), [PK](const Tamsel::PresetState& S) { return S.PK == PK; });
    if (State == States.end()) {
        TLOG_WARNING << "No preset corresponding to PK " << PK;
        return;
    }
    if (Target > State->TRT) {
        TLOG_WARNING << "Longer than the clip: \"" << Typed << "\", not seeking PK " << PK;
        return;
    }
    if (Handle->Session->SeekTo(PK, uint32_t(Target)) != 0)
        TLOG_WARNING << "Unable to seek to Abs " << Target << " for PK " << PK;
}
