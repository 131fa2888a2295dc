#pragma once
// Plain data records that the unit client library reads and fills in place.
// Each declaration must match the library's member for member: same order,
// same types, same containers. Nothing may be added, removed or widened.

#include "TamselEnums.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tamsel {

class Object {
public:
    virtual ~Object() = default;
};

struct NetworkInfo : public Object {
    std::string IP;
    std::string Subnet;
    int32_t AdapterID;
    bool CableConnected;
};

struct Drive : public Object {
    std::string Mountpoint;
    int64_t Total;
    int64_t Used;
    int64_t Free;
    bool IsExternal;
};

struct KonaHardwareState : public Object {
    std::array<ResolutionMode, 4> Resolutions;
    RefreshMode RefreshRate;
    Tamsel::HDRMode HDRMode;
    EOTFMode EOTFSetting;
    KonaAudioConfig AudioConfig;
    bool ConstLumin;
};

struct LANTamsel : public Object {
    std::string APIVersion;
    std::string CommunicatorVersion;
    std::string GUID;
    std::string Nickname; // equals GUID when the unit has no name
    std::string IP;
    UnitRole CurrentRole;
    UnitType Type;
};

struct TabOrdering : public Object {
    std::string TabID; // empty: the main tab
    int32_t Index;
};

struct ExternalAsset : public Object {
    std::string Filename;
    std::string FullPath;
    int64_t FileSize;
    bool IsDirectory;
};

struct PresetMark : public Object {
    int32_t ID;
    int32_t TimeMS; // milliseconds remaining to the end of the clip
    std::string Name;
};

struct Coords2D {
    int32_t X;
    int32_t Y;
};

struct Size2D {
    int32_t Width;
    int32_t Height;
};

// Width and Height come before X and Y in memory.
struct Rect : public Size2D, public Coords2D {};

struct Cube : public Rect {
    int32_t Z;
    int32_t Depth;
};

struct PinnedAsset : public Object {
    std::string FullPath;
    Cube PinnedCoords;
    float Hue;
    float Saturation;
    float Brightness;
    float Contrast;
};

struct CanvasOrientation : public Object {
    Coords2D CustomCoords;
    CanvasOrientationEnum Orientation;
};

struct ProjectorCanvasConfig : public Object {
    CanvasOrientation Orientation;
    Size2D Dimensions;
    uint32_t NumOutputs;
};

struct CanvasInfo : public Object {
    ProjectorCanvasConfig CanvasCfg;
    std::vector<PinnedAsset> Assets;
    SinkType SinkTypes;
    uint32_t Index; // equals the canvas's place in Preset::Canvases
};

struct Preset : public Object {
    std::string Name;
    std::string Notes;
    std::string Color;
    std::vector<CanvasInfo> Canvases;
    std::unordered_map<int32_t, PresetMark> Gotos;
    std::unordered_map<int32_t, PresetMark> Countdowns;
    std::vector<uint16_t> Volume;
    std::map<std::string, TabOrdering> TabDisplayOrder;
    std::unordered_map<std::string, std::string> SinkOptions;
    int32_t PK; // 0 until the unit has created the preset
    int32_t Loop; // -1 loops endlessly
    int32_t Link;
    int32_t DissolveInMS;
    int32_t DissolveOutMS;
    int32_t FadeInMS;
    int32_t FadeOutMS;
    int32_t InPosition; // 0: no in trim
    int32_t OutPosition; // 0: the end
    int32_t Reserved;
    bool FreezeAtEnd;

    // Implemented by the client library. Arrays it returns come from new[];
    // the caller frees them with delete[].
    Player GetPlayersForCanvas(uint32_t CanvasIndex) const;
    Player GetActivePlayerForCanvas(uint32_t CanvasIndex) const;
    uint32_t* GetPlayerRangeForCanvas(uint32_t CanvasIndex) const;
    CanvasInfo* LookupCanvasByPlayer(Player P);
};

struct TimeCode : public Object {
    int32_t PK;
    int32_t Time; // unit time position
    std::vector<int32_t> VUData;
};

struct GenlockSettings : public Object {
    std::string FormatString;
    int32_t HorzValue;
    int32_t VertValue;
    bool Genlocked;
};

struct PresetState : public Object {
    int32_t PK;
    int32_t TRT;
    uint32_t CurrentLoop;
    bool IsPlaying;
    bool IsPaused;
    bool IsSelected;
};

struct Mirror : public Object {
    std::string UnitID;
    std::string IP;
    UnitType Type;
    bool Busy;
    bool IsAlive;
};

struct Asset : public Object {
    std::string FullPath;
    std::string Checksum;
    int64_t LastModified;
    int64_t TotalSize;
    int64_t CurrentSize;
    AssetState Status;
};

struct AssetMetadata : public Object {
    std::string FilePath;
    std::string VideoFormat;
    std::string AudioFormat;
    std::string ContainerFormat;
    Size2D Resolution;
    uint64_t TotalSize;
    uint32_t VBitrate;
    uint32_t ABitrate;
    uint32_t ASampleRate;
    uint32_t AChannels;
    uint32_t FPS;
    int32_t Duration; // milliseconds
};

} // namespace Tamsel
