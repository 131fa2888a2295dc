#pragma once
// Refilling a drop-down list that the operator may have open. Clearing a
// list takes its highlighted entry: the list stays open with nothing
// highlighted, Return then picks nothing, and the operator's next click only
// closes it.

#include <QStringList>

class QComboBox;

// Gives Box these items (with Data as their item data, where given and not
// empty) unless it holds them already, so that a refill with the same items
// keeps the box's choice and an open list its highlighted entry. When they
// changed, an open list keeps its highlighted entry while that item is still
// listed, and the caller sets the choice again. True when the items changed.
bool ReplaceItems(QComboBox* Box, const QStringList& Texts, const QStringList& Data = {});
