#include "shell/comboitems.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStringList>

bool ReplaceItems(QComboBox* Box, const QStringList& Texts) {
    bool Same = Box->count() == Texts.size();
    for (int Index = 0; Same && Index < Texts.size(); ++Index)
        Same = Box->itemText(Index) == Texts[Index];
    if (Same)
        return false;
    QAbstractItemView* List = Box->view();
    const int HighlightedRow = List->isVisible() ? List->currentIndex().row() : -1;
    const QString Highlighted = HighlightedRow >= 0 ? Box->itemText(HighlightedRow) : QString();
    Box->clear();
    Box->addItems(Texts);
    const int Row = HighlightedRow >= 0 ? Texts.indexOf(Highlighted) : -1;
    if (Row >= 0)
        List->setCurrentIndex(Box->model()->index(Row, Box->modelColumn()));
    return true;
}
