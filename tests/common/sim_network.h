#pragma once
// The simulated network as tests and benchmarks describe it: units with their
// presets, written as the JSON document TamselSim::LoadNetworkJson reads.

#include "TamselEnums.h"
#include "TamselRecords.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace SimNetwork {

// The shared clips of tests/fixtures/Assets, on each unit's drive /mnt/Assets,
// and the running times the units report for them.
constexpr const char* Clip60 = "/mnt/Assets/clip60.mp4";
constexpr const char* Clip90 = "/mnt/Assets/clip90.mov";
constexpr int Clip60MS = 60000;
constexpr int Clip90MS = 90000;

// Where an asset sits on its canvas, in canvas pixels.
struct PlaceDef {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
};

struct CanvasDef {
    std::vector<std::string> Assets; // empty: a canvas without assets
    int Outputs = 1;
    int Sinks = Tamsel::TAMSEL_SINK_KONA;
    // Layout: 0 for the usual one, 1920 per output by 1080, Single for one
    // output and Landscape for more.
    int Width = 0;
    int Height = 0;
    int Orientation = 0;
    // Place of each asset, in order; without one an asset covers the canvas.
    std::vector<PlaceDef> Places = {};
};

// A goto or countdown of a preset; its map key is its ID.
struct MarkDef {
    int ID;
    int TimeMS;
    std::string Name;
};

struct PresetDef {
    PresetDef(int Key, std::string Title, std::map<std::string, int> TabIndexes = {{"", 1}})
        : PK(Key), Name(std::move(Title)), Tabs(std::move(TabIndexes)) {}
    PresetDef& WithCanvases(std::vector<CanvasDef> List) { return Set(Canvases, std::move(List)); }
    PresetDef& WithNotes(std::string Text) { return Set(Notes, std::move(Text)); }
    PresetDef& WithLoop(int Count) { return Set(Loop, Count); }
    PresetDef& WithLink(int Key) { return Set(Link, Key); }
    PresetDef& WithTrim(int In, int Out) {
        InPosition = In;
        return Set(OutPosition, Out);
    }
    PresetDef& WithVolume(std::vector<int> Levels) { return Set(Volume, std::move(Levels)); }
    PresetDef& WithGotos(std::vector<MarkDef> Marks) { return Set(Gotos, std::move(Marks)); }
    PresetDef& WithCountdowns(std::vector<MarkDef> Marks) { return Set(Countdowns, std::move(Marks)); }

    int PK;
    std::string Name;
    std::map<std::string, int> Tabs; // tab key to Index
    std::vector<CanvasDef> Canvases = {CanvasDef{{Clip60}}};
    std::string Notes;
    int Loop = 0;
    int Link = 0;
    int InPosition = 0;
    int OutPosition = 0;
    std::vector<int> Volume;
    std::vector<MarkDef> Gotos;
    std::vector<MarkDef> Countdowns;

private:
    template <typename T, typename V> PresetDef& Set(T& Field, V&& Value) {
        Field = std::forward<V>(Value);
        return *this;
    }
};

// A drive of a unit: its mount point as the unit lists it and the folder of
// this machine whose files it starts with (empty: none).
struct DriveDef {
    std::string Mount;
    std::string Source;
    bool External = false;
};

// A Linux server (model SERVER_MIRAN) with four 1080p Kona outputs at 25 Hz,
// whose internal drive /mnt/Assets (watched for assets) holds the shared clips.
struct UnitDef {
    std::string GUID;
    std::string IP = "127.0.0.1";
    std::string Nickname; // empty: none
    std::vector<std::string> Sinks = {"kona", "ndi"};
    // Video mode of each Kona output (display texts), at 25 Hz.
    std::vector<std::string> KonaModes = {"1080p", "1080p", "1080p", "1080p"};
    // System set-up: model (a name, or with TypeNumber non-zero that number,
    // a model newer than the names), further adapters' addresses, the Kona
    // card's audio routing, BMD outputs (mode and rate texts) and the GUIDs
    // of units that mirror this one.
    std::string Type = "SERVER_MIRAN";
    int TypeNumber = 0;
    std::vector<std::string> MoreIPs;
    int KonaAudio = 0;
    std::vector<std::pair<std::string, std::string>> BMDOutputs;
    std::vector<std::string> Mirrors;
    // Running time the unit reports for an asset, by its path on the unit.
    std::map<std::string, int> DurationsMS = {{Clip60, Clip60MS}, {Clip90, Clip90MS}};
    // Picture size the unit reports for an asset (1920 x 1080 when absent);
    // 0 x 0 is an asset without a picture.
    std::map<std::string, Tamsel::Size2D> PictureSizes;
    // Folder whose files the drive /mnt/Assets starts with; empty: the shared clips.
    std::string DriveSource;
    // Host system ("LINUX" or "WINDOWS"). Drives in place of /mnt/Assets when
    // not empty, and the watch paths, whose media files the unit lists as
    // ready assets.
    std::string OS = "LINUX";
    std::vector<DriveDef> Drives;
    std::vector<std::string> WatchPaths = {"/mnt/Assets"};
    std::vector<PresetDef> Presets;
};

// The folder of the shared clips, the drive's files unless a unit names its own.
std::string SharedClipsFolder();

// Two units that can each answer at one address, for a unit replaced there by
// another: Xray and Yankee, both at SharedIP and each also at an address of
// its own, with one preset each, PK 1, named "Xray show" and "Yankee show".
namespace Replaced {
constexpr const char* SharedIP = "127.0.0.5";
constexpr const char* XrayGUID = "xray-unit";
constexpr const char* XrayIP = "127.0.0.15";
constexpr const char* YankeeGUID = "yankee-unit";
constexpr const char* YankeeIP = "127.0.0.16";
// Loads the two units with Yankee offline, so that Xray answers at SharedIP.
bool LoadXrayAtSharedIP(std::string& Error);
} // namespace Replaced

std::string NetworkJson(const std::vector<UnitDef>& Units);
// Replaces the simulated network with these units; on a bad document false
// with the reason in Error.
bool Load(const std::vector<UnitDef>& Units, std::string& Error);

} // namespace SimNetwork
