#include "tamselview/fittedtreewidget.h"

#include <QFontMetrics>
#include <QIcon>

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
    // The rows are top-level: only a decorated root indents them.
    const int Indent = Column == 0 && rootIsDecorated() ? indentation() : 0;
    int Hint = 0;
    for (const int Row : {Widest, WithIcon})
        if (Row >= 0)
            Hint = std::max(Hint, sizeHintForIndex(indexFromItem(topLevelItem(Row), Column)).width() + Indent);
    return Hint;
}
