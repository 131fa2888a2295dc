// The system creator's two unit lists and the primary's network adapters.

#include "core/log.h"
#include "core/unitnames.h"
#include "sessionmanager.h"
#include "shell/comboitems.h"
#include "systemcreator.h"

#include "TamselSession.h"

#include <QRegularExpression>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

void SystemCreator::RefreshLANTamsels() {
    // A creation lets events in while it runs; a refresh then could select
    // another primary (the chosen one gone from the network) or other modes.
    if (!isVisible() || Creating)
        return;
    // What was chosen is looked up in the previous list, before it goes.
    const std::optional<Tamsel::LANTamsel> Primary = ChosenUnit(UI.PrimarySelect);
    const std::optional<Tamsel::LANTamsel> Backup = ChosenUnit(UI.BackupSelect);
    LANTamsels = Tamsel::GetLANTamsels();
    Unavailable.clear();

    QStringList Texts{"None"}, ToolTips{QString()};
    for (const Tamsel::LANTamsel& Unit : LANTamsels) {
        Texts << UnitItemText(Unit);
        ToolTips << UnitToolTip(Unit);
    }
    {
        // The pickers and adapters follow below, once.
        const QSignalBlocker Silent(UI.PrimarySelect);
        // "None" never stays the primary while a unit is listed.
        if (!ShowUnits(UI.PrimarySelect, Texts, ToolTips, Primary))
            UI.PrimarySelect->setCurrentIndex(LANTamsels.empty() ? 0 : 1);
    }
    if (!ShowUnits(UI.BackupSelect, Texts, ToolTips, Backup))
        UI.BackupSelect->setCurrentIndex(0);

    PopulateResPickers();
    PopulateNetworkWidgets();
}

std::optional<Tamsel::LANTamsel> SystemCreator::ChosenUnit(const QComboBox* List) const {
    const QString Text = List->currentText();
    for (const Tamsel::LANTamsel& Unit : LANTamsels)
        if (UnitItemText(Unit) == Text)
            return Unit;
    for (const Tamsel::LANTamsel& Unit : Unavailable)
        if (UnavailableItemText(Unit) == Text)
            return Unit;
    return std::nullopt;
}

bool SystemCreator::ShowUnits(QComboBox* List, const QStringList& Texts, const QStringList& ToolTips,
                              const std::optional<Tamsel::LANTamsel>& Chosen) {
    QStringList Items = Texts, Tips = ToolTips;
    int Index = Chosen ? Items.indexOf(UnitItemText(*Chosen)) : -1;
    if (Chosen && Index < 1) {
        Unavailable.push_back(*Chosen);
        Index = Items.size();
        Items << UnavailableItemText(*Chosen);
        Tips << UnitToolTip(*Chosen);
    }
    ReplaceItems(List, Items);
    // A unit's role or nickname may change while its item stays.
    for (int Item = 1; Item < Items.size(); ++Item)
        if (List->itemData(Item, Qt::ToolTipRole).toString() != Tips[Item])
            List->setItemData(Item, Tips[Item], Qt::ToolTipRole);
    if (Index < 1)
        return false;
    List->setCurrentIndex(Index);
    return true;
}

bool SystemCreator::GetSelectedTamsel(Tamsel::LANTamsel& Out) {
    const QString Text = UI.PrimarySelect->currentText();
    const std::string IP = ExtractIP(Text.toStdString());
    if (IP.empty() || IsUnavailableItem(Text))
        return false;
    for (const Tamsel::LANTamsel& Unit : LANTamsels)
        if (Unit.IP == IP) {
            Out = Unit;
            return true;
        }
    return false;
}

std::string SystemCreator::UnavailableChoice(const std::vector<Tamsel::LANTamsel>& OnNetwork) const {
    for (const auto& [List, Role] : {std::pair{UI.PrimarySelect, "primary"}, std::pair{UI.BackupSelect, "backup"}}) {
        const QString Text = List->currentText();
        const std::string IP = ExtractIP(Text.toStdString());
        const bool Found = std::any_of(OnNetwork.begin(), OnNetwork.end(),
                                       [&IP](const Tamsel::LANTamsel& Unit) { return Unit.IP == IP; });
        if (!IP.empty() && (IsUnavailableItem(Text) || !Found))
            return std::string("The ") + Role + " unit at " + IP + " is not on the network, nothing was configured.";
    }
    return {};
}

namespace {

const QString Prefix = "Adapter ";

} // namespace

void SystemCreator::PopulateNetworkWidgets() {
    Tamsel::LANTamsel Primary{};
    if (!GetSelectedTamsel(Primary))
        return;
    // Read again at every refresh: a fault is logged when it appears, not
    // again while it lasts.
    const auto IsNewFault = [this, &Primary](const std::string& Text) {
        const std::string Key = Primary.IP + ": " + Text;
        const bool New = Key != AdapterFault;
        AdapterFault = Key;
        return New;
    };
    const std::unique_ptr<SessionHandle> Handle = SessionManager::Instance->CreateSessionByIP(Primary.IP);
    if (!Handle) {
        const std::string Text = "Unable to establish a connection to " + Primary.IP;
        if (IsNewFault(Text))
            TLOG_ERROR << Text;
        return;
    }

    QStringList Items;
    QStringList Addresses;
    for (int Index = 0; Index < 4; ++Index) {
        Tamsel::NetworkInfo Info{};
        if (const auto Status = Handle->Session->GetIP(Index, Info); Status != Tamsel::TAMSEL_STATUS_OK) {
            const std::string Text = "Unable to get network info for adapter ID " + std::to_string(Index);
            if (IsNewFault(Text))
                TLOG_WARNING << Text;
            // Every unit has a first adapter: a unit that does not answer
            // keeps the adapters listed and the one chosen, when they are
            // its own.
            if ((Index == 0 || Status == Tamsel::TAMSEL_STATUS_NETWORKERROR) && Primary.IP == AdaptersListed)
                return;
            break;
        }
        Items << Prefix + QString::number(Index + 1);
        Addresses << QString::fromStdString(Info.IP);
    }
    if (Items.size() == 4)
        AdapterFault.clear();
    // The same adapters keep the operator's choice and an open list.
    const QString Chosen = UI.AdapterBox->currentText();
    if (ReplaceItems(UI.AdapterBox, Items))
        UI.AdapterBox->setCurrentIndex(std::max(0, UI.AdapterBox->findText(Chosen)));
    AdaptersListed = Primary.IP;
    // The address of the adapter the list ends on, never one of the previous
    // primary's.
    const int Current = UI.AdapterBox->currentIndex();
    const QString Address = Current >= 0 ? Addresses[Current] : QString();
    if (UI.IPEdit->text() != Address)
        UI.IPEdit->setText(Address);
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
