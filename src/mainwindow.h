#pragma once
// The program's main window: menus and one tab per connected unit. It owns
// the unit views, one per unit GUID.

#include "TamselEnums.h"
#include "ui_mainwindow.h"

#include <QMainWindow>

#include <memory>
#include <string>
#include <unordered_map>

namespace Tamsel {
class Session;
}
class LoadingDialog;
class TamselView;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static MainWindow* Instance;

    MainWindow();
    ~MainWindow() override;

    // Makes the view and tab of the unit behind Session (whose handle the
    // caller holds), replacing an earlier view of that unit; null when the
    // unit's identity cannot be read.
    TamselView* AddView(Tamsel::Session* Session, Tamsel::SinkType Sink, LoadingDialog* Dialog);

    Ui::MainWindowUI UI;
    std::unordered_map<std::string, std::unique_ptr<TamselView>> Views;

public slots:
    void OnCreatePresetClicked();
    void OnDeletePresetClicked();
    void OnClonePresetClicked();
    void OnEditPresetClicked();
    void OnTabCloseClick(int Idx);
    void OnTabFocusChanged(int);
    void OnLoadClicked();
    void OnSaveClicked();

private:
    TamselView* CurrentView() const;
    // Runs Command with a handle of the current tab's session; nothing
    // without a tab.
    template <typename Command> void WithCurrentSession(Command&& Run);
};
