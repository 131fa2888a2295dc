#pragma once
// The unit client library as its callers see it: one Session per unit, free
// functions and the display maps. Every command is synchronous, may block until
// the unit answers, returns a StatusCode (0 is success) and fills reference
// out-parameters that callers value-initialise first.

#include "TamselRecords.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tamsel {

// Called by the library, possibly on a thread of its own, with the context
// given at registration. A playback event carries the preset's key and its
// position (unit time position) at the event.
using StateEventFunc = void (*)(StateEventType Type, void* Context);
using PlaybackEventFunc = void (*)(PlaybackEventType Event, int32_t PK, int32_t Position, void* Context);

class Session {
public:
    Session(const std::string& IP, int32_t NumAttempts = -1);
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Direct results.
    bool Connected();
    bool HasConnectionError();
    std::string GetHost();
    std::string GetHostOS();
    bool Reconnect(const std::string& Host = "");
    int64_t GetCommandTimeoutSecs();
    void SetCommandTimeoutSecs(int64_t Seconds);

    // One registration per state-event type; a null function and context
    // clear it. Clearing returns only when no callback of that registration
    // is still running (unless called from inside that callback).
    void SetStateEventCallback(StateEventType Type, StateEventFunc Func, void* Context);
    void SetPlaybackEventCallback(PlaybackEventFunc Func, void* Context);

    // Unit state.
    StatusCode SynchronizerBusy(bool& Busy);
    StatusCode ReadLog(const std::string& Name, int32_t A, int32_t B, int32_t C, std::string& Text);
    StatusCode GetLogsZip(std::vector<uint8_t>& Zip);
    StatusCode ExportLogsZip(const std::string& Path);
    StatusCode IsMirror(bool& IsMirrorUnit);
    StatusCode GetSupportsLumar(bool& Supports);
    StatusCode GetIsServerUnit(bool& IsServer);
    StatusCode DetectUpdate(bool& Available, std::string& Version);
    StatusCode BeginUpdate();
    StatusCode GetServerVersion(std::string& Version);
    StatusCode GetUnitType(UnitType& Type);
    StatusCode GetUnitID(std::string& GUID, std::string& Nickname);
    StatusCode SetUnitNickname(const std::string& Name);

    // Mirrors.
    StatusCode GetDesignatedPrimary(Mirror& Primary);
    StatusCode GetEffectivePrimary(Mirror& Primary);
    StatusCode GetCurrentRole(UnitRole& Role);
    StatusCode GetMirrors(std::vector<Mirror>& Mirrors);
    StatusCode AddMirror(const std::string& Address); // "!addr": pull the mirror's presets first
    StatusCode DeconfigureSync();

    // Outputs.
    StatusCode GetKonaHardwareState(KonaHardwareState& State);
    StatusCode SetKonaHardwareMode(const std::array<ResolutionMode, 4>& Resolutions, RefreshMode RefreshRate,
                                   Tamsel::HDRMode HDRMode = TAMSEL_HDR_DISABLED,
                                   EOTFMode EOTFSetting = TAMSEL_EOTF_NORMAL, bool ConstLumin = false,
                                   KonaAudioConfig AudioConfig = TAMSEL_KAC_DISABLED);
    StatusCode GetBMDResolution(uint32_t Index, ResolutionMode& Mode, RefreshMode& Rate);
    StatusCode SetBMDResolution(uint32_t Index, ResolutionMode Mode, RefreshMode Rate);
    StatusCode GetSupportedSinks(std::vector<std::string>& Sinks);
    StatusCode GetGenlockSettings(GenlockSettings& Settings);
    StatusCode SetHorzGenlock(int32_t Value);
    StatusCode SetVertGenlock(int32_t Value);

    // Network.
    StatusCode GetIP(int32_t AdapterID, NetworkInfo& Info);
    StatusCode SetIP(const NetworkInfo& Info);

    // Presets and playback.
    StatusCode GetPresets(std::vector<Preset>& Presets);
    StatusCode GetPresetStates(std::vector<PresetState>& States);
    StatusCode GetTimeCode(int32_t PK, TimeCode& Code);
    StatusCode CreatePreset(const Preset& P); // keeps a free non-zero PK; assigns one for 0
    StatusCode UpdatePreset(const Preset& P);
    StatusCode DeletePreset(int32_t PK);
    StatusCode MovePreset(int32_t PK, const std::string& TabID, uint32_t Index);
    StatusCode ReorderPresets(int32_t PK, int32_t Index);
    StatusCode SelectPreset(int32_t PK);
    StatusCode SelectNext();
    StatusCode SelectPrev();
    StatusCode Take(int32_t PK);
    StatusCode TakeNext();
    StatusCode TakePrev();
    StatusCode End(int32_t PK);
    StatusCode Pause(int32_t PK);
    StatusCode SetPause(int32_t PK);
    StatusCode UnsetPause(int32_t PK);
    StatusCode SetPausedState(int32_t PK, bool Paused);
    StatusCode SeekTo(int32_t PK, uint32_t Position);

    // Gotos and countdowns; rename and delete act on the mark at TimeMS.
    StatusCode CreateGoto(int32_t PK, int32_t TimeMS, const std::string& Name);
    StatusCode RenameGoto(int32_t PK, int32_t TimeMS, const std::string& Name);
    StatusCode DeleteGoto(int32_t PK, int32_t TimeMS);
    StatusCode CreateCountdown(int32_t PK, int32_t TimeMS, const std::string& Name);
    StatusCode RenameCountdown(int32_t PK, int32_t TimeMS, const std::string& Name);
    StatusCode DeleteCountdown(int32_t PK, int32_t TimeMS);

    // Assets and drives.
    StatusCode GetAssets(std::vector<Asset>& Assets);
    StatusCode ReadAssetMetadata(const std::string& Path, AssetMetadata& Metadata);
    StatusCode InstallAsset(const std::string& Source, const std::string& WatchPath);
    StatusCode DeleteAsset(const std::string& Path);
    StatusCode RenameAsset(const std::string& From, const std::string& To);
    StatusCode ManualAddAsset(const std::string& Path);
    StatusCode ManualForgetAsset(const std::string& Path);
    StatusCode GetWatchPaths(std::vector<std::string>& Paths);
    StatusCode AddWatchPath(const std::string& Path);
    StatusCode DeleteWatchPath(const std::string& Path);
    StatusCode GetDisks(std::vector<Drive>& Drives);
    StatusCode GetDiskAssets(std::vector<ExternalAsset>& Entries, const std::string& DriveName,
                             const std::string& Subpath = "");
    StatusCode EjectDisk(const std::string& Mountpoint);

    // Whole state.
    StatusCode DownloadState(std::string& Presets, std::string& Configuration);
    StatusCode UploadState(const std::string& Presets, const std::string& Configuration);

    // Power and services.
    StatusCode RebootTamsel();
    StatusCode SoftRebootTamsel();
    StatusCode ShutdownTamsel();
    StatusCode ExitSupervisor();
    StatusCode StartSpoke(const std::string& Name);
    StatusCode RestartSpoke(const std::string& Name);
    StatusCode KillSpoke(const std::string& Name);

    struct Impl;

private:
    std::unique_ptr<Impl> P;
};

// Units found on the local network.
std::vector<LANTamsel> GetLANTamsels();

// Appends the asset to the canvas, placed by the alignment. False (and the
// canvas unchanged) for a zero size, an invalid alignment or an empty path.
bool AttachAssetToCanvas(EasyCanvasAlignment Alignment, const std::string& Path, const Size2D& AssetSize,
                         CanvasInfo& Canvas);

// First and last player number (1 to 4) as a new[] array of two, or null
// for an empty set; the caller frees it with delete[].
uint32_t* GetPlayerRange(Player Players);

// Player indexes (0 for player 1 up to 3 for player 4), ascending.
std::vector<int32_t> PlayersToIntegers(Player Players);

// Display texts of modes and rates; at() on an absent key throws.
extern const std::map<ResolutionMode, std::string> ResolutionMap;
extern const std::map<RefreshMode, std::string> RefreshMap;
extern const std::map<ResolutionMode, Size2D> ResolutionSizeMap;
// Back from display text to value; 0 for an unknown text.
ResolutionMode ReverseResolutionMap(const std::string& Text);
RefreshMode ReverseRefreshMap(const std::string& Text);

} // namespace Tamsel
