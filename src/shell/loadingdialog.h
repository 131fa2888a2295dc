#pragma once
// The small progress window shown while a new unit view loads. Its maker
// shows it and passes it to MainWindow::AddView; the view's asset scan fills
// Total and Current and calls UpdateProgress.

#include "ui_loadingdialog.h"

#include <QCoreApplication>
#include <QIcon>
#include <QWidget>

class LoadingDialog : public QWidget {
    Q_OBJECT

public:
    LoadingDialog() {
        UI.setupUi(this);
        setWindowIcon(QIcon(":icons/icon.png"));
    }

    // Shows the dialog before a new unit view loads, its progress bar hidden
    // until the view's asset scan starts, and lets it paint once.
    void ShowBeforeViewLoads() {
        UI.PBar->setFormat("Downloading metadata for asset %v of %m (%p%)");
        UI.PBar->hide();
        repaint();
        show();
        QCoreApplication::processEvents();
    }

    // Shows Current of Total and lets the dialog repaint while the GUI thread
    // is busy.
    void UpdateProgress() {
        UI.PBar->setRange(0, Total);
        UI.PBar->setValue(Current);
        QCoreApplication::processEvents();
    }

    Ui::LoadingDialogUI UI;
    int Total = 0;
    int Current = 0;
};
