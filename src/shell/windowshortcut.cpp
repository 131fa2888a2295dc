#include "shell/windowshortcut.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QSet>

namespace {

// Whether the focused widget is a cell editor open in an item view (the
// editors live on the view's viewport). Its delegate claims Escape itself, but
// not Return or Enter, which it needs to commit the edit.
bool CellEditorHasFocus() {
    for (QWidget* W = QApplication::focusWidget(); W && !W->isWindow(); W = W->parentWidget()) {
        QWidget* Viewport = W->parentWidget();
        auto* View = qobject_cast<QAbstractItemView*>(Viewport ? Viewport->parentWidget() : nullptr);
        if (View && View->viewport() == Viewport)
            return true;
    }
    return false;
}

// Watches the whole program for the question Qt asks before it runs a
// shortcut: whether the focused widget wants the key itself. For the keys of
// window shortcuts it answers yes while a popup is open; the popup then gets
// the key as it would without the shortcut.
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
        // widget, since an open drop-down picks its item on Return here and a
        // cell editor commits on it.
        if (QApplication::activePopupWidget() || CellEditorHasFocus())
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
