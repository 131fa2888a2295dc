// The system creator's two unit lists and the primary's network adapters.

#include "core/log.h"
#include "core/unitnames.h"
#include "sessionmanager.h"
#include "systemcreator.h"

#include "TamselSession.h"

#include <QRegularExpression>

void SystemCreator::RefreshLANTamsels() {
    // A creation lets events in while it runs; a refresh then could select
    // another primary (the chosen one gone from the network) or other modes.
    if (!isVisible() || Creating)
        return;
    std::vector<Tamsel::LANTamsel> Units = Tamsel::GetLANTamsels();

    // Refilling PrimarySelect changes its current item, which reads the
    // adapters of whatever GetSelectedTamsel finds in the previous list.
    const QString Primary = UI.PrimarySelect->currentText();
    UI.PrimarySelect->clear();
    UI.PrimarySelect->addItem("None");
    const QString Backup = UI.BackupSelect->currentText();
    UI.BackupSelect->clear();
    UI.BackupSelect->addItem("None");
    for (const Tamsel::LANTamsel& Unit : Units) {
        const QString Text = UnitItemText(Unit);
        const QString ToolTip = UnitToolTip(Unit);
        for (QComboBox* List : {UI.PrimarySelect, UI.BackupSelect}) {
            List->addItem(Text);
            List->setItemData(List->count() - 1, ToolTip, Qt::ToolTipRole);
        }
    }

    const int BackupIndex = UI.BackupSelect->findText(Backup);
    const int PrimaryIndex = UI.PrimarySelect->findText(Primary);
    // "None" never stays the primary while a unit is listed.
    UI.PrimarySelect->setCurrentIndex(PrimaryIndex >= 1 ? PrimaryIndex : (Units.empty() ? 0 : 1));
    UI.BackupSelect->setCurrentIndex(BackupIndex >= 1 ? BackupIndex : 0);

    LANTamsels = std::move(Units);
    PopulateResPickers();
}

bool SystemCreator::GetSelectedTamsel(Tamsel::LANTamsel& Out) {
    const std::string IP = ExtractIP(UI.PrimarySelect->currentText().toStdString());
    if (IP.empty())
        return false;
    for (const Tamsel::LANTamsel& Unit : LANTamsels)
        if (Unit.IP == IP) {
            Out = Unit;
            return true;
        }
    return false;
}

namespace {

const QString Prefix = "Adapter ";

} // namespace

void SystemCreator::PopulateNetworkWidgets() {
    Tamsel::LANTamsel Primary{};
    if (!GetSelectedTamsel(Primary))
        return;
    const std::unique_ptr<SessionHandle> Handle = SessionManager::Instance->CreateSessionByIP(Primary.IP);
    if (!Handle) {
        TLOG_ERROR << "Unable to establish a connection to " << Primary.IP;
        return;
    }

    const QString Chosen = UI.AdapterBox->currentText();
    UI.AdapterBox->clear();
    QStringList Addresses;
    for (int Index = 0; Index < 4; ++Index) {
        Tamsel::NetworkInfo Info{};
        if (Handle->Session->GetIP(Index, Info) != Tamsel::TAMSEL_STATUS_OK) {
            TLOG_WARNING << "Unable to get network info for adapter ID " << Index;
            break;
        }
        UI.AdapterBox->addItem(Prefix + QString::number(Index + 1));
        Addresses << QString::fromStdString(Info.IP);
    }
    if (Addresses.size() == 4) {
        if (const int Index = UI.AdapterBox->findText(Chosen); Index >= 0)
            UI.AdapterBox->setCurrentIndex(Index);
    }
    // The address of the adapter the list ends on, never one of the previous
    // primary's.
    const int Current = UI.AdapterBox->currentIndex();
    UI.IPEdit->setText(Current >= 0 ? Addresses[Current] : QString());
}

void SystemCreator::OnAdapterBoxChanged() {
    Tamsel::LANTamsel Primary{};
    if (!GetSelectedTamsel(Primary))
        return;
    const std::unique_ptr<SessionHandle> Handle = SessionManager::Instance->CreateSessionByIP(Primary.IP);
    if (!Handle) {
        TLOG_ERROR << "Unable to establish a connection to " << Primary.IP;
        return;
    }
    const QString Text = UI.AdapterBox->currentText();
    if (!Text.startsWith(Prefix)) {
        TLOG_ERROR << "Invalid data detected! Got \"" << Text.toStdString() << "\".";
        return;
    }
    // The decimal digits after the prefix; none read as 0.
    static const QRegularExpression Digits("^[0-9]+");
    const int Number = Digits.match(Text.mid(Prefix.size())).captured().toInt();
    const int Index = Number - 1;

    Tamsel::NetworkInfo Info{};
    if (Handle->Session->GetIP(Index, Info) == Tamsel::TAMSEL_STATUS_OK)
        UI.IPEdit->setText(QString::fromStdString(Info.IP));
    else
        TLOG_WARNING << "Failed to get net info for adapter " << Index;
}
