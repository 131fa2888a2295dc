#pragma once
// Item delegate of the unit view's preset table: every row is 24 pixels high.

#include <QItemDelegate>

class PresetTreeDelegate : public QItemDelegate {
    Q_OBJECT

public:
    using QItemDelegate::QItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
};
