#pragma once
// The system creator: the window in which the operator picks a primary unit,
// an optional backup that mirrors it, the output modes, HDR, NDI and clean-up,
// and creates the system (configures the unit and opens its tab). main makes
// the one instance, hidden; the main window and the unit chooser show it.

#include "ui_systemcreator.h"

#include "TamselRecords.h"

#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <vector>

class MainWindow;

class SystemCreator : public QWidget {
    Q_OBJECT

public:
    static SystemCreator* Instance;

    explicit SystemCreator(MainWindow* Window);
    ~SystemCreator() override;

    // Refills the two unit lists from the units on the network; nothing while
    // the window is hidden or a creation runs.
    void RefreshLANTamsels();
    // The listed unit chosen as primary; false when there is none.
    bool GetSelectedTamsel(Tamsel::LANTamsel& Out);
    // The pickers' choices on top of *Base (changed in place), or on a zeroed
    // state when Base is null. AudioConfig is left as it is.
    Tamsel::KonaHardwareState CompileHWState(Tamsel::KonaHardwareState* Base);
    // CompileHWState(nullptr) for the unit views' status lines, which ask four
    // times a second: a picker without a valid choice is logged once, when it
    // becomes so, rather than on every call.
    Tamsel::KonaHardwareState PickedHWState();

    Ui::ServerSystemCreatorUI UI;
    MainWindow* Window;
    std::vector<Tamsel::LANTamsel> LANTamsels;
    // The hardware state of the last creation, whichever unit it was for.
    std::unique_ptr<Tamsel::KonaHardwareState> LastHWState;

public slots:
    void PopulateResPickers();
    void PopulateNetworkWidgets();
    void PopulateRefreshPicker();
    void OnCreateClicked();
    void OnConnectClicked();
    void OnAdapterBoxChanged();

private:
    // True while OnCreateClicked runs: its choices stand as they were pressed.
    bool Creating = false;
    // SDI1ResPicker to SDI4ResPicker, output 1 first.
    std::array<QComboBox*, 4> ResPickers() const;
    // Logs each picker fault found, or with Logged given only those not in it
    // (which then holds the faults found this time).
    Tamsel::KonaHardwareState CompileHWState(Tamsel::KonaHardwareState* Base, std::vector<std::string>* Logged);
    // The faults PickedHWState found last time.
    std::vector<std::string> PickerFaults;
};
