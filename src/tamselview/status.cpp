// The status line (the video modes of the unit's outputs, its lost
// connection, or another unit at its address) and the registry's cache of the
// unit's BMD output modes.

#include "tamselview.h"

#include "core/displaytext.h"
#include "core/log.h"
#include "systemcreator.h"

#include <QLabel>

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>

namespace {

const QString GreenOpening = "<b><font color=\"#00cd00\">";
const QString RedOpening = "<b><font color=\"#cd0000\">";
const QString Closing = "</font></b>";
// Shown for a mode or rate the client library has no text for (an invalid
// value, or one from a newer unit).
const QString UnknownText = "unknown";

template <typename Map, typename Key> QString MapText(const Map& Texts, Key Value) {
    const auto Found = Texts.find(Value);
    return Found == Texts.end() ? UnknownText : QString::fromStdString(Found->second);
}

QString ModeText(Tamsel::ResolutionMode Mode) {
    return MapText(Tamsel::ResolutionMap, Mode);
}

QString RateText(Tamsel::RefreshMode Rate) {
    return MapText(Tamsel::RefreshMap, Rate);
}

// "<Title><green> W X Y Z  @ Rfps</green>"; empty when an output without a
// mode abandons the line.
QString OutputsLine(const QString& Title, const Tamsel::KonaHardwareState& State, bool AbandonWithoutMode) {
    QString Text = Title + GreenOpening + " ";
    for (const Tamsel::ResolutionMode Mode : State.Resolutions) {
        if (AbandonWithoutMode && Mode == Tamsel::TAMSEL_RES_INVALID)
            return QString();
        Text += ModeText(Mode) + " ";
    }
    return Text + " @ " + RateText(State.RefreshRate) + "fps" + Closing;
}

// "BMD Video Modes: <green> M@Rfps M@Rfps </green>"; empty without outputs or
// when one has no mode.
QString BMDLine(const SessionManager::BMDModeList& Modes) {
    if (Modes.empty())
        return QString();
    QString Text = "BMD Video Modes: " + GreenOpening + " ";
    for (const auto& [Mode, Rate] : Modes) {
        if (Mode == Tamsel::TAMSEL_RES_INVALID)
            return QString();
        Text += ModeText(Mode) + "@" + RateText(Rate) + "fps ";
    }
    return Text + Closing;
}

// The NDI line shows the modes the system creator last set on this unit;
// they are unknown until a creation configured it.
QString NDILine(const std::string& GUID) {
    const SystemCreator* Creator = SystemCreator::Instance;
    const Tamsel::KonaHardwareState* State = Creator ? Creator->LastHWStateOf(GUID) : nullptr;
    const QString Title = "NDI Video Mode: ";
    return State ? OutputsLine(Title, *State, false) : Title + GreenOpening + " " + UnknownText + Closing;
}

// "Disconnected from server: another unit, GUID G, is at A"; without the
// unit's GUID "...: the unit at A could not be identified".
QString OtherUnitText(const std::string& Host, const std::string& OtherGUID) {
    const QString Address = DisplayText::InRichText(DisplayText::FromUnit(Host));
    if (OtherGUID.empty())
        return "Disconnected from server: the unit at " + Address + " could not be identified";
    return "Disconnected from server: another unit, GUID " + DisplayText::InRichText(DisplayText::FromUnit(OtherGUID)) +
           ", is at " + Address;
}

} // namespace

SessionManager::BMDModeList TamselView::CachedBMDModes() const {
    SessionManager& Registry = *SessionManager::Instance;
    std::lock_guard<std::mutex> Lock(Registry.BMDResolutionCacheMutex);
    const auto Found = Registry.BMDResolutionCache.find(GUID);
    return Found == Registry.BMDResolutionCache.end() ? SessionManager::BMDModeList{} : Found->second;
}

void TamselView::UpdateStatus() {
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session) {
        // The registry keeps the session off another unit that answers at
        // the unit's address.
        if (const auto Other = SessionManager::Instance ? SessionManager::Instance->OtherUnitAt(GUID) : std::nullopt)
            StatusLabel->setText(RedOpening + OtherUnitText(Host, *Other) + Closing);
        return;
    }
    Tamsel::Session* Session = Handle.Session;
    if (!Session->Connected()) {
        StatusLabel->setText(RedOpening + "Disconnected from server" + Closing);
        return;
    }
    std::vector<std::string> Names;
    if (Session->GetSupportedSinks(Names) != Tamsel::TAMSEL_STATUS_OK) {
        TLOG_ERROR << "Unable to get supported sinks!";
        return;
    }
    const std::set<std::string> Sinks(Names.begin(), Names.end());

    // The first line the unit can give, in the order Kona, BMD, NDI.
    QString Text;
    if (Sinks.count("kona")) {
        Tamsel::KonaHardwareState State{};
        if (Session->GetKonaHardwareState(State) == Tamsel::TAMSEL_STATUS_OK)
            Text = OutputsLine("Video Mode: ", State, true);
    }
    if (Text.isEmpty() && Sinks.count("bmd"))
        Text = BMDLine(CachedBMDModes());
    if (Text.isEmpty() && Sinks.count("ndi"))
        Text = NDILine(GUID);
    StatusLabel->setText(Text);
}

void TamselView::UpdateBMD() {
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    Tamsel::Session* Session = Handle.Session;
    if (!Session->Connected())
        return;
    std::vector<std::string> Sinks;
    if (Session->GetSupportedSinks(Sinks) != Tamsel::TAMSEL_STATUS_OK) {
        TLOG_ERROR << "Unable to get supported sinks!";
        return;
    }
    if (std::find(Sinks.begin(), Sinks.end(), "bmd") == Sinks.end())
        return;

    // The outputs answer from index 0 up; the list ends at the first that does not.
    SessionManager::BMDModeList Modes;
    Modes.reserve(4);
    for (uint32_t Index = 0; Index < 4; ++Index) {
        Tamsel::ResolutionMode Mode = Tamsel::TAMSEL_RES_INVALID;
        Tamsel::RefreshMode Rate = Tamsel::TAMSEL_REFRESH_INVALID;
        if (Session->GetBMDResolution(Index, Mode, Rate) != Tamsel::TAMSEL_STATUS_OK) {
            if (Index == 0)
                TLOG_WARNING << "Unable to obtain resolution for ANY BMD device!";
            break;
        }
        Modes.emplace_back(Mode, Rate);
    }
    if (!Modes.empty())
        Sink |= Tamsel::TAMSEL_SINK_BMD;

    SessionManager& Registry = *SessionManager::Instance;
    std::lock_guard<std::mutex> Lock(Registry.BMDResolutionCacheMutex);
    Registry.BMDResolutionCache[GUID] = std::move(Modes);
}
