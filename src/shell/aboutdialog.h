#pragma once
// The About window: logo, a short note on the program and a Dismiss button.
// Each one is its own top-level window and deletes itself when dismissed or
// closed.

#include "ui_aboutdialog.h"

#include <QWidget>

class AboutDialog : public QWidget {
    Q_OBJECT

public:
    AboutDialog();

    Ui::AboutDialogUI UI;

public slots:
    void OnDismissClicked();
};
