/*
 * Refills a combo box only when its items differ. It carries an open list's highlighted entry
 * across the refill by matching text and data rather than row number.
 */
#include "shell/comboitems.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStringList>

bool ReplaceItems(QComboBox* Box, const QStringList& Texts, const QStringList& Data) {
    // A Data list shorter than Texts counts as empty data for the remaining items.
    const auto DataOf = [&Data](int Index) { return Index < Data.size() ? Data[Index] : QString(); };
    const auto Holds = [Box](int Row, const QString& Text, const QString& ItemData) {
        return Box->itemText(Row) == Text && Box->itemData(Row).toString() == ItemData;
    };
    bool Same = Box->count() == Texts.size();
    for (int Index = 0; Same && Index < Texts.size(); ++Index)
        Same = Holds(Index, Texts[Index], DataOf(Index));
    if (Same)
        return false;
    QAbstractItemView* List = Box->view();
    // Read before clear(), which takes the view's current index. A closed list has nothing
    // highlighted to keep.
    const int HighlightedRow = List->isVisible() ? List->currentIndex().row() : -1;
    const QString HighlightedText = HighlightedRow >= 0 ? Box->itemText(HighlightedRow) : QString();
    const QString HighlightedData = HighlightedRow >= 0 ? Box->itemData(HighlightedRow).toString() : QString();
    Box->clear();
    int Row = -1;
    for (int Index = 0; Index < Texts.size(); ++Index) {
        const QString ItemData = DataOf(Index);
        // Empty data is stored as no data, whose toString() is empty again, so Holds still matches
        // it.
        Box->addItem(Texts[Index], ItemData.isEmpty() ? QVariant() : QVariant(ItemData));
        // The first new row with the old text and data takes the highlight, and later duplicates
        // are passed over.
        if (HighlightedRow >= 0 && Row < 0 && Holds(Index, HighlightedText, HighlightedData))
            Row = Index;
    }
    if (Row >= 0)
        List->setCurrentIndex(Box->model()->index(Row, Box->modelColumn()));
    return true;
}
