/*
 * Sets up the one-line prompt window: the constructor wires its buttons and keys and shows it with
 * the editor focused, and Confirm passes on the editor's text.
 */
#include "tamselview/inputform.h"

#include <QShortcut>

InputForm::InputForm(const QString& Title, const QString& Prompt) : QWidget(nullptr) {
    setupUi(this);
    Label->setText(Prompt);
    setWindowTitle(Title);
    connect(CancelButton, &QPushButton::clicked, this, &QObject::deleteLater);
    connect(OKButton, &QPushButton::clicked, this, &InputForm::Confirm);
    // The main Return key only; the keypad Enter key does not confirm.
    connect(new QShortcut(QKeySequence(Qt::Key_Return), this), &QShortcut::activated, this, &InputForm::Confirm);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QObject::deleteLater);
    Editor->setFocus();
    show();
}

InputForm::~InputForm() = default;

void InputForm::Confirm() {
    // Stored before the signal, so a slot that reads Value sees the new text.
    Value = Editor->text();
    emit FormCompleted(Value);
}
