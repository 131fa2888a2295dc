/*
 * Shows the units found on the local network, refreshed every 500 ms, and fills the address box
 * from them. Connecting gets a session at the typed address from SessionManager, shows a
 * LoadingDialog and passes both to MainWindow::AddView. The chooser deletes itself once a view
 * opens. Create shows the system creator instead and closes the chooser.
 */
#include "shell/tamselchooser.h"

#include "core/displaytext.h"
#include "core/unitnames.h"
#include "mainwindow.h"
#include "sessionmanager.h"
#include "shell/appstyle.h"
#include "shell/loadingdialog.h"
#include "systemcreator.h"

#include "TamselSession.h"

#include <QFont>
#include <QHeaderView>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QPalette>
#include <QShortcut>
#include <QTimer>

#include <memory>

namespace {

// A style sheet gives the placeholder the colour of typed text: it is drawn
// at half strength of the text colour the style gives the box.
void DimPlaceholder(QLineEdit* Box) {
    // Polished first, so that the palette read is the one the style sheet gives. An alpha of 128
    // out of 255 gives half strength.
    Box->ensurePolished();
    QPalette Dimmed = Box->palette();
    for (const auto Group : {QPalette::Active, QPalette::Inactive}) {
        QColor Colour = Dimmed.color(Group, QPalette::Text);
        Colour.setAlpha(128);
        Dimmed.setColor(Group, QPalette::PlaceholderText, Colour);
    }
    Box->setPalette(Dimmed);
}

} // namespace

TamselChooser::TamselChooser(MainWindow* Window) : QWidget(nullptr), Window(Window) {
    UI.setupUi(this);
    setFont(ProgramFont(10));
    setWindowIcon(QIcon(":icons/icon.png"));
    UI.TamselFinderList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DimPlaceholder(UI.TamselIPBox);

    // Return anywhere in the window connects, not only in the address box.
    auto* ReturnShortcut = new QShortcut(QKeySequence(Qt::Key_Return), this);
    connect(ReturnShortcut, &QShortcut::activated, this, &TamselChooser::OnConnectClicked);
    connect(UI.ConnectButton, &QPushButton::clicked, this, &TamselChooser::OnConnectClicked);
    connect(UI.TamselIPBox, &QLineEdit::returnPressed, this, &TamselChooser::OnConnectClicked);
    connect(UI.CreateButton, &QPushButton::clicked, this, &TamselChooser::OnCreateClicked);
    connect(UI.CloseButton, &QPushButton::clicked, this, &QObject::deleteLater);
    connect(UI.TamselFinderList, &QTreeWidget::itemPressed, this, &TamselChooser::OnTamselSelected);
    // A double click connects straight to that row's address.
    connect(UI.TamselFinderList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* Item, int) {
        UI.TamselIPBox->setText(Item->text(0));
        OnConnectClicked();
    });

    auto* RefreshTimer = new QTimer(this);
    connect(RefreshTimer, &QTimer::timeout, this, &TamselChooser::RefreshLANTamsels);
    RefreshTimer->start(500);
    // This does nothing while the chooser is not yet shown; the timer fills the list once it is.
    RefreshLANTamsels();
}

void TamselChooser::RefreshLANTamsels() {
    if (!isVisible())
        return;
    const std::vector<Tamsel::LANTamsel> Units = Tamsel::GetLANTamsels();
    QTreeWidget* List = UI.TamselFinderList;
    // The selection is kept by address, because clear() deletes every row.
    const QList<QTreeWidgetItem*> Selected = List->selectedItems();
    const std::string SelectedIP = Selected.isEmpty() ? std::string() : Selected.first()->text(0).toStdString();

    List->clear();
    for (const auto& Unit : Units) {
        // A unit whose nickname equals its GUID is shown as having none.
        const QString Nickname = Unit.Nickname == Unit.GUID ? QString("(none)") : DisplayText::FromUnit(Unit.Nickname);
        auto* Row = new QTreeWidgetItem(
            List, {DisplayText::FromUnit(Unit.IP), Nickname, UnitTypeName(Unit.Type), UnitRoleName(Unit.CurrentRole),
                   DisplayText::FromUnit(Unit.CommunicatorVersion), DisplayText::FromUnit(Unit.APIVersion)});
        const QString ToolTip = "GUID: " + QString::fromStdString(Unit.GUID);
        for (int Column = 0; Column < List->columnCount(); ++Column)
            Row->setToolTip(Column, ToolTip);
        // Selects the row with the remembered address again, so a refresh keeps the operator's
        // choice.
        if (Unit.IP == SelectedIP)
            List->setCurrentItem(Row);
    }

    // The first unit is proposed only when nothing is selected and the address box is empty. Once
    // it holds text, refreshes leave it alone.
    if (!List->currentItem() && List->topLevelItemCount() > 0 && UI.TamselIPBox->text().isEmpty()) {
        List->setCurrentItem(List->topLevelItem(0));
        OnTamselSelected(List->topLevelItem(0), 0);
    }
}

void TamselChooser::OnTamselSelected(QTreeWidgetItem* Selected, int) {
    UI.TamselIPBox->setText(Selected->text(0));
}

void TamselChooser::OnConnectClicked() {
    const std::string IP = UI.TamselIPBox->text().toStdString();
    // Null when nothing usable answers there, and the chooser then stays as it was.
    std::unique_ptr<SessionHandle> Handle = SessionManager::Instance->CreateSessionByIP(IP);
    if (!Handle)
        return;

    // The dialog and the new view process events while they load; no second
    // connection may start from this chooser meanwhile.
    setEnabled(false);
    auto Dialog = std::make_unique<LoadingDialog>();
    Dialog->ShowBeforeViewLoads();

    // The handle, and with it the registry lock, is held while AddView loads the view.
    const bool Opened = Window->AddView(Handle->Session, Tamsel::TAMSEL_SINK_INVALID, Dialog.get()) != nullptr;

    // Without a view the chooser stays, so the operator can try again; going
    // away with the main window still hidden would end the program.
    if (Opened)
        deleteLater(); // once control is back in the event loop
    else
        setEnabled(true);
    // The dialog goes first and the handle last, so the registry lock is released only after the
    // dialog is gone.
    Dialog.reset();
    Handle.reset();
}

void TamselChooser::OnCreateClicked() {
    // Without a system creator the button does nothing and the chooser stays open.
    if (!SystemCreator::Instance)
        return;
    SystemCreator::Instance->show();
    deleteLater();
}
