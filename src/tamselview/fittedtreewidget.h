#pragma once
// The tree of the unit view's preset and asset tables. Its columns that fit
// their contents fit the text of every row, not only of the rows on screen:
// the tree's own sizing measures each row through the delegate, which costs
// more than a frame on a large tab or asset list, so here the widest text of
// the column is found with the font metrics (a cache makes that a lookup per
// row) and only the row holding it is measured. The header asks for each
// column more than once per refill, and again for every cell that changes: a
// column's width is kept until its rows, the columns, the font, the style or
// the icon size change. A changed text only widens its column, unless it was
// the widest one (then the column is measured again).
// A row the keys make current is scrolled into view even with auto-scroll
// off (which the preset table has, so that a drag does not scroll it).

#include <QFont>
#include <QHash>
#include <QString>
#include <QTreeWidget>

class FittedTreeWidget : public QTreeWidget {
    Q_OBJECT

public:
    explicit FittedTreeWidget(QWidget* Parent = nullptr);
    ~FittedTreeWidget() override;
    int sizeHintForColumn(int Column) const override;

protected:
    void changeEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void dataChanged(const QModelIndex& TopLeft, const QModelIndex& BottomRight,
                     const QVector<int>& Roles = QVector<int>()) override;

private:
    // A column's width and the rows it was measured from.
    struct Fit {
        int Width = 0; // without the root's indentation
        int TextWidth = -1;
        int WidestRow = -1; // the first row of the widest text
        int IconRow = -1;   // the first row with an icon
    };
    int TextWidth(const QString& Text) const;
    Fit MeasureColumn(int Column) const;
    // Takes the changed texts of rows First to Last into the column's fit;
    // false when the column must be measured again.
    bool Refit(Fit& Column, int Index, int First, int Last) const;
    void ForgetFitted() { Fitted.clear(); }

    mutable QHash<QString, int> Widths; // in MeasuredFont
    mutable QFont MeasuredFont;
    mutable QHash<int, Fit> Fitted; // by column
};
