#pragma once
// One simulated unit: its identity, outputs, presets with their run states,
// assets and drives. Not thread-safe by itself: the Network serialises every
// access under its lock. Changes queue events in Outbox, which the Network
// hands to the dispatcher.
//
// Reads answer from memory, as a real unit does over the network: media
// metadata and preset TRTs are worked out from the drives once and kept until
// a command changes a drive, a file, the asset list or the presets. The drive
// folders are the unit's own scratch copies, so every change to them comes
// through these commands.

#include "DrivePaths.h"
#include "MediaFiles.h"
#include "PendingEvent.h"
#include "TamselRecords.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tamsel::Standin {

class Unit {
public:
    static constexpr int IngestTicks = 5;

    // --- Identity and configuration (set by the loader) ---
    std::string GUID;
    std::string Nickname; // empty: none
    UnitType Type = TAMSEL_UTYPE_SERVER_MIRAN;
    UnitRole Role = TAMSEL_ROLE_SINGLE;
    std::string HostOS = "LINUX";
    std::string APIVersion = "3.4";
    std::string CommunicatorVersion = "3.4.0";
    std::string ServerVersion = "5.2.0";
    std::string AvailableUpdate; // empty: none
    bool SupportsLumar = false;
    std::vector<NetworkInfo> Adapters;
    std::vector<std::string> Sinks;
    KonaHardwareState Kona{};
    std::vector<std::pair<ResolutionMode, RefreshMode>> BMDOutputs;
    GenlockSettings Genlock{};
    // The loader fills Drives and MetadataOverrides before the unit answers
    // anything; afterwards only the commands below change them.
    std::vector<DriveInfo> Drives;
    std::vector<std::string> WatchPaths;
    std::map<std::string, AssetMetadata> MetadataOverrides; // by unit path
    std::map<std::string, std::vector<std::string>> Logs;
    std::map<std::string, bool> Spokes;
    std::vector<std::string> MirrorGUIDs; // when primary
    std::string PrimaryGUID;              // when mirror
    std::set<int32_t> TakenTogether;      // a Take of one starts them all (test control)

    // --- State transfer as tests observe and steer it ---
    // The two texts of the last UploadState, also when the unit refused them.
    std::optional<std::pair<std::string, std::string>> LastUpload;
    // What the next DownloadState gives in place of the unit's own state.
    std::optional<std::pair<std::string, std::string>> NextDownload;

    // --- Connection state (kept by the Network) ---
    bool Online = true;
    uint64_t Epoch = 0;
    int32_t RebootRemainingMs = 0; // > 0: offline until it counts down

    std::vector<PendingEvent> Outbox;

    explicit Unit(bool Windows = false);
    void SetWindows(bool Windows);
    bool IsWindows() const { return HostOS == "WINDOWS"; }
    const DrivePaths& Paths() const { return PathRules; }
    bool HasSink(const std::string& Name) const;
    std::string PrimaryIP() const;
    bool HasAddress(const std::string& IP) const;
    std::string DisplayNickname() const { return Nickname.empty() ? GUID : Nickname; }

    // --- Presets ---
    StatusCode GetPresets(std::vector<Preset>& Out) const;
    StatusCode GetPresetStates(std::vector<PresetState>& Out) const;
    StatusCode CreatePreset(const Preset& P);
    StatusCode UpdatePreset(const Preset& P);
    StatusCode DeletePreset(int32_t PK);
    StatusCode MovePreset(int32_t PK, const std::string& TabID, uint32_t Index);
    StatusCode ReorderPresets(int32_t PK, int32_t Index);
    StatusCode SelectPreset(int32_t PK);
    StatusCode SelectStep(int Direction);
    StatusCode TakeStep(int Direction);
    void SelectSeveral(const std::vector<int32_t>& PKs);
    // Replaces every preset (upload, mirror copy); stops playback.
    void ReplacePresets(const std::vector<Preset>& Presets);

    // --- Playback ---
    // Starts the preset from its in point, and the rest of its group when it
    // is one of TakenTogether.
    StatusCode Take(int32_t PK);
    StatusCode End(int32_t PK);
    StatusCode TogglePause(int32_t PK);
    StatusCode SetPaused(int32_t PK, bool Paused);
    StatusCode SeekTo(int32_t PK, uint32_t Position);
    StatusCode GetTimeCode(int32_t PK, TimeCode& Code) const;
    void StopAll();
    // Moves the unit's time on: playback, loops, links, ingest.
    void Tick(int32_t ElapsedMs);

    // --- Marks ---
    StatusCode CreateMark(int32_t PK, bool Countdown, int32_t TimeMS, const std::string& Name);
    StatusCode RenameMark(int32_t PK, bool Countdown, int32_t TimeMS, const std::string& Name);
    StatusCode DeleteMark(int32_t PK, bool Countdown, int32_t TimeMS);

    // --- Assets and drives ---
    StatusCode GetAssets(std::vector<Asset>& Out) const;
    StatusCode ReadAssetMetadata(const std::string& Path, AssetMetadata& Out);
    StatusCode InstallAsset(const std::string& Source, const std::string& WatchPath);
    StatusCode DeleteAsset(const std::string& Path);
    StatusCode RenameAsset(const std::string& From, const std::string& To);
    StatusCode ManualAddAsset(const std::string& Path);
    StatusCode ManualForgetAsset(const std::string& Path);
    StatusCode AddWatchPath(const std::string& Path);
    StatusCode DeleteWatchPath(const std::string& Path);
    StatusCode GetDisks(std::vector<Drive>& Out) const;
    StatusCode GetDiskAssets(std::vector<ExternalAsset>& Out, const std::string& DriveName,
                             const std::string& Subpath) const;
    StatusCode EjectDisk(const std::string& Mountpoint);
    // Path text held by the kept metadata answers (for tests).
    size_t KeptMetadataText() const;
    // Lists the media files of every watch path as ready assets (at load).
    void ScanWatchPaths();
    const std::vector<Asset>& AssetList() const { return Assets; }
    void ReplaceAssets(const std::vector<Asset>& List);
    // Test control: a listed asset's state and checksum, changed in place.
    bool SetAssetState(const std::string& Path, AssetState Status, const std::string& Checksum);
    // Test controls: an asset record listed exactly as given (replacing the
    // one of the same path), and the next Count ingests ending in ERROR part
    // way.
    void PutAsset(const Asset& Record);
    void FailNextIngests(int32_t Count) { IngestsToFail = Count > 0 ? Count : 0; }

    // --- Outputs ---
    StatusCode GetKonaHardwareState(KonaHardwareState& State) const;
    StatusCode SetKonaHardwareMode(const std::array<ResolutionMode, 4>& Resolutions, RefreshMode Rate, HDRMode Hdr,
                                   EOTFMode Eotf, bool ConstLumin, KonaAudioConfig Audio);
    StatusCode GetBMDResolution(uint32_t Index, ResolutionMode& Mode, RefreshMode& Rate) const;
    StatusCode SetBMDResolution(uint32_t Index, ResolutionMode Mode, RefreshMode Rate);

    void QueueState(StateEventType Type);
    void QueuePlayback(PlaybackEventType Event, int32_t PK, int32_t Position);

    // Whole-preset lookups for the state codec.
    const std::vector<Preset>& PresetList() const { return Presets; }

private:
    // Run state of a playing (or paused) preset; stopped presets have none.
    struct Run {
        bool Paused = false;
        int32_t Position = 0;
        uint32_t Loop = 0;
        int32_t In = 0;
        int32_t Out = 0;
    };
    struct Ingest {
        std::string AssetPath;
        std::filesystem::path Source;
        std::filesystem::path Target;
        int TicksLeft = IngestTicks;
        bool FailsPartWay = false;
    };

    Preset* Find(int32_t PK);
    const Preset* Find(int32_t PK) const;
    // Metadata as the drives give it now, and its kept copy.
    std::optional<AssetMetadata> ReadMetadata(const std::string& UnitPath) const;
    const std::optional<AssetMetadata>& LookupMetadata(const std::string& UnitPath) const;
    // Drops every kept answer: a drive, a file, the asset list or metadata changed.
    void ForgetMedia();
    PresetState StateOf(const Preset& P) const;
    // Queues PRESETSTATES when the preset's state differs from Before.
    void QueueIfChanged(const PresetState& Before, const Preset& P);
    // The same for every preset: a file change on a drive changes the TRT of
    // the presets that show it.
    std::vector<PresetState> AllStates() const;
    void QueueIfAnyChanged(const std::vector<PresetState>& Before);
    int32_t TRT(const Preset& P) const;
    int32_t ComputeTRT(const Preset& P) const;
    // In and out point of a preset; false when it cannot play.
    bool PlayRange(const Preset& P, int32_t& In, int32_t& Out) const;
    std::vector<int32_t> MainTabOrder() const;
    StatusCode StartRun(int32_t PK);
    void StepPreset(int32_t PK, int32_t ElapsedMs, std::vector<int32_t>& Links);
    void StepIngest();
    bool AssetExists(const std::string& Path) const;
    std::optional<std::filesystem::path> HostFile(const std::string& UnitPath, std::string* Canonical = nullptr) const;
    std::optional<Asset> ReadyAsset(const std::string& UnitPath) const;

    DrivePaths PathRules;
    std::vector<Preset> Presets;
    std::map<int32_t, Run> Runs;
    std::set<int32_t> Selected;
    std::vector<Asset> Assets;
    std::vector<Ingest> Ingests;
    int32_t IngestsToFail = 0;

    // Kept answers (see the top of this file), filled on first use. Metadata
    // is keyed by the path as asked, since the answer reports that spelling;
    // a null entry remembers that no file is there.
    mutable std::map<std::string, std::optional<AssetMetadata>> KnownMetadata;
    mutable size_t KnownPathText = 0;                      // characters of the paths in KnownMetadata
    mutable std::unordered_map<int32_t, int32_t> KnownTRT; // by preset key
    // Bytes in use by drive index, and the entries of the folders listed last
    // by drive index and folder parts (a few folders at most).
    mutable std::map<size_t, int64_t> KnownUsed;
    mutable std::map<std::pair<size_t, std::vector<std::string>>, std::vector<ExternalAsset>> KnownListings;
};

} // namespace Tamsel::Standin
