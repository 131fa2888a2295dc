#pragma once
// A window's shortcut for a key that leaves the key to an open popup (a
// drop-down list, a menu) or cell editor. Qt offers every key press to the
// shortcuts before the focused widget sees it, and neither a drop-down list
// nor a cell editor claims Enter first (a menu does; a cell editor claims only
// Escape): a plain shortcut for Escape would end the playing preset, or throw
// the builder's work away, where the operator only meant to close the list,
// and one for Enter would pause it where the operator meant to rename a mark.

#include <QShortcut>

class WindowShortcut : public QShortcut {
public:
    // A shortcut of Window (and its children) for Key without modifiers; Enter
    // stands for the keypad's Enter key.
    WindowShortcut(Qt::Key Key, QWidget* Window);
};
