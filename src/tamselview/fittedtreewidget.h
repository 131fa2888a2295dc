#pragma once
// The tree of the unit view's preset and asset tables. Its columns that fit
// their contents fit the text of every row, not only of the rows on screen:
// the tree's own sizing measures each row through the delegate, which costs
// more than a frame on a large tab or asset list, so here the widest text of
// the column is found with the font metrics (a cache makes that a lookup per
// row) and only the row holding it is measured.

#include <QFont>
#include <QHash>
#include <QString>
#include <QTreeWidget>

class FittedTreeWidget : public QTreeWidget {
    Q_OBJECT

public:
    using QTreeWidget::QTreeWidget;
    int sizeHintForColumn(int Column) const override;

private:
    int TextWidth(const QString& Text) const;

    mutable QHash<QString, int> Widths; // in MeasuredFont
    mutable QFont MeasuredFont;
};
