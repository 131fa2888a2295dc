#pragma once
// A small window asking for one line of text. It emits FormCompleted on OK or
// Return and stays open; Cancel and Escape delete it. The caller owns it.

#include "ui_inputform.h"

#include <QString>
#include <QWidget>

class InputForm : public QWidget, public Ui::InputFormUI {
    Q_OBJECT

public:
    InputForm(const QString& Title, const QString& Prompt);
    ~InputForm() override;

    QString Value; // the confirmed text; empty until the operator confirms

signals:
    void FormCompleted(QString Value);

private:
    void Confirm();
};
