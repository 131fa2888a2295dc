#include "mainwindow.h"

#include "core/displaytext.h"
#include "core/log.h"
#include "core/viewupdateflags.h"
#include "shell/aboutdialog.h"
#include "shell/fittedtext.h"
#include "shell/tamselchooser.h"
#include "state.h"
#include "streamdeck_interface.h"
#include "systemcreator.h"
#include "tamselview.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>

#include <cassert>

MainWindow* MainWindow::Instance = nullptr;

MainWindow::MainWindow() {
    assert(Instance == nullptr);
    UI.setupUi(this);
    setWindowTitle("Tamsel Server Control");
    setWindowIcon(QIcon(":icons/icon.png"));

    connect(UI.NewMenuItem, &QAction::triggered, this, [] {
        if (SystemCreator::Instance)
            SystemCreator::Instance->show();
    });
    connect(UI.ConnectMenuItem, &QAction::triggered, this, [this] { (new TamselChooser(this))->show(); });
    connect(UI.LoadMenuItem, &QAction::triggered, this, &MainWindow::OnLoadClicked);
    connect(UI.SaveMenuItem, &QAction::triggered, this, &MainWindow::OnSaveClicked);
    connect(UI.actionQuit, &QAction::triggered, qApp, &QApplication::quit, Qt::QueuedConnection);
    connect(UI.CreatePresetMenuItem, &QAction::triggered, this, &MainWindow::OnCreatePresetClicked);
    connect(UI.EditPresetMenuItem, &QAction::triggered, this, &MainWindow::OnEditPresetClicked);
    connect(UI.ClonePresetMenuItem, &QAction::triggered, this, &MainWindow::OnClonePresetClicked);
    connect(UI.DeletePresetMenuItem, &QAction::triggered, this, &MainWindow::OnDeletePresetClicked);
    connect(UI.SoftRebootMenuItem, &QAction::triggered, this,
            [this] { WithCurrentSession([](SessionHandle& Handle) { Handle.Session->SoftRebootTamsel(); }); });
    connect(UI.RebootMenuItem, &QAction::triggered, this,
            [this] { WithCurrentSession([](SessionHandle& Handle) { Handle.Session->RebootTamsel(); }); });
    connect(UI.ShutdownMenuItem, &QAction::triggered, this,
            [this] { WithCurrentSession([](SessionHandle& Handle) { Handle.Session->ShutdownTamsel(); }); });
    connect(UI.AboutMenuItem, &QAction::triggered, this, [] { (new AboutDialog())->show(); });
    // Many tabs are narrowed before scroll buttons appear; each keeps its close button.
    UI.TamselTabs->setElideMode(Qt::ElideRight);
    connect(UI.TamselTabs, &QTabWidget::tabCloseRequested, this, &MainWindow::OnTabCloseClick);
    connect(UI.TamselTabs, &QTabWidget::currentChanged, this, &MainWindow::OnTabFocusChanged);
    // Stream Deck: the settings entry works only with an installed add-on,
    // as found at start-up.
    connect(UI.SDMenuItem, &QAction::triggered, this, [] {
        if (StreamdeckInterface::Instance)
            StreamdeckInterface::Instance->ToggleGUI();
    });
    UI.SDMenuItem->setEnabled(StreamdeckInterface::Instance && StreamdeckInterface::Instance->AddonPresent);

    Instance = this;
}

MainWindow::~MainWindow() {
    // Tabs that go with the window are no tab change to tell the Stream Deck
    // add-on of: quitting has asked it to exit, and one that has not exited
    // may not answer, each command blocking the closing program.
    disconnect(UI.TamselTabs, &QTabWidget::currentChanged, this, &MainWindow::OnTabFocusChanged);
    // Every view clears its callbacks before the window's own widgets go.
    Views.clear();
}

TamselView* MainWindow::AddView(Tamsel::Session* Session, Tamsel::SinkType Sink, LoadingDialog* Dialog) {
    std::string GUID, Nickname;
    if (Session->GetUnitID(GUID, Nickname) != Tamsel::TAMSEL_STATUS_OK)
        return nullptr;
    Views.erase(GUID);

    const std::string Host = Session->GetHost();
    auto View = std::make_unique<TamselView>(GUID, Host, Sink, Dialog);
    std::vector<Tamsel::Asset> Assets;
    Session->GetAssets(Assets);
    View->AcceptAssets(Assets);
    View->AcceptPresetStates();
    // While this view loaded, events were processed, and a second connection
    // to the unit may have added a view of it meanwhile. Only one view may
    // hold the unit's callbacks: that one goes (clearing its own) first.
    Views.erase(GUID);
    for (const auto Type : ViewUpdate::ReportedTypes)
        Session->SetStateEventCallback(Type, &TamselView::OnStateEvent, View.get());

    TamselView* Added = View.get();
    const QPointer<TamselView> Alive(Added);
    Views[GUID] = std::move(View);
    QString Title = DisplayText::FromUnit(Host);
    if (Nickname != GUID)
        Title += ":" + DisplayText::FromUnit(Nickname);
    SetTabTitle(UI.TamselTabs->tabBar(), UI.TamselTabs->addTab(Added, QString()), Title);
    show();

    std::vector<std::string> WatchPaths;
    if (Session->GetWatchPaths(WatchPaths) != Tamsel::TAMSEL_STATUS_OK)
        TLOG_ERROR << "Unable to get asset watch paths!";
    else if (WatchPaths.empty())
        Added->OnSetAssetsFolderClicked();
    // Handed back only while the window still holds the view: from here on
    // the view is the tab's, and events let run on the way (a dialog opened
    // for the unit) could close it.
    return Alive.data();
}

TamselView* MainWindow::CurrentView() const {
    return qobject_cast<TamselView*>(UI.TamselTabs->currentWidget());
}

template <typename Command> void MainWindow::WithCurrentSession(Command&& Run) {
    TamselView* View = CurrentView();
    if (!View)
        return;
    SessionHandle Handle = View->GetSessionHandle();
    if (Handle.Session)
        Run(Handle);
}

void MainWindow::OnCreatePresetClicked() {
    if (TamselView* View = CurrentView())
        View->ToggleCreatePreset();
}

void MainWindow::OnDeletePresetClicked() {
    if (TamselView* View = CurrentView())
        View->DeleteSelectedPresets();
}

void MainWindow::OnClonePresetClicked() {
    if (TamselView* View = CurrentView())
        View->CloneSelectedPresets();
}

void MainWindow::OnEditPresetClicked() {
    if (TamselView* View = CurrentView())
        View->EditSelectedPreset();
}

void MainWindow::OnTabCloseClick(int Idx) {
    auto* View = qobject_cast<TamselView*>(UI.TamselTabs->widget(Idx));
    if (!View)
        return;
    UI.TamselTabs->removeTab(Idx);
    Views.erase(View->GUID);
}

void MainWindow::OnTabFocusChanged(int) {
    // The Stream Deck add-on follows the current unit.
    TamselView* View = CurrentView();
    if (View && StreamdeckInterface::Instance)
        StreamdeckInterface::Instance->SetTargetIP(View->Host);
}

void MainWindow::OnLoadClicked() {
    WithCurrentSession([](SessionHandle& Handle) { State::Load(Handle); });
}

void MainWindow::OnSaveClicked() {
    WithCurrentSession([](SessionHandle& Handle) { State::Save(Handle); });
}
