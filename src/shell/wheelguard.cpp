#include "shell/wheelguard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QSlider>
#include <QWidget>

namespace {

class WheelGuard : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() != QEvent::Wheel || static_cast<QWidget*>(Watched)->hasFocus())
            return false;
        // Qt offers an ignored wheel event to the parents in turn.
        Event->ignore();
        return true;
    }
};

template <typename Control> void GuardAll(QWidget* Root) {
    if (auto* Own = qobject_cast<Control*>(Root))
        GuardAgainstWheel(Own);
    for (Control* Found : Root->findChildren<Control*>())
        GuardAgainstWheel(Found);
}

} // namespace

void GuardAgainstWheel(QWidget* Control) {
    // A control that the wheel gives the focus would have it by the time the
    // guard looks.
    if (Control->focusPolicy() == Qt::WheelFocus)
        Control->setFocusPolicy(Qt::StrongFocus);
    Control->installEventFilter(new WheelGuard(Control));
}

void GuardSettingsAgainstWheel(QWidget* Root) {
    GuardAll<QComboBox>(Root);
    GuardAll<QAbstractSpinBox>(Root);
    GuardAll<QSlider>(Root);
}
