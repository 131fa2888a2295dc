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
    ForgetFitted();
    QTreeWidget::dataChanged(TopLeft, BottomRight, Roles);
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
    if (*Found <= 0)
        return *Found;
    // The rows are top-level: only a decorated root indents them.
    return *Found + (Column == 0 && rootIsDecorated() ? indentation() : 0);
}

int FittedTreeWidget::MeasureColumn(int Column) const {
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
        if (WithIcon < 0 && !Item->icon(Column).isNull())
            WithIcon = Row;
    }
    int Hint = 0;
    for (const int Row : {Widest, WithIcon})
        if (Row >= 0)
            Hint = std::max(Hint, sizeHintForIndex(indexFromItem(topLevelItem(Row), Column)).width());
    return Hint;
}
