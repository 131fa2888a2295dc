// Creating a system: the pickers compiled into a hardware state, and the
// sequence that configures the primary, pairs the backup and opens its tab.

#include "core/log.h"
#include "core/outputpickers.h"
#include "core/statustext.h"
#include "mainwindow.h"
#include "sessionmanager.h"
#include "shell/loadingdialog.h"
#include "systemcreator.h"

#include "TamselSession.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The unit's output state, or for a unit without a Kona card the modes its
// unit view (of GUID, the unit's) last cached for its BMD outputs (zero when
// none). Any other failure is the status: the state of a card the unit has,
// its audio routing among it, is not to be sent back as none.
Tamsel::StatusCode CurrentHardwareState(Tamsel::Session& Session, const std::string& GUID,
                                        Tamsel::KonaHardwareState& State) {
    State = {};
    const Tamsel::StatusCode Status = Session.GetKonaHardwareState(State);
    if (Status == Tamsel::TAMSEL_STATUS_OK)
        return Status;
    State = {};
    if (Status != Tamsel::TAMSEL_STATUS_UNSUPPORTED)
        return Status;
    SessionManager::BMDModeList Cached;
    {
        SessionManager& Registry = *SessionManager::Instance;
        const std::lock_guard<std::mutex> Lock(Registry.BMDResolutionCacheMutex);
        if (const auto It = Registry.BMDResolutionCache.find(GUID); It != Registry.BMDResolutionCache.end())
            Cached = It->second;
    }
    if (!Cached.empty()) {
        State.RefreshRate = Cached.front().second;
        for (size_t Output = 0; Output < std::min<size_t>(4, Cached.size()); ++Output)
            State.Resolutions[Output] = Cached[Output].first;
    }
    return Tamsel::TAMSEL_STATUS_OK;
}

} // namespace

Tamsel::KonaHardwareState SystemCreator::CompileHWState(Tamsel::KonaHardwareState* Base) {
    Tamsel::KonaHardwareState Zeroed{};
    Tamsel::KonaHardwareState& State = Base ? *Base : Zeroed;
    // A picker without a valid choice keeps the base's value.
    const std::array<QComboBox*, 4> Pickers = ResPickers();
    for (int Output = 0; Output < 4; ++Output) {
        const Tamsel::ResolutionMode Mode = ResolutionOf(Pickers[Output]->currentText());
        if (Mode != Tamsel::TAMSEL_RES_INVALID)
            State.Resolutions[Output] = Mode;
        else
            TLOG_ERROR << "Bad resolution detected in box for SDI " << Output + 1;
    }
    // Empty when the modes chosen have no rate in common.
    const Tamsel::RefreshMode Rate = RefreshOf(UI.RefreshPicker->currentText());
    if (Rate != Tamsel::TAMSEL_REFRESH_INVALID)
        State.RefreshRate = Rate;
    else
        TLOG_ERROR << "Bad refresh rate detected in refresh box";
    // The two pickers hold only the tables' texts; anything else keeps the
    // base's value rather than making one up.
    if (const auto HDR = NameToHDR.find(UI.HDRPicker->currentText()); HDR != NameToHDR.end())
        State.HDRMode = HDR->second;
    else
        TLOG_ERROR << "Bad HDR mode detected in HDR box";
    if (const auto EOTF = NameToEOTF.find(UI.EOTFPicker->currentText()); EOTF != NameToEOTF.end())
        State.EOTFSetting = EOTF->second;
    else
        TLOG_ERROR << "Bad transfer function detected in EOTF box";
    State.ConstLumin = UI.ConstLuminCheck->isChecked();
    return State;
}

const Tamsel::KonaHardwareState* SystemCreator::LastHWStateOf(const std::string& GUID) const {
    const auto Found = LastHWStates.find(GUID);
    return Found == LastHWStates.end() ? nullptr : &Found->second;
}

void SystemCreator::OnCreateClicked() {
    // The dialog and the new view process events: no second creation may
    // start from this window meanwhile, and no refresh may change the choices
    // it reads. Both undone last, on every path.
    struct CreatingUntilReturn {
        SystemCreator* Window;
        ~CreatingUntilReturn() {
            Window->Creating = false;
            Window->setEnabled(true);
        }
    } const Done{this};
    Creating = true;
    setEnabled(false);
    ShowFailure({});
    const auto Dialog = std::make_unique<LoadingDialog>();
    Dialog->ShowBeforeViewLoads();

    // Each failure that ends the creation is logged and stays shown here.
    std::string Failure;
    // The units as chosen: each is the unit of its GUID, whatever answers
    // at its address.
    const std::optional<Tamsel::LANTamsel> Primary = ChosenUnit(UI.PrimarySelect);
    const std::optional<Tamsel::LANTamsel> Backup = ChosenUnit(UI.BackupSelect);
    if (!Primary)
        return;
    const std::string& PrimaryIP = Primary->IP;
    const std::string BackupIP = Backup ? Backup->IP : std::string();
    // A chosen unit off the network, as listed or gone since the last
    // refresh: nothing is asked of any unit.
    if (Failure = UnavailableChoice(Tamsel::GetLANTamsels()); !Failure.empty()) {
        TLOG_ERROR << Failure;
        return ShowFailure(Failure, true);
    }
    // Mirroring a unit onto itself, or onto another at its own address (which
    // the unit, told the backup by address, could not tell from itself), would
    // deconfigure its sync and then fail.
    if (Backup && BackupIP == PrimaryIP) {
        Failure = Backup->GUID == Primary->GUID
                      ? "The backup unit at " + BackupIP + " is the primary unit at " + PrimaryIP
                      : "The backup unit at " + BackupIP + " (GUID " + Backup->GUID +
                            ") shares its address with the primary unit (GUID " + Primary->GUID + ")";
        Failure += ", nothing was configured.";
        TLOG_ERROR << Failure;
        return ShowFailure(Failure);
    }
    const std::unique_ptr<SessionHandle> Handle = SessionManager::Instance->CreateSessionByIP(PrimaryIP);
    // A registered session is handed back after one reconnection attempt,
    // whether or not it succeeded.
    if (!Handle || !Handle->Session->Connected()) {
        Failure = "Unable to establish a connection to " + PrimaryIP;
        TLOG_ERROR << Failure;
        return ShowFailure(Failure);
    }
    // Before the first call that changes a unit: the units answering at the
    // two addresses are the ones chosen (the backup is told to the primary by
    // its address alone).
    const char* const NothingConfigured = "nothing was configured";
    Failure = OtherUnitAnswering(*Handle->Session, *Primary, "primary", NothingConfigured);
    // Its view finds its session by GUID.
    if (Failure.empty() && !IsOwnSession(*Handle, Primary->GUID))
        Failure = "The primary unit at " + PrimaryIP + " (GUID " + Primary->GUID +
                  ") answers only on the session kept for another unit, nothing was configured.";
    if (Failure.empty() && Backup) {
        const std::unique_ptr<SessionHandle> Mirror = SessionManager::Instance->CreateSessionByIP(BackupIP);
        if (!Mirror || !Mirror->Session->Connected())
            Failure = "Unable to establish a connection to " + BackupIP;
        else
            Failure = OtherUnitAnswering(*Mirror->Session, *Backup, "backup", NothingConfigured);
    }
    if (!Failure.empty()) {
        TLOG_ERROR << Failure;
        return ShowFailure(Failure);
    }
    Tamsel::Session& Session = *Handle->Session;

    Tamsel::KonaHardwareState Base;
    if (const Tamsel::StatusCode Status = CurrentHardwareState(Session, Primary->GUID, Base);
        Status != Tamsel::TAMSEL_STATUS_OK) {
        Failure = "Unable to read the Kona hardware state of unit at " + PrimaryIP + ", got code " +
                  StatusText(Status) + ", nothing was configured.";
        TLOG_ERROR << Failure;
        return ShowFailure(Failure);
    }
    CompileHWState(&Base);

    // What the unit left undone of steps the creation goes on after, shown
    // once it is done.
    std::vector<std::string> Undone;
    const auto NotDeleted = [&Undone, &PrimaryIP](size_t Left, size_t Of, const char* What) {
        if (Left > 0)
            Undone.push_back("Unable to delete " + std::to_string(Left) + " of " + std::to_string(Of) + " " + What +
                             " on unit at " + PrimaryIP);
    };
    if (UI.AssetDelCheck->isChecked()) {
        std::vector<Tamsel::Asset> Assets;
        if (Session.GetAssets(Assets) != Tamsel::TAMSEL_STATUS_OK) {
            Failure = "Error getting assets to delete for unit at " + PrimaryIP;
            TLOG_ERROR << Failure;
            return ShowFailure(Failure);
        }
        size_t Left = 0;
        for (const Tamsel::Asset& Asset : Assets) {
            if (Session.DeleteAsset(Asset.FullPath) == Tamsel::TAMSEL_STATUS_OK)
                continue;
            TLOG_WARNING << "Unable to delete asset " << Asset.FullPath << " on unit at " << PrimaryIP;
            ++Left;
        }
        NotDeleted(Left, Assets.size(), "assets");
    }
    if (UI.PresetDelCheck->isChecked()) {
        std::vector<Tamsel::Preset> Presets;
        if (Session.GetPresets(Presets) != Tamsel::TAMSEL_STATUS_OK) {
            Failure = "Error getting presets to delete for unit at " + PrimaryIP;
            TLOG_ERROR << Failure;
            return ShowFailure(Failure);
        }
        size_t Left = 0;
        for (const Tamsel::Preset& Preset : Presets) {
            if (Session.DeletePreset(Preset.PK) == Tamsel::TAMSEL_STATUS_OK)
                continue;
            TLOG_WARNING << "Unable to delete preset " << Preset.PK << " on unit at " << PrimaryIP;
            ++Left;
        }
        NotDeleted(Left, Presets.size(), "presets");
    }

    // A unit without a Kona card refuses its mode too: a refusal ends the
    // creation only on a unit that lists one.
    const bool KonaSet = Session.SetKonaHardwareMode(Base.Resolutions, Base.RefreshRate, Base.HDRMode, Base.EOTFSetting,
                                                     Base.ConstLumin, Base.AudioConfig) == Tamsel::TAMSEL_STATUS_OK;
    if (!KonaSet)
        TLOG_WARNING << "Unable to set Kona hardware mode for unit at " << PrimaryIP;
    std::vector<std::string> Sinks;
    if (Session.GetSupportedSinks(Sinks) != Tamsel::TAMSEL_STATUS_OK) {
        Failure = "Unable to obtain supported sinks!";
        TLOG_ERROR << Failure;
        return ShowFailure(Failure);
    }
    const auto Lists = [&Sinks](const char* Name) {
        return std::find(Sinks.begin(), Sinks.end(), Name) != Sinks.end();
    };
    if (!KonaSet && Lists("kona"))
        return ShowFailure("Unable to set Kona hardware mode for unit at " + PrimaryIP);
    if (Lists("bmd")) {
        for (uint32_t Index = 0; Index < 4; ++Index) {
            if (Session.SetBMDResolution(Index, Base.Resolutions[Index], Base.RefreshRate) == Tamsel::TAMSEL_STATUS_OK)
                continue;
            // The unit's BMD outputs end where it says it has no such
            // output; any other answer (a refusal, or none for a moment)
            // leaves an output it has unset.
            Tamsel::ResolutionMode Mode{};
            Tamsel::RefreshMode Rate{};
            if (Session.GetBMDResolution(Index, Mode, Rate) == Tamsel::TAMSEL_STATUS_UNSUPPORTED)
                break;
            Failure = "Unable to set BMD resolution of output index " + std::to_string(Index) + " for unit at " +
                      PrimaryIP + ", later outputs were not set";
            TLOG_WARNING << Failure;
            return ShowFailure(Failure);
        }
    }
    // What the unit's status line shows for its NDI outputs from now on.
    LastHWStates[Primary->GUID] = Base;

    // Left paired, a primary would go on pushing its presets to its old
    // mirror, and a mirror take its primary's.
    if (const Tamsel::StatusCode Status = Session.DeconfigureSync(); Status != Tamsel::TAMSEL_STATUS_OK) {
        Undone.push_back("Unable to deconfigure the sync of unit at " + PrimaryIP + " with other units, got code " +
                         StatusText(Status));
        TLOG_WARNING << Undone.back();
    }
    if (Backup) {
        TLOG_DEBUG << "Configuring unit at IP " << BackupIP << " as a mirror for " << PrimaryIP;
        // The primary is told the backup by its address alone, and another
        // unit may have taken the backup's place there while the primary was
        // configured: the unit answering is checked again, last thing.
        const char* const NoMirror = "no mirror was added";
        const std::unique_ptr<SessionHandle> Mirror = SessionManager::Instance->CreateSessionByIP(BackupIP);
        std::string NotPaired = !Mirror || !Mirror->Session->Connected()
                                    ? "Unable to establish a connection to " + BackupIP + ", " + NoMirror + "."
                                    : OtherUnitAnswering(*Mirror->Session, *Backup, "backup", NoMirror);
        // A leading "!" asks the unit to pull the backup's data instead.
        const std::string Address = (UI.PullDataRadio->isChecked() ? "!" : "") + BackupIP;
        if (NotPaired.empty() && Session.AddMirror(Address) != Tamsel::TAMSEL_STATUS_OK)
            NotPaired = "Unable to add the unit at " + BackupIP + " as a mirror for " + PrimaryIP;
        // The primary's view opens all the same; the creator stays shown
        // with the failure, or the primary would look mirrored.
        if (!NotPaired.empty()) {
            TLOG_WARNING << NotPaired;
            Undone.push_back(NotPaired);
        }
    }

    const Tamsel::SinkType Sink = UI.NDICheck->isChecked()
                                      ? Tamsel::SinkType(Tamsel::TAMSEL_SINK_KONA | Tamsel::TAMSEL_SINK_NDI)
                                      : Tamsel::TAMSEL_SINK_KONA;
    const auto Joined = [&Undone] {
        std::string Text;
        for (const std::string& Line : Undone)
            Text += (Text.empty() ? "" : "\n") + Line;
        return Text;
    };
    if (!Window->AddView(&Session, Sink, Dialog.get())) {
        Undone.push_back("Unable to open a view of the unit at " + PrimaryIP);
        TLOG_ERROR << Undone.back();
        return ShowFailure(Joined());
    }
    // This creation is done: the next one chooses its clean-up and backup
    // anew.
    ForgetDestructiveChoices();
    if (!Undone.empty())
        return ShowFailure(Joined());
    hide();
}
