#include "systemcreator.h"

#include "core/outputpickers.h"
#include "shell/tamselchooser.h"

#include <QIcon>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

SystemCreator* SystemCreator::Instance = nullptr;

SystemCreator::SystemCreator(MainWindow* Window) : QWidget(nullptr), Window(Window) {
    // One creator per program: the main window, the chooser and the unit
    // views' status lines all reach it through Instance.
    if (Instance != nullptr) {
        std::fputs("SystemCreator: Assertion `Instance == nullptr' failed.\n", stderr);
        std::abort();
    }
    UI.setupUi(this);
    PopulateResPickers();
    PopulateNetworkWidgets();

    for (QComboBox* Picker : ResPickers())
        connect(Picker, qOverload<int>(&QComboBox::currentIndexChanged), this, &SystemCreator::PopulateRefreshPicker);
    connect(UI.PrimarySelect, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SystemCreator::PopulateRefreshPicker);
    connect(UI.PrimarySelect, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SystemCreator::PopulateNetworkWidgets);
    connect(UI.AdapterBox, qOverload<int>(&QComboBox::activated), this, &SystemCreator::OnAdapterBoxChanged);
    connect(UI.ConnectButton, &QPushButton::clicked, this, &SystemCreator::OnConnectClicked);
    connect(UI.CreateButton, &QPushButton::clicked, this, &SystemCreator::OnCreateClicked);
    // Closed rather than hidden: when it was the last visible window (no unit
    // tab yet), the program ends as with any other last window.
    connect(UI.CloseButton, &QPushButton::clicked, this, &QWidget::close);
    setWindowIcon(QIcon(":icons/icon.png"));

    auto* Timer = new QTimer(this);
    connect(Timer, &QTimer::timeout, this, &SystemCreator::RefreshLANTamsels);
    RefreshLANTamsels();
    Timer->start(2000);

    Instance = this;
}

SystemCreator::~SystemCreator() {
    if (Instance == this)
        Instance = nullptr;
}

std::array<QComboBox*, 4> SystemCreator::ResPickers() const {
    return {UI.SDI1ResPicker, UI.SDI2ResPicker, UI.SDI3ResPicker, UI.SDI4ResPicker};
}

void SystemCreator::PopulateResPickers() {
    Tamsel::LANTamsel Primary{};
    const Tamsel::UnitType Type = GetSelectedTamsel(Primary) ? Primary.Type : Tamsel::TAMSEL_UTYPE_INVALID;
    const std::array<QComboBox*, 4> Pickers = ResPickers();
    for (int Output = 0; Output < 4; ++Output) {
        QComboBox* Picker = Pickers[Output];
        const QString Chosen = Picker->currentText();
        // Filled silently: the refresh picker is rebuilt once, below.
        const QSignalBlocker Silent(Picker);
        Picker->clear();
        for (const Tamsel::ResolutionMode Mode : OfferedModes(Type, Output))
            Picker->addItem(ResolutionText(Mode));
        int Index = Picker->findText(Chosen);
        if (Index < 0)
            Index = Picker->findText(ResolutionText(Tamsel::TAMSEL_RES_1080P));
        Picker->setCurrentIndex(Index);
    }
    PopulateRefreshPicker();

    const QString HDR = UI.HDRPicker->currentText();
    const QString EOTF = UI.EOTFPicker->currentText();
    UI.HDRPicker->clear();
    UI.EOTFPicker->clear();
    for (const auto& [Mode, Name] : EOTFToName)
        UI.EOTFPicker->addItem(Name);
    for (const auto& [Mode, Name] : HDRToName)
        UI.HDRPicker->addItem(Name);
    UI.HDRPicker->setCurrentIndex(std::max(0, UI.HDRPicker->findText(HDR)));
    UI.EOTFPicker->setCurrentIndex(std::max(0, UI.EOTFPicker->findText(EOTF)));
}

void SystemCreator::PopulateRefreshPicker() {
    const QString Chosen = UI.RefreshPicker->currentText();
    std::vector<Tamsel::ResolutionMode> Modes;
    for (QComboBox* Picker : ResPickers())
        Modes.push_back(ResolutionOf(Picker->currentText()));
    UI.RefreshPicker->clear();
    for (const Tamsel::RefreshMode Rate : CommonRefreshRates(Modes))
        UI.RefreshPicker->addItem(RefreshText(Rate));
    UI.RefreshPicker->setCurrentIndex(std::max(0, UI.RefreshPicker->findText(Chosen)));
}

void SystemCreator::OnConnectClicked() {
    hide();
    // The chooser deletes itself.
    (new TamselChooser(Window))->show();
}
