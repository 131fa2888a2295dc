// Edits of the simulator's canvas list: span and split from a pane, and the
// completion of a preset with a canvas for each output nothing covers.

#include "simulator.h"

#include "sessionmanager.h"

#include "TamselSession.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

namespace Simulator {

namespace {

// The number of outputs FillEmptyCanvases fills up to, and the most cached video modes it takes.
constexpr uint32_t OutputsToCover = 4;

// Index is set to the position because BuildSimulatorPaneConfigs rejects any canvas whose Index
// differs from its place in the list.
void Renumber(std::vector<Tamsel::CanvasInfo>& Canvases) {
    for (size_t I = 0; I < Canvases.size(); ++I)
        Canvases[I].Index = static_cast<uint32_t>(I);
}

} // namespace

// The canvas is found by address, so a retired pane (its Canvas nulled) or a pane left from a list
// since replaced gives no position, and its click does nothing.
std::optional<size_t> SimulatorWidget::CanvasPosition(const SimulatorPaneWidget* Us) const {
    if (!Us || !CurrentPreset || !Us->Config.Canvas)
        return std::nullopt;
    const auto& Canvases = CurrentPreset->Canvases;
    for (size_t I = 0; I < Canvases.size(); ++I)
        if (&Canvases[I] == Us->Config.Canvas)
            return I;
    return std::nullopt;
}

bool SimulatorWidget::ReplaceCanvases(std::vector<Tamsel::CanvasInfo> NewCanvases, SimulatorPaneWidget* Us) {
    Renumber(NewCanvases);
    // The panes point into the old list: they go before it does.
    Tamsel::PresetState* State = Us->Config.State;
    RetirePanes();
    CurrentPreset->Canvases = std::move(NewCanvases);
    // Ownership is cleared so that SetPreset frees nothing held here, then handed back as it was
    // through the Owning argument.
    const bool Owned = std::exchange(OwnsPreset, false);
    return SetPreset(CurrentPreset, State, Owned);
}

// Example: canvases of 1920x1080 (1 output) and 1920x1080 (1 output), span clicked on the first:
// one Landscape canvas of 3840x1080 with 2 outputs, whose asset is placed again scaled and
// centred. Clicking the last canvas copies the list unchanged and rebuilds it.
bool SimulatorWidget::OnSpanClicked(SimulatorPaneWidget* Us) {
    const auto Position = CanvasPosition(Us);
    if (!Position)
        return false;
    const auto& Canvases = CurrentPreset->Canvases;
    std::vector<Tamsel::CanvasInfo> NewCanvases;
    for (size_t I = 0; I < Canvases.size(); ++I) {
        Tamsel::CanvasInfo Canvas = Canvases[I];
        if (I != *Position || I + 1 == Canvases.size()) {
            TLOG_DEBUG << "Creating new canvas with old index " << Canvas.Index;
            NewCanvases.push_back(std::move(Canvas));
            continue;
        }
        const Tamsel::ProjectorCanvasConfig& Next = Canvases[I + 1].CanvasCfg;
        Tamsel::ProjectorCanvasConfig& Cfg = Canvas.CanvasCfg;
        // Widths are summed in 64 bits so that two large canvases cannot wrap past the int32
        // field.
        const int64_t Width = int64_t(Cfg.Dimensions.Width) + Next.Dimensions.Width;
        if (Width < 0 || Width > std::numeric_limits<int32_t>::max()) {
            TLOG_ERROR << "Canvas " << I << " would be too wide to span";
            return false;
        }
        const uint64_t Outputs = uint64_t(Cfg.NumOutputs) + Next.NumOutputs;
        if (Outputs > std::numeric_limits<uint32_t>::max()) {
            TLOG_ERROR << "Canvas " << I << " would have too many outputs to span";
            return false;
        }
        Cfg.Dimensions.Width = static_cast<int32_t>(Width);
        Cfg.NumOutputs = static_cast<uint32_t>(Outputs);
        Cfg.Orientation.Orientation = Tamsel::Landscape;
        Cfg.Orientation.CustomCoords = {0, 0};
        Us->ApplyDefaultSizing(&Canvas);
        NewCanvases.push_back(std::move(Canvas));
        ++I; // the next canvas is taken in, its assets dropped
    }
    return ReplaceCanvases(std::move(NewCanvases), Us);
}

// Example: a 3840x1080 canvas with 2 outputs splits into 1920x1080 Single plus an empty 1920x1080
// Single after it. With 3 outputs and 5760 wide, 1920 comes off and 3840 stays as Landscape.
// Integer division leaves any remainder on the kept canvas: 1000 wide with 3 outputs gives 333 off
// and 667 kept.
bool SimulatorWidget::OnUnspanClicked(SimulatorPaneWidget* Us) {
    const auto Position = CanvasPosition(Us);
    if (!Position)
        return false;
    auto& Canvases = CurrentPreset->Canvases;
    const uint32_t Outputs = Canvases[*Position].CanvasCfg.NumOutputs;
    if (Outputs < 2) {
        TLOG_WARNING << "Canvas " << *Position << " has " << Outputs << " outputs, nothing to split off";
        return false;
    }
    std::vector<Tamsel::CanvasInfo> NewCanvases;
    for (size_t I = 0; I < Canvases.size(); ++I) {
        Tamsel::CanvasInfo Canvas = Canvases[I];
        if (I != *Position) {
            TLOG_DEBUG << "Creating new canvas with old index " << Canvas.Index;
            // Every other canvas's asset is also placed again, scaled and centred.
            Us->ApplyDefaultSizing(&Canvas);
            NewCanvases.push_back(std::move(Canvas));
            continue;
        }
        Tamsel::ProjectorCanvasConfig& Cfg = Canvas.CanvasCfg;
        const uint32_t SplitWidth = static_cast<uint32_t>(Cfg.Dimensions.Width) / Outputs;
        Cfg.Dimensions.Width -= static_cast<int32_t>(SplitWidth);
        Cfg.NumOutputs = Outputs - 1;
        Cfg.Orientation.Orientation = Cfg.NumOutputs < 2 ? Tamsel::Single : Tamsel::Landscape;
        Cfg.Orientation.CustomCoords = {0, 0};

        Tamsel::CanvasInfo SplitOff{};
        SplitOff.CanvasCfg.Orientation.Orientation = Tamsel::Single;
        SplitOff.CanvasCfg.Dimensions = {static_cast<int32_t>(SplitWidth), Cfg.Dimensions.Height};
        SplitOff.CanvasCfg.NumOutputs = 1;
        // The new canvas takes the old one's sink types but no asset.
        SplitOff.SinkTypes = Canvas.SinkTypes;

        Us->ApplyDefaultSizing(&Canvas);
        NewCanvases.push_back(std::move(Canvas));
        NewCanvases.push_back(std::move(SplitOff));
    }
    return ReplaceCanvases(std::move(NewCanvases), Us);
}

// Example: with 4 outputs to cover and a preset holding one 2-output canvas, outputs 2 and 3 each
// get a Single canvas sized by their video mode. Without a session the preset is left as it was.
void SimulatorWidget::FillEmptyCanvases(Tamsel::Preset& Preset, const std::string& GUID) {
    auto Handle = SessionManager::Instance ? SessionManager::Instance->GetSessionByGUID(GUID) : nullptr;
    if (!Handle)
        return;
    if (!Handle->Session) {
        TLOG_ERROR << "Unable to obtain session!";
        return;
    }
    SessionManager::BMDModeList BMDModes;
    {
        // The cached modes are copied under the lock, so the hardware query below runs without
        // holding it.
        std::lock_guard<std::mutex> Lock(SessionManager::Instance->BMDResolutionCacheMutex);
        const auto& Cache = SessionManager::Instance->BMDResolutionCache;
        const auto Entry = Cache.find(GUID);
        if (Entry != Cache.end())
            BMDModes = Entry->second;
    }

    Tamsel::KonaHardwareState Kona{};
    uint32_t ToCover = OutputsToCover;
    if (Handle->Session->GetKonaHardwareState(Kona) != Tamsel::TAMSEL_STATUS_OK) {
        Kona = Tamsel::KonaHardwareState{}; // whatever a failed call left
        // When the hardware query fails, cached modes stand in, and only as many outputs as there
        // are modes (up to 4) are covered.
        if (!BMDModes.empty()) {
            ToCover = static_cast<uint32_t>(std::min<size_t>(BMDModes.size(), OutputsToCover));
            for (uint32_t K = 0; K < ToCover; ++K)
                Kona.Resolutions[K] = BMDModes[K].first;
        }
    }
    // An entry still marked invalid is taken as 1080p; a mode missing from the size map below
    // gives 1920x1080.
    for (auto& Mode : Kona.Resolutions)
        if (Mode == Tamsel::TAMSEL_RES_INVALID)
            Mode = Tamsel::TAMSEL_RES_1080P;

    // Summed in 64 bits so that many large output counts cannot wrap; when the total already
    // reaches ToCover, nothing is added.
    uint64_t Covered = 0;
    for (const Tamsel::CanvasInfo& Canvas : Preset.Canvases)
        Covered += Canvas.CanvasCfg.NumOutputs;
    for (uint64_t Output = Covered; Output < ToCover; ++Output) {
        Tamsel::CanvasInfo Canvas{};
        Canvas.CanvasCfg.Orientation.Orientation = Tamsel::Single;
        const auto Size = Tamsel::ResolutionSizeMap.find(Kona.Resolutions[Output]);
        Canvas.CanvasCfg.Dimensions =
            Size != Tamsel::ResolutionSizeMap.end() ? Size->second : Tamsel::Size2D{1920, 1080};
        Canvas.CanvasCfg.NumOutputs = 1;
        Canvas.SinkTypes = Tamsel::TAMSEL_SINK_KONA;
        // Each new canvas takes the current list length as its Index, matching its position
        // whenever the earlier canvases do.
        Canvas.Index = static_cast<uint32_t>(Preset.Canvases.size());
        Preset.Canvases.push_back(std::move(Canvas));
    }
}

} // namespace Simulator
