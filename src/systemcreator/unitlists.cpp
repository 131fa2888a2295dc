// The system creator's two unit lists and the primary's network adapters.

#include "core/log.h"
#include "core/statustext.h"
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
    Refreshing = true;
    // What was chosen is looked up in the previous list, before it goes.
    const std::optional<Tamsel::LANTamsel> Primary = ChosenUnit(UI.PrimarySelect);
    const std::optional<Tamsel::LANTamsel> Backup = ChosenUnit(UI.BackupSelect);
    LANTamsels = Tamsel::GetLANTamsels();
    Unavailable.clear();
    {
        // The pickers and adapters follow below, once.
        const QSignalBlocker Silent(UI.PrimarySelect);
        // "None" never stays the primary while a unit is listed.
        if (!ShowUnits(UI.PrimarySelect, Primary))
            UI.PrimarySelect->setCurrentIndex(LANTamsels.empty() ? 0 : 1);
    }
    if (!ShowUnits(UI.BackupSelect, Backup))
        UI.BackupSelect->setCurrentIndex(0);

    PopulateResPickers();
    PopulateNetworkWidgets();
    Refreshing = false;
    ForgetOutdatedFailure();
}

std::optional<Tamsel::LANTamsel> SystemCreator::ChosenUnit(const QComboBox* List) const {
    const std::string GUID = List->currentData().toString().toStdString();
    if (GUID.empty())
        return std::nullopt;
    for (const std::vector<Tamsel::LANTamsel>* Units : {&LANTamsels, &Unavailable})
        for (const Tamsel::LANTamsel& Unit : *Units)
            if (Unit.GUID == GUID)
                return Unit;
    return std::nullopt;
}

bool SystemCreator::IsListed(const std::string& GUID) const {
    return std::any_of(LANTamsels.begin(), LANTamsels.end(),
                       [&GUID](const Tamsel::LANTamsel& Unit) { return Unit.GUID == GUID; });
}

bool SystemCreator::ShowUnits(QComboBox* List, const std::optional<Tamsel::LANTamsel>& Chosen) {
    QStringList Texts{"None"}, ToolTips{QString()}, GUIDs{QString()};
    int Index = -1;
    for (const Tamsel::LANTamsel& Unit : LANTamsels) {
        if (Chosen && Unit.GUID == Chosen->GUID)
            Index = Texts.size();
        Texts << UnitItemText(Unit);
        ToolTips << UnitToolTip(Unit);
        GUIDs << QString::fromStdString(Unit.GUID);
    }
    // Another unit at its address is not the chosen one.
    if (Chosen && Index < 0) {
        Unavailable.push_back(*Chosen);
        Index = Texts.size();
        Texts << UnavailableItemText(*Chosen);
        ToolTips << UnitToolTip(*Chosen);
        GUIDs << QString::fromStdString(Chosen->GUID);
    }
    ReplaceItems(List, Texts, GUIDs);
    // A unit's role or nickname may change while its item stays.
    for (int Item = 1; Item < Texts.size(); ++Item)
        if (List->itemData(Item, Qt::ToolTipRole).toString() != ToolTips[Item])
            List->setItemData(Item, ToolTips[Item], Qt::ToolTipRole);
    if (Index < 1)
        return false;
    List->setCurrentIndex(Index);
    return true;
}

bool SystemCreator::GetSelectedTamsel(Tamsel::LANTamsel& Out) {
    const std::optional<Tamsel::LANTamsel> Chosen = ChosenUnit(UI.PrimarySelect);
    if (!Chosen || !IsListed(Chosen->GUID))
        return false;
    Out = *Chosen;
    return true;
}

std::string SystemCreator::UnavailableChoice(const std::vector<Tamsel::LANTamsel>& OnNetwork) const {
    for (const auto& [List, Role] : {std::pair{UI.PrimarySelect, "primary"}, std::pair{UI.BackupSelect, "backup"}}) {
        const std::optional<Tamsel::LANTamsel> Chosen = ChosenUnit(List);
        if (!Chosen)
            continue;
        const auto IsChosen = [&Chosen](const Tamsel::LANTamsel& Unit) { return Unit.GUID == Chosen->GUID; };
        const auto AtItsAddress = [&Chosen](const Tamsel::LANTamsel& Unit) { return Unit.IP == Chosen->IP; };
        if (std::any_of(OnNetwork.begin(), OnNetwork.end(), IsChosen))
            continue;
        std::string Text = std::string("The ") + Role + " unit at " + Chosen->IP + " is not on the network";
        const auto Other = std::find_if(OnNetwork.begin(), OnNetwork.end(), AtItsAddress);
        if (Other != OnNetwork.end())
            Text += " (another unit, GUID " + Other->GUID + ", is at its address)";
        return Text + ", nothing was configured.";
    }
    return {};
}

std::string SystemCreator::OtherUnitAnswering(Tamsel::Session& Session, const Tamsel::LANTamsel& Chosen,
                                              const char* Role, const char* Outcome) {
    std::string GUID, Nickname;
    if (const Tamsel::StatusCode Status = Session.GetUnitID(GUID, Nickname); Status != Tamsel::TAMSEL_STATUS_OK)
        return "Unable to tell which unit answers at " + Chosen.IP + ", got code " + StatusText(Status) + ", " +
               Outcome + ".";
    if (GUID != Chosen.GUID)
        return "The unit answering at " + Chosen.IP + " (GUID " + GUID + ") is not the " + Role +
               " unit chosen (GUID " + Chosen.GUID + "), " + Outcome + ".";
    return {};
}

bool SystemCreator::IsOwnSession(const SessionHandle& Handle, const std::string& GUID) {
    const std::unique_ptr<SessionHandle> Own = SessionManager::Instance->GetSessionByGUID(GUID);
    return Own && Own->Session == Handle.Session;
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
    // Another unit's session at the address lists none of its adapters as
    // the chosen unit's.
    const bool Own = IsOwnSession(*Handle, Primary.GUID);
    if (!Own) {
        const std::string Text = "The primary unit at " + Primary.IP + " (GUID " + Primary.GUID +
                                 ") has no session of its own there, another unit's is; its adapters are not listed";
        if (IsNewFault(Text))
            TLOG_WARNING << Text;
    }
    for (int Index = 0; Own && Index < 4; ++Index) {
        Tamsel::NetworkInfo Info{};
        if (const auto Status = Handle->Session->GetIP(Index, Info); Status != Tamsel::TAMSEL_STATUS_OK) {
            const std::string Text = "Unable to get network info for adapter ID " + std::to_string(Index);
            if (IsNewFault(Text))
                TLOG_WARNING << Text;
            // Every unit has a first adapter: a unit that does not answer
            // keeps the adapters listed and the one chosen, when they are
            // its own.
            if ((Index == 0 || Status == Tamsel::TAMSEL_STATUS_NETWORKERROR) && Primary.GUID == AdaptersListed)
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
    AdaptersListed = Primary.GUID;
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
