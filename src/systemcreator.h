#pragma once
// The system creator: the window in which the operator picks a primary unit,
// an optional backup that mirrors it, the output modes, HDR, NDI and clean-up,
// and creates the system (configures the unit and opens its tab). main makes
// the one instance, hidden; the main window and the unit chooser show it.

#include "ui_systemcreator.h"

#include "TamselRecords.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

class MainWindow;
class QAbstractButton;
class QShowEvent;
struct SessionHandle;

namespace Tamsel {
class Session;
}

class SystemCreator : public QWidget {
    Q_OBJECT

public:
    static SystemCreator* Instance;

    explicit SystemCreator(MainWindow* Window);
    ~SystemCreator() override;

    // Refills the two unit lists from the units on the network; nothing while
    // the window is hidden or a creation runs. A chosen unit is that unit (its
    // GUID), not its address: missing from the network it stays chosen,
    // marked unavailable, until it is back, whatever other unit answers at its
    // address meanwhile. A refresh that finds the same units and adapters
    // changes no list, nor one whose primary does not answer for its adapters.
    void RefreshLANTamsels();
    // The listed unit chosen as primary; false when there is none or it is
    // unavailable.
    bool GetSelectedTamsel(Tamsel::LANTamsel& Out);
    // The pickers' choices on top of *Base (changed in place), or on a zeroed
    // state when Base is null. AudioConfig is left as it is.
    Tamsel::KonaHardwareState CompileHWState(Tamsel::KonaHardwareState* Base);
    // The hardware state of the unit's last creation whose outputs were set;
    // null for a unit no creation configured.
    const Tamsel::KonaHardwareState* LastHWStateOf(const std::string& GUID) const;

    Ui::ServerSystemCreatorUI UI;
    MainWindow* Window;
    std::vector<Tamsel::LANTamsel> LANTamsels;
    // Per unit GUID: the hardware state its last creation set.
    std::map<std::string, Tamsel::KonaHardwareState> LastHWStates;

public slots:
    void PopulateResPickers();
    void PopulateNetworkWidgets();
    void PopulateRefreshPicker();
    void OnCreateClicked();
    void OnConnectClicked();
    void OnAdapterBoxChanged();

protected:
    // A new creation starts without its destructive choices.
    void showEvent(QShowEvent* Event) override;

private:
    // True while OnCreateClicked runs: its choices stand as they were pressed.
    bool Creating = false;
    // True while RefreshLANTamsels refills the lists, whose choices pass
    // through others on the way.
    bool Refreshing = false;
    // The chosen units the last refresh did not find, as last listed.
    std::vector<Tamsel::LANTamsel> Unavailable;
    // The adapter fault PopulateNetworkWidgets logged last (unit and text),
    // so that one lasting fault is logged once.
    std::string AdapterFault;
    // The GUID of the unit whose adapters AdapterBox lists.
    std::string AdaptersListed;

    // The failure shown, the choices it was shown for, and whether its cause
    // is a chosen unit off the network (which a refresh may find back).
    std::string ShownFailure;
    QStringList ShownFailureChoices;
    bool ShownFailureOffNetwork = false;

    // SDI1ResPicker to SDI4ResPicker, output 1 first.
    std::array<QComboBox*, 4> ResPickers() const;
    // The unit chosen in a unit list (by the GUID its item carries), listed
    // or unavailable.
    std::optional<Tamsel::LANTamsel> ChosenUnit(const QComboBox* List) const;
    bool IsListed(const std::string& GUID) const;
    // Fills a unit list with the listed units' items and the unavailable item
    // of Chosen when it is not listed; selects Chosen's item. False when
    // nothing is chosen.
    bool ShowUnits(QComboBox* List, const std::optional<Tamsel::LANTamsel>& Chosen);
    // Why a creation may not start with the units chosen: one missing from
    // OnNetwork (the last refresh's units, or those found just now); empty
    // when it may.
    std::string UnavailableChoice(const std::vector<Tamsel::LANTamsel>& OnNetwork) const;
    // Why the unit answering on Session is not Chosen (another unit at its
    // address, or one that cannot tell), ending with the Outcome; empty when
    // it is.
    static std::string OtherUnitAnswering(Tamsel::Session& Session, const Tamsel::LANTamsel& Chosen, const char* Role,
                                          const char* Outcome);
    // Whether Handle holds the session the registry keeps for the unit of
    // GUID. The registry finds a session by its address, where another unit
    // may hold the one found: one sharing the address, or one that was there
    // and whose session reconnected to the unit there now.
    static bool IsOwnSession(const SessionHandle& Handle, const std::string& GUID);
    // What a creation reads: the unit lists and pickers, the boxes, and the
    // chosen units (by GUID), texts and ticks.
    std::vector<QComboBox*> ChoiceLists() const;
    std::vector<QAbstractButton*> ChoiceBoxes() const;
    QStringList Choices() const;
    // Shows the failure that ended a creation under the housekeeping boxes;
    // an empty text hides it. It stays until the choices change, or, for a
    // unit off the network, until the unit is back.
    void ShowFailure(const std::string& Text, bool OffNetwork = false);
    // Unticks the Delete boxes and chooses no backup (pushing, were one
    // chosen): what a creation would destroy is chosen anew for each.
    void ForgetDestructiveChoices();
    void ForgetOutdatedFailure();
};
