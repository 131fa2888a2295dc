#pragma once
// The first window: the units found on the local network, refreshed twice a
// second while visible, and an address box. Connecting hands the unit to the
// main window and closes the chooser.

#include "ui_tamselchooser.h"

#include <QWidget>

class MainWindow;
class QTreeWidgetItem;

class TamselChooser : public QWidget {
    Q_OBJECT

public:
    explicit TamselChooser(MainWindow* Window);

    Ui::TamselChooserUI UI;
    MainWindow* Window;

public slots:
    void OnConnectClicked();
    void OnCreateClicked();
    void OnTamselSelected(QTreeWidgetItem* Selected, int);
    void RefreshLANTamsels();
};
