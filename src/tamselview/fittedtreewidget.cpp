#include "tamselview/fittedtreewidget.h"

#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QPersistentModelIndex>

#include <algorithm>

namespace {

// Texts change little from one rebuild to the next; past this many the cache
// starts again rather than grow with every name a unit ever had.
constexpr int MaxCachedWidths = 50000;

// The delegate shows a text of several lines line by line: its width is
// that of its widest line.
int WidestLine(const QFontMetrics& Metrics, const QString& Text) {
    if (!Text.contains('\n') && !Text.contains(QChar::LineSeparator))
        return Metrics.horizontalAdvance(Text);
    int Widest = 0;
    const QString Lines = QString(Text).replace(QChar::LineSeparator, '\n');
    for (const QStringRef& Line : Lines.splitRef('\n'))
        Widest = std::max(Widest, Metrics.horizontalAdvance(Line.toString()));
    return Widest;
}

// Read as it is: most rows have none, and making a QIcon of each would cost
// a measure of a large table more than its texts.
bool HasIcon(const QTreeWidgetItem& Item, int Column) {
    const QVariant Icon = Item.data(Column, Qt::DecorationRole);
    return Icon.isValid() && !Icon.isNull();
}

} // namespace

FittedTreeWidget::FittedTreeWidget(QWidget* Parent) : QTreeWidget(Parent) {
    // Forgotten both before and after each change, so that no width measured
    // in between outlives it. Data changes come through dataChanged, which
    // the tree hears before anything that could ask for a width.
    const QAbstractItemModel* Model = model();
    for (const auto Signal : {&QAbstractItemModel::rowsAboutToBeInserted, &QAbstractItemModel::rowsInserted,
                              &QAbstractItemModel::rowsAboutToBeRemoved, &QAbstractItemModel::rowsRemoved,
                              &QAbstractItemModel::columnsAboutToBeInserted, &QAbstractItemModel::columnsInserted,
                              &QAbstractItemModel::columnsAboutToBeRemoved, &QAbstractItemModel::columnsRemoved})
        connect(Model, Signal, this, &FittedTreeWidget::ForgetFitted);
    connect(Model, &QAbstractItemModel::modelAboutToBeReset, this, &FittedTreeWidget::ForgetFitted);
    connect(Model, &QAbstractItemModel::modelReset, this, &FittedTreeWidget::ForgetFitted);
    connect(Model, &QAbstractItemModel::layoutAboutToBeChanged, this, &FittedTreeWidget::ForgetFitted);
    connect(Model, &QAbstractItemModel::layoutChanged, this, &FittedTreeWidget::ForgetFitted);
    connect(this, &QAbstractItemView::iconSizeChanged, this, &FittedTreeWidget::ForgetFitted);
}

FittedTreeWidget::~FittedTreeWidget() {
    // The model goes with the tree's base and clears itself on the way.
    disconnect(model(), nullptr, this, nullptr);
}

void FittedTreeWidget::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange)
        ForgetFitted();
    QTreeWidget::changeEvent(Event);
}

void FittedTreeWidget::keyPressEvent(QKeyEvent* Event) {
    const QPersistentModelIndex Before = currentIndex();
    QTreeWidget::keyPressEvent(Event);
    // Auto-scroll also brings the current row into view; without it the
    // keys would move the current row off screen.
    if (!hasAutoScroll() && currentIndex().isValid() && currentIndex() != Before)
        scrollTo(currentIndex());
}

void FittedTreeWidget::dataChanged(const QModelIndex& TopLeft, const QModelIndex& BottomRight,
                                   const QVector<int>& Roles) {
    // A refill changes a few cells of thousands: only a text of the rows at
    // the top level is taken in as it is; anything else is measured anew.
    const bool TextsOnly = !Roles.isEmpty() && !TopLeft.parent().isValid() &&
                           std::all_of(Roles.begin(), Roles.end(),
                                       [](int Role) { return Role == Qt::DisplayRole || Role == Qt::EditRole; });
    for (int Column = TopLeft.column(); Column <= BottomRight.column(); ++Column) {
        const auto Found = Fitted.find(Column);
        if (Found != Fitted.end() && !(TextsOnly && Refit(*Found, Column, TopLeft.row(), BottomRight.row())))
            Fitted.erase(Found);
    }
    // For more than one cell the base class repaints every row on screen; for
    // the cells of one row (a refill tells of them at once) those cells do.
    if (TopLeft != BottomRight && TopLeft.row() == BottomRight.row() && TopLeft.parent() == BottomRight.parent()) {
        QTreeWidget::dataChanged(TopLeft, TopLeft, Roles);
        for (int Column = TopLeft.column() + 1; Column <= BottomRight.column(); ++Column)
            update(TopLeft.siblingAtColumn(Column));
        return;
    }
    QTreeWidget::dataChanged(TopLeft, BottomRight, Roles);
}

bool FittedTreeWidget::Refit(Fit& Column, int Index, int First, int Last) const {
    for (int Row = First; Row <= Last; ++Row) {
        const QTreeWidgetItem* Item = topLevelItem(Row);
        if (!Item || Row == Column.WidestRow || Row == Column.IconRow || HasIcon(*Item, Index))
            return false;
        const int Width = TextWidth(Item->text(Index));
        if (Width > Column.TextWidth) {
            Column.TextWidth = Width;
            Column.WidestRow = Row;
            Column.Width = std::max(Column.Width, sizeHintForIndex(indexFromItem(Item, Index)).width());
        }
    }
    return true;
}

int FittedTreeWidget::TextWidth(const QString& Text) const {
    if (MeasuredFont != font() || Widths.size() > MaxCachedWidths) {
        Widths.clear();
        MeasuredFont = font();
    }
    auto Found = Widths.constFind(Text);
    if (Found == Widths.constEnd())
        Found = Widths.insert(Text, WidestLine(QFontMetrics(MeasuredFont), Text));
    return *Found;
}

int FittedTreeWidget::sizeHintForColumn(int Column) const {
    auto Found = Fitted.constFind(Column);
    if (Found == Fitted.constEnd())
        Found = Fitted.insert(Column, MeasureColumn(Column));
    if (Found->Width <= 0)
        return Found->Width;
    // The rows are top-level: only a decorated root indents them.
    return Found->Width + (Column == 0 && rootIsDecorated() ? indentation() : 0);
}

FittedTreeWidget::Fit FittedTreeWidget::MeasureColumn(int Column) const {
    int Widest = -1;
    int WidestWidth = -1;
    int WithIcon = -1;
    for (int Row = 0; Row < topLevelItemCount(); ++Row) {
        const QTreeWidgetItem* Item = topLevelItem(Row);
        const int Width = TextWidth(Item->text(Column));
        if (Width > WidestWidth) {
            WidestWidth = Width;
            Widest = Row;
        }
        if (WithIcon < 0 && HasIcon(*Item, Column))
            WithIcon = Row;
    }
    Fit Measured{0, WidestWidth, Widest, WithIcon};
    for (const int Row : {Widest, WithIcon})
        if (Row >= 0)
            Measured.Width =
                std::max(Measured.Width, sizeHintForIndex(indexFromItem(topLevelItem(Row), Column)).width());
    return Measured;
}
