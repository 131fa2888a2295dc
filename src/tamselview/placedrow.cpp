/*
 * Makes a tree's top-level rows match a wanted list without rebuilding the table. Place stamps
 * each wanted row with its index and the number of the call, deletes the rows left unstamped,
 * checks whether the remaining rows already stand in list order, inserts new rows, and sorts by
 * the stamped index only when the order differs. SetTexts writes only the columns that differ and
 * reports them to the view in one signal.
 */
#include "tamselview/placedrow.h"

#include <QAbstractItemModel>
#include <QSignalBlocker>
#include <QTreeWidget>

// Items that are not PlacedRows fall back to the default comparison by text.
bool PlacedRow::operator<(const QTreeWidgetItem& Other) const {
    const auto* Placed = dynamic_cast<const PlacedRow*>(&Other);
    return Placed ? Order < Placed->Order : QTreeWidgetItem::operator<(Other);
}

void PlacedRow::SetTexts(const QStringList& Texts) {
    QTreeWidget* Table = treeWidget();
    // A child row, or a row in no tree, has no top-level index to report, so its texts are set
    // plainly.
    if (!Table || parent()) {
        for (int Column = 0; Column < Texts.size(); ++Column)
            setText(Column, Texts[Column]);
        return;
    }
    QAbstractItemModel* Model = Table->model();
    int First = -1;
    int Last = -1;
    {
        // Per-column signals are blocked; one dataChanged then covers First to Last, e.g. changes
        // in columns 1 and 3 report 1 to 3.
        const QSignalBlocker Quiet(Model);
        for (int Column = 0; Column < Texts.size(); ++Column) {
            if (text(Column) == Texts[Column])
                continue;
            setText(Column, Texts[Column]);
            First = First < 0 ? Column : First;
            Last = Column;
        }
    }
    if (First < 0)
        return;
    const int Row = Table->indexOfTopLevelItem(this);
    emit Model->dataChanged(Model->index(Row, First), Model->index(Row, Last), {Qt::DisplayRole, Qt::EditRole});
}

void PlacedRow::Place(QTreeWidget* Table, const QList<PlacedRow*>& Rows) {
    // A row stamped by an earlier call is not wanted by this one.
    static unsigned Placings = 0;
    const unsigned This = ++Placings;
    for (int I = 0; I < Rows.size(); ++I) {
        Rows[I]->Order = I;
        Rows[I]->Placing = This;
    }
    auto Wanted = [This](const QTreeWidgetItem* Item) {
        const auto* Row = dynamic_cast<const PlacedRow*>(Item);
        return Row && Row->Placing == This;
    };

    // Rows that went, a run of neighbours at a time, from the bottom up;
    // when none stays, one reset does.
    QAbstractItemModel* Model = Table->model();
    const int Count = Table->topLevelItemCount();
    int Staying = 0;
    for (int I = 0; I < Count; ++I)
        Staying += Wanted(Table->topLevelItem(I));
    if (Staying == 0) {
        Table->clear();
    } else if (Staying < Count) {
        // Removing from the bottom keeps the indexes above still valid, e.g. with 5 rows and only
        // 0 and 3 wanted, 4 goes first, then 1 to 2.
        for (int End = Count; End > 0;) {
            if (Wanted(Table->topLevelItem(End - 1))) {
                --End;
                continue;
            }
            int Start = End - 1;
            while (Start > 0 && !Wanted(Table->topLevelItem(Start - 1)))
                --Start;
            Model->removeRows(Start, End - Start);
            End = Start;
        }
    }

    // The rows that stay are in the order wanted unless the unit reordered them.
    bool InOrder = true;
    int Next = 0;
    for (const PlacedRow* Row : Rows) {
        if (Row->treeWidget() == Table && Table->topLevelItem(Next++) != Row) {
            InOrder = false;
            break;
        }
    }
    // New rows, a run at a time: at their places, or at the end before the sort.
    for (int I = 0; I < Rows.size();) {
        if (Rows[I]->treeWidget()) {
            ++I;
            continue;
        }
        const int At = I;
        QList<QTreeWidgetItem*> Run;
        for (; I < Rows.size() && !Rows[I]->treeWidget(); ++I)
            Run << Rows[I];
        // In order, every earlier row of Rows already holds index 0 to I-1, so At is its final
        // place.
        Table->insertTopLevelItems(InOrder ? At : Table->topLevelItemCount(), Run);
    }
    if (!InOrder)
        Model->sort(0);
}
