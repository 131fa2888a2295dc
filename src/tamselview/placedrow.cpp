#include "tamselview/placedrow.h"

#include <QAbstractItemModel>
#include <QSet>
#include <QTreeWidget>

bool PlacedRow::operator<(const QTreeWidgetItem& Other) const {
    const auto* Placed = dynamic_cast<const PlacedRow*>(&Other);
    return Placed ? Order < Placed->Order : QTreeWidgetItem::operator<(Other);
}

void PlacedRow::Place(QTreeWidget* Table, const QList<PlacedRow*>& Rows) {
    QSet<const QTreeWidgetItem*> Wanted;
    Wanted.reserve(Rows.size());
    for (int I = 0; I < Rows.size(); ++I) {
        Rows[I]->Order = I;
        Wanted.insert(Rows[I]);
    }

    // Rows that went, a run of neighbours at a time, from the bottom up;
    // when none stays, one reset does.
    QAbstractItemModel* Model = Table->model();
    int Staying = 0;
    for (int I = 0; I < Table->topLevelItemCount(); ++I)
        Staying += Wanted.contains(Table->topLevelItem(I));
    if (Staying == 0) {
        Table->clear();
    } else {
        for (int End = Table->topLevelItemCount(); End > 0;) {
            if (Wanted.contains(Table->topLevelItem(End - 1))) {
                --End;
                continue;
            }
            int Start = End - 1;
            while (Start > 0 && !Wanted.contains(Table->topLevelItem(Start - 1)))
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
        Table->insertTopLevelItems(InOrder ? At : Table->topLevelItemCount(), Run);
    }
    if (!InOrder)
        Model->sort(0);
}
