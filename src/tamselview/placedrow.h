#pragma once
// A row of the unit view's flat tables (presets, assets) that a refill keeps.
// A refill changes the rows in place rather than clearing the table: a row
// that stays keeps its item, so the operator's current row, selection anchor,
// selection and scroll position stay what they were, and only what changed
// costs anything.

#include <QList>
#include <QStringList>
#include <QTreeWidgetItem>

class QTreeWidget;

class PlacedRow : public QTreeWidgetItem {
public:
    PlacedRow() : QTreeWidgetItem(UserType) {}
    explicit PlacedRow(const QStringList& Texts) : QTreeWidgetItem(Texts, UserType) {}

    // Rows order by their place in the latest refill (see Place).
    bool operator<(const QTreeWidgetItem& Other) const override;

    // Shows Texts, column by column. The tree hears of the texts that
    // changed at once: each change it hears of costs it the row's height and
    // the header's widths.
    void SetTexts(const QStringList& Texts);

    // Makes Rows, in this order, the top-level rows of Table. Its rows that
    // are not among them are deleted; new rows (in no tree yet) are inserted
    // at their places; rows that stay are moved only when the order changed,
    // by sorting the model, which keeps the selection, the current row and
    // the anchor on their rows.
    static void Place(QTreeWidget* Table, const QList<PlacedRow*>& Rows);

private:
    int Order = 0;
    // Which call of Place last wanted the row.
    unsigned Placing = 0;
};
