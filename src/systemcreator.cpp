#include "systemcreator.h"

#include "core/outputpickers.h"
#include "shell/comboitems.h"
#include "shell/tamselchooser.h"
#include "shell/wheelguard.h"

#include <QAbstractButton>
#include <QIcon>
#include <QShowEvent>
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
    // A passing wheel would change the unit to be configured, or its outputs.
    GuardSettingsAgainstWheel(this);
    ShowFailure({});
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
    // A failure shown is of the choices it was shown for.
    for (QComboBox* List : ChoiceLists())
        connect(List, qOverload<int>(&QComboBox::currentIndexChanged), this, &SystemCreator::ForgetOutdatedFailure);
    for (QAbstractButton* Box : ChoiceBoxes())
        connect(Box, &QAbstractButton::toggled, this, &SystemCreator::ForgetOutdatedFailure);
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
    const std::optional<Tamsel::LANTamsel> Primary = ChosenUnit(UI.PrimarySelect);
    const Tamsel::UnitType Type = Primary ? Primary->Type : Tamsel::TAMSEL_UTYPE_INVALID;
    const std::array<QComboBox*, 4> Pickers = ResPickers();
    for (int Output = 0; Output < 4; ++Output) {
        QComboBox* Picker = Pickers[Output];
        const QString Chosen = Picker->currentText();
        QStringList Texts;
        for (const Tamsel::ResolutionMode Mode : OfferedModes(Type, Output))
            Texts << ResolutionText(Mode);
        // Filled silently: the refresh picker is rebuilt once, below.
        const QSignalBlocker Silent(Picker);
        if (!ReplaceItems(Picker, Texts))
            continue;
        int Index = Picker->findText(Chosen);
        if (Index < 0)
            Index = Picker->findText(ResolutionText(Tamsel::TAMSEL_RES_1080P));
        Picker->setCurrentIndex(Index);
    }
    PopulateRefreshPicker();

    const auto Names = [](const auto& Table) {
        QStringList Texts;
        for (const auto& [Value, Name] : Table)
            Texts << Name;
        return Texts;
    };
    for (const auto& [Picker, Texts] :
         {std::pair{UI.EOTFPicker, Names(EOTFToName)}, std::pair{UI.HDRPicker, Names(HDRToName)}}) {
        const QString Chosen = Picker->currentText();
        if (ReplaceItems(Picker, Texts))
            Picker->setCurrentIndex(std::max(0, Picker->findText(Chosen)));
    }
}

void SystemCreator::PopulateRefreshPicker() {
    const QString Chosen = UI.RefreshPicker->currentText();
    std::vector<Tamsel::ResolutionMode> Modes;
    for (QComboBox* Picker : ResPickers())
        Modes.push_back(ResolutionOf(Picker->currentText()));
    QStringList Texts;
    for (const Tamsel::RefreshMode Rate : CommonRefreshRates(Modes))
        Texts << RefreshText(Rate);
    if (ReplaceItems(UI.RefreshPicker, Texts))
        UI.RefreshPicker->setCurrentIndex(std::max(0, UI.RefreshPicker->findText(Chosen)));
    // Without a common rate the unit would refuse every output mode.
    const bool RateChosen = UI.RefreshPicker->count() > 0;
    UI.CreateButton->setEnabled(RateChosen);
    UI.CreateButton->setToolTip(RateChosen ? QString() : "The output modes chosen have no refresh rate in common");
}

std::vector<QComboBox*> SystemCreator::ChoiceLists() const {
    return {UI.PrimarySelect, UI.BackupSelect,  UI.SDI1ResPicker, UI.SDI2ResPicker, UI.SDI3ResPicker,
            UI.SDI4ResPicker, UI.RefreshPicker, UI.HDRPicker,     UI.EOTFPicker};
}

std::vector<QAbstractButton*> SystemCreator::ChoiceBoxes() const {
    return {UI.ConstLuminCheck, UI.NDICheck, UI.AssetDelCheck, UI.PresetDelCheck, UI.PullDataRadio};
}

QStringList SystemCreator::Choices() const {
    QStringList Values;
    // A unit's item stands for its GUID, whether listed or unavailable.
    for (const QComboBox* List : ChoiceLists())
        Values << (List->currentData().isValid() ? List->currentData().toString() : List->currentText());
    for (const QAbstractButton* Box : ChoiceBoxes())
        Values << (Box->isChecked() ? "1" : "0");
    return Values;
}

void SystemCreator::ShowFailure(const std::string& Text, bool OffNetwork) {
    ShownFailure = Text;
    ShownFailureChoices = Choices();
    ShownFailureOffNetwork = OffNetwork;
    UI.FailureLabel->setText(QString::fromStdString(Text));
    UI.FailureLabel->setVisible(!Text.empty());
}

void SystemCreator::ForgetOutdatedFailure() {
    if (ShownFailure.empty() || Refreshing)
        return;
    // A unit found back on the network, or other choices, make it a failure
    // of something no longer asked for.
    const bool CauseGone = ShownFailureOffNetwork && UnavailableChoice(LANTamsels).empty();
    if (CauseGone || Choices() != ShownFailureChoices)
        ShowFailure({});
}

void SystemCreator::ForgetDestructiveChoices() {
    UI.AssetDelCheck->setChecked(false);
    UI.PresetDelCheck->setChecked(false);
    // Pairing takes the backup from any system it serves and replaces one
    // unit's presets with the other's.
    UI.BackupSelect->setCurrentIndex(0);
    UI.PushDataRadio->setChecked(true);
}

void SystemCreator::showEvent(QShowEvent* Event) {
    // Shown anew (not restored from the window system): a new creation,
    // whose destructive choices the operator makes anew.
    if (!Event->spontaneous())
        ForgetDestructiveChoices();
    QWidget::showEvent(Event);
}

void SystemCreator::OnConnectClicked() {
    hide();
    // The chooser deletes itself.
    (new TamselChooser(Window))->show();
}
