/*
 * Makes every preset table row 24 pixels high, keeping the base delegate's width.
 */
#include "tamselview/presettreedelegate.h"

QSize PresetTreeDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
    return QSize(QItemDelegate::sizeHint(Option, Index).width(), 24);
}
