#include "shell/windowshortcut.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QSet>

namespace {

// An item view's state, which Qt keeps for the view's subclasses; only read.
class ViewState : public QAbstractItemView {
public:
    static bool Editing(const QAbstractItemView& View) { return (View.*(&ViewState::state))() == EditingState; }
};

// Whether the focus is in a cell editor of an item view. Its delegate claims
// Escape before the shortcuts, but not Enter, which it takes as the end of
// the edit once the key reaches the editor.
bool EditingACell() {
    for (const QWidget* Widget = QApplication::focusWidget(); Widget; Widget = Widget->parentWidget())
        if (const auto* View = qobject_cast<const QAbstractItemView*>(Widget))
            return ViewState::Editing(*View);
    return false;
}

// Watches the whole program for the question Qt asks before it runs a
// shortcut: whether the focused widget wants the key itself. For the keys of
// window shortcuts it answers yes while a popup or a cell editor is open,
// which then gets the key as it would without the shortcut.
class KeyTakenFilter : public QObject {
public:
    explicit KeyTakenFilter(QObject* Parent) : QObject(Parent) {}

    void Guard(Qt::Key Key) { Keys.insert(Key); }

    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() != QEvent::ShortcutOverride)
            return false;
        auto* Key = static_cast<QKeyEvent*>(Event);
        // The keypad's Enter carries the keypad modifier besides.
        if ((Key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !Keys.contains(Key->key()))
            return false;
        // Accepted, the key runs no shortcut; the event still goes on to the
        // widget, since an open drop-down picks its item on Return here.
        if (QApplication::activePopupWidget() || EditingACell())
            Key->accept();
        return false;
    }

private:
    QSet<int> Keys;
};

// One for the application, which owns it.
KeyTakenFilter& Filter() {
    static QPointer<KeyTakenFilter> Installed;
    if (!Installed) {
        Installed = new KeyTakenFilter(qApp);
        qApp->installEventFilter(Installed);
    }
    return *Installed;
}

} // namespace

WindowShortcut::WindowShortcut(Qt::Key Key, QWidget* Window) : QShortcut(QKeySequence(Key), Window) {
    Filter().Guard(Key);
}
