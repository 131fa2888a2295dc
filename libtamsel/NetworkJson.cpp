/*
 * Builds a full list of units from a JSON network description, or produces an error message. Parse
 * walks the "units" array with ParseUnit, then LinkMirrors resolves mirror lists once every GUID
 * is known. Within a unit, drives are parsed before metadata, watch paths and assets, because
 * those are resolved against the drives. Every check throws BadDocument, and Parse turns that and
 * any nlohmann parse, type or missing-key exception into Error and a null result, so the caller
 * gets all units or none. Drive folders are created and filled under the scratch folder while
 * parsing, before the rest of the document is checked.
 */
#include "NetworkJson.h"

#include "MediaFiles.h"
#include "OutputModes.h"
#include "TamselSession.h"

#include <nlohmann/json.hpp>

#include <set>
#include <stdexcept>

namespace Tamsel::Standin::NetworkJson {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct BadDocument : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An absent key yields Default. A present key of the wrong type throws, and Parse reports that
// throw.
template <class T> T Get(const json& J, const char* Key, T Default) {
    return J.contains(Key) ? J.at(Key).get<T>() : Default;
}

// A model's name, or its number for a model newer than the names.
UnitType ParseType(const json& J) {
    // An unsigned number is cast without any check, so 7 becomes UnitType 7. A negative number
    // falls through and fails as a non-string.
    if (J.is_number_unsigned())
        return static_cast<UnitType>(J.get<uint32_t>());
    const std::string Name = J.get<std::string>();
    static const std::map<std::string, UnitType> Types = {{"SERVER_PENTO", TAMSEL_UTYPE_SERVER_PENTO},
                                                          {"SERVER_TORVA", TAMSEL_UTYPE_SERVER_TORVA},
                                                          {"SERVER_MIRAN", TAMSEL_UTYPE_SERVER_MIRAN},
                                                          {"ZIREL", TAMSEL_UTYPE_ZIREL}};
    auto It = Types.find(Name);
    // Names are matched exactly, so "zirel" is rejected.
    if (It == Types.end())
        throw BadDocument("unknown unit type \"" + Name + "\"");
    return It->second;
}

ResolutionMode ParseMode(const json& J) {
    const ResolutionMode Mode = ReverseResolutionMap(J.get<std::string>());
    // Validity is decided by OutputModes after the reverse lookup, and the message quotes the
    // original spelling.
    if (!OutputModes::IsValidMode(Mode))
        throw BadDocument("unknown video mode \"" + J.get<std::string>() + "\"");
    return Mode;
}

RefreshMode ParseRate(const json& J) {
    const RefreshMode Rate = ReverseRefreshMap(J.get<std::string>());
    if (!OutputModes::IsValidRate(Rate))
        throw BadDocument("unknown refresh rate \"" + J.get<std::string>() + "\"");
    return Rate;
}

// "id" and "timeMs" are required. Marks are keyed by id, so a later mark with the same id replaces
// the earlier one.
std::unordered_map<int32_t, PresetMark> ParseMarks(const json& List) {
    std::unordered_map<int32_t, PresetMark> Marks;
    for (const json& M : List) {
        PresetMark Mark{};
        Mark.ID = M.at("id").get<int32_t>();
        Mark.TimeMS = M.at("timeMs").get<int32_t>();
        Mark.Name = Get<std::string>(M, "name", "");
        Marks[Mark.ID] = Mark;
    }
    return Marks;
}

Preset ParsePreset(const json& J) {
    Preset P{};
    P.PK = J.at("pk").get<int32_t>();
    // A key of 0 or below is rejected. A missing "pk" throws from at.
    if (P.PK <= 0)
        throw BadDocument("preset keys must be positive");
    P.Name = Get<std::string>(J, "name", "");
    P.Notes = Get<std::string>(J, "notes", "");
    P.Color = Get<std::string>(J, "color", "");
    P.Loop = Get<int32_t>(J, "loop", 0);
    P.Link = Get<int32_t>(J, "link", 0);
    P.DissolveInMS = Get<int32_t>(J, "dissolveInMs", 0);
    P.DissolveOutMS = Get<int32_t>(J, "dissolveOutMs", 0);
    P.FadeInMS = Get<int32_t>(J, "fadeInMs", 0);
    P.FadeOutMS = Get<int32_t>(J, "fadeOutMs", 0);
    P.InPosition = Get<int32_t>(J, "inPosition", 0);
    P.OutPosition = Get<int32_t>(J, "outPosition", 0);
    P.FreezeAtEnd = Get<bool>(J, "freezeAtEnd", false);
    P.Volume = Get<std::vector<uint16_t>>(J, "volume", {});
    // "tabs" maps a tab id to its index, so {"main": 2} places the preset at index 2 on tab
    // "main".
    const json Tabs = Get<json>(J, "tabs", json::object());
    for (const auto& [Tab, Index] : Tabs.items()) {
        TabOrdering Place{};
        Place.TabID = Tab;
        Place.Index = Index.get<int32_t>();
        P.TabDisplayOrder[Tab] = Place;
    }
    P.Gotos = ParseMarks(Get<json>(J, "gotos", json::array()));
    P.Countdowns = ParseMarks(Get<json>(J, "countdowns", json::array()));
    const json Options = Get<json>(J, "sinkOptions", json::object());
    for (const auto& [Key, Value] : Options.items())
        P.SinkOptions[Key] = Value.get<std::string>();
    for (const json& C : Get<json>(J, "canvases", json::array())) {
        CanvasInfo Canvas{};
        // Canvases are numbered by their position in the array, starting at 0.
        Canvas.Index = static_cast<uint32_t>(P.Canvases.size());
        Canvas.CanvasCfg.Dimensions = Size2D{C.at("width").get<int32_t>(), C.at("height").get<int32_t>()};
        // Missing fields default to one output, Single orientation and Kona sinks.
        Canvas.CanvasCfg.NumOutputs = Get<uint32_t>(C, "outputs", 1);
        Canvas.CanvasCfg.Orientation.Orientation =
            static_cast<CanvasOrientationEnum>(Get<uint32_t>(C, "orientation", Single));
        Canvas.SinkTypes = static_cast<SinkType>(Get<uint32_t>(C, "sinks", TAMSEL_SINK_KONA));
        for (const json& A : Get<json>(C, "assets", json::array())) {
            PinnedAsset Pin{};
            Pin.FullPath = A.at("path").get<std::string>();
            Pin.PinnedCoords.X = Get<int32_t>(A, "x", 0);
            Pin.PinnedCoords.Y = Get<int32_t>(A, "y", 0);
            // With no placement given, an asset is pinned at 0,0 and fills the whole canvas.
            Pin.PinnedCoords.Width = Get<int32_t>(A, "width", Canvas.CanvasCfg.Dimensions.Width);
            Pin.PinnedCoords.Height = Get<int32_t>(A, "height", Canvas.CanvasCfg.Dimensions.Height);
            Canvas.Assets.push_back(Pin);
        }
        P.Canvases.push_back(Canvas);
    }
    return P;
}

AssetMetadata ParseMetadata(const std::string& Path, const json& J) {
    AssetMetadata M = MediaFiles::Defaults(Path);
    // Document metadata defaults to container "mp4" and size 0. WithFields runs last, so
    // "containerFormat" and the other fields can still override these values.
    M.ContainerFormat = "mp4";
    M.TotalSize = Get<uint64_t>(J, "totalSize", 0);
    return MediaFiles::WithFields(M, J);
}

void ParseDrives(Unit& U, const json& List, const fs::path& BaseDir, const fs::path& UnitFolder) {
    for (const json& D : List) {
        DriveInfo Drive;
        Drive.Mountpoint = D.at("mount").get<std::string>();
        // Windows mounts must be exactly three characters ending in ":\". "D:\" passes, while "D:"
        // and "D:\data" fail. Other units need any name starting with "/".
        const bool Valid = U.IsWindows() ? (Drive.Mountpoint.size() == 3 && Drive.Mountpoint.substr(1) == ":\\")
                                         : (!Drive.Mountpoint.empty() && Drive.Mountpoint.front() == '/');
        if (!Valid)
            throw BadDocument("bad mount point \"" + Drive.Mountpoint + "\" for a " + U.HostOS + " unit");
        Drive.External = Get<bool>(D, "external", false);
        // Shifting by 30 gives GiB: 64 GiB for an external drive and 512 GiB otherwise.
        Drive.Total = Get<int64_t>(D, "totalBytes", Drive.External ? (int64_t(64) << 30) : (int64_t(512) << 30));
        // Folders are named by drive index (drive-0, drive-1, and so on), taken before the push so
        // that the name matches the drive's position.
        Drive.HostFolder = UnitFolder / ("drive-" + std::to_string(U.Drives.size()));
        std::error_code Ec;
        // An existing folder is not an error here. Only a real failure to create one is reported.
        fs::create_directories(Drive.HostFolder, Ec);
        if (Ec)
            throw BadDocument("cannot create a scratch folder: " + Ec.message());
        if (D.contains("source")) {
            fs::path Source = D.at("source").get<std::string>();
            // A relative source is resolved against BaseDir, which is the document's folder or the
            // working directory.
            if (Source.is_relative())
                Source = BaseDir / Source;
            if (!fs::is_directory(Source, Ec))
                throw BadDocument("drive source folder \"" + Source.string() + "\" does not exist");
            // The copy is recursive and overwrites files already in the host folder.
            fs::copy(Source, Drive.HostFolder, fs::copy_options::recursive | fs::copy_options::overwrite_existing, Ec);
            if (Ec)
                throw BadDocument("cannot copy drive source \"" + Source.string() + "\": " + Ec.message());
        }
        U.Drives.push_back(Drive);
    }
}

std::unique_ptr<Unit> ParseUnit(const json& J, const fs::path& BaseDir, const fs::path& UnitFolder) {
    // "os" defaults to LINUX and is case-sensitive.
    const std::string OS = Get<std::string>(J, "os", "LINUX");
    if (OS != "LINUX" && OS != "WINDOWS")
        throw BadDocument("unknown os \"" + OS + "\"");
    // The Windows flag is fixed at construction, because the mount-point check in ParseDrives
    // depends on it.
    auto U = std::make_unique<Unit>(OS == "WINDOWS");
    U->GUID = J.at("guid").get<std::string>();
    if (U->GUID.empty())
        throw BadDocument("a unit has an empty guid");
    U->Nickname = Get<std::string>(J, "nickname", "");
    U->Type = ParseType(Get<json>(J, "type", "SERVER_MIRAN"));
    // Missing version fields keep the values the Unit constructor set.
    U->APIVersion = Get<std::string>(J, "apiVersion", U->APIVersion);
    U->CommunicatorVersion = Get<std::string>(J, "communicatorVersion", U->CommunicatorVersion);
    U->ServerVersion = Get<std::string>(J, "serverVersion", U->ServerVersion);
    U->AvailableUpdate = Get<std::string>(J, "availableUpdate", "");
    U->SupportsLumar = Get<bool>(J, "supportsLumar", false);
    // "adapters" is required. Adapter ids are array positions, starting at 0.
    for (const json& A : J.at("adapters")) {
        NetworkInfo Info{};
        Info.IP = A.at("ip").get<std::string>();
        Info.Subnet = Get<std::string>(A, "subnet", "255.255.255.0");
        Info.CableConnected = Get<bool>(A, "cable", true);
        Info.AdapterID = static_cast<int32_t>(U->Adapters.size());
        U->Adapters.push_back(Info);
    }
    // An empty adapter array is rejected as well.
    if (U->Adapters.empty())
        throw BadDocument("unit " + U->GUID + " has no adapters");
    U->Sinks = Get<std::vector<std::string>>(J, "sinks", {});
    for (const std::string& S : U->Sinks)
        if (S != "kona" && S != "bmd" && S != "ndi")
            throw BadDocument("unknown sink \"" + S + "\"");
    // An explicit block must give exactly four modes and a refresh rate. Each output is then
    // checked for its unit type, and messages count outputs from 1.
    if (J.contains("kona")) {
        const json& K = J.at("kona");
        const json& Modes = K.at("resolutions");
        if (!Modes.is_array() || Modes.size() != 4)
            throw BadDocument("kona resolutions must list four modes");
        for (size_t I = 0; I < 4; ++I)
            U->Kona.Resolutions[I] = ParseMode(Modes[I]);
        U->Kona.RefreshRate = ParseRate(K.at("refresh"));
        U->Kona.HDRMode = static_cast<HDRMode>(Get<uint32_t>(K, "hdr", 0));
        U->Kona.EOTFSetting = static_cast<EOTFMode>(Get<uint32_t>(K, "eotf", 0));
        U->Kona.AudioConfig = static_cast<KonaAudioConfig>(Get<uint32_t>(K, "audio", 0));
        U->Kona.ConstLumin = Get<bool>(K, "constLumin", false);
        for (uint32_t Output = 0; Output < 4; ++Output)
            if (!OutputModes::Accepts(U->Type, Output, U->Kona.Resolutions[Output], U->Kona.RefreshRate))
                throw BadDocument("kona output " + std::to_string(Output + 1) + " cannot run its mode at that rate");
    } else if (U->HasSink("kona")) {
        // A Kona card always has a mode on every output.
        U->Kona.Resolutions.fill(TAMSEL_RES_1080P);
        U->Kona.RefreshRate = TAMSEL_REFRESH_25;
    }
    // Each entry needs "resolution" and "refresh". The count is checked only after the whole list
    // is built.
    for (const json& B : Get<json>(J, "bmd", json::array()))
        U->BMDOutputs.emplace_back(ParseMode(B.at("resolution")), ParseRate(B.at("refresh")));
    if (U->BMDOutputs.size() > 4)
        throw BadDocument("a unit has at most four BMD outputs");
    for (uint32_t Output = 0; Output < U->BMDOutputs.size(); ++Output)
        if (!OutputModes::Accepts(U->Type, Output, U->BMDOutputs[Output].first, U->BMDOutputs[Output].second))
            throw BadDocument("bmd output " + std::to_string(Output + 1) + " cannot run its mode at that rate");
    // Genlock defaults to format "1080p25", zero offsets and unlocked.
    const json Genlock = Get<json>(J, "genlock", json::object());
    U->Genlock.FormatString = Get<std::string>(Genlock, "format", "1080p25");
    U->Genlock.HorzValue = Get<int32_t>(Genlock, "horz", 0);
    U->Genlock.VertValue = Get<int32_t>(Genlock, "vert", 0);
    U->Genlock.Genlocked = Get<bool>(Genlock, "locked", false);
    ParseDrives(*U, Get<json>(J, "drives", json::array()), BaseDir, UnitFolder);
    const json Metadata = Get<json>(J, "metadata", json::object());
    for (const auto& [Path, Meta] : Metadata.items()) {
        // Keyed by the path's own spelling on the unit, so any spelling finds it.
        auto Where = U->Paths().Resolve(U->Drives, Path);
        // A path on no drive is kept under its raw spelling.
        const std::string Key = Where ? U->Paths().UnitPath(U->Drives[Where->Drive], Where->Parts) : Path;
        U->MetadataOverrides[Key] = ParseMetadata(Key, Meta);
    }
    // Watch paths must be folders on a drive, and asset paths must be media files on a drive, or
    // the load fails.
    for (const std::string& Path : Get<std::vector<std::string>>(J, "watchPaths", {}))
        if (U->AddWatchPath(Path) != TAMSEL_STATUS_OK)
            throw BadDocument("watch path \"" + Path + "\" is not a folder on a drive of " + U->GUID);
    for (const std::string& Path : Get<std::vector<std::string>>(J, "assets", {}))
        if (U->ManualAddAsset(Path) != TAMSEL_STATUS_OK)
            throw BadDocument("asset \"" + Path + "\" is not a media file on a drive of " + U->GUID);
    const json Logs = Get<json>(J, "logs", json::object());
    for (const auto& [Name, Lines] : Logs.items())
        U->Logs[Name] = Lines.get<std::vector<std::string>>();
    // Each listed spoke name is set to true.
    for (const std::string& Name : Get<std::vector<std::string>>(J, "spokes", {}))
        U->Spokes[Name] = true;
    // Any non-OK result from CreatePreset is reported as a duplicate key.
    for (const json& P : Get<json>(J, "presets", json::array()))
        if (U->CreatePreset(ParsePreset(P)) != TAMSEL_STATUS_OK)
            throw BadDocument("duplicate preset key in " + U->GUID);
    // Only GUID strings are stored here. LinkMirrors checks them after every unit exists.
    U->MirrorGUIDs = Get<std::vector<std::string>>(J, "mirrors", {});
    // Events queued while the unit was being built are dropped, so loading emits nothing.
    U->Outbox.clear();
    return U;
}

// Runs after all units are parsed, so a mirror may appear later in the file than its primary.
void LinkMirrors(std::vector<std::unique_ptr<Unit>>& Units) {
    for (auto& Primary : Units) {
        if (Primary->MirrorGUIDs.empty())
            continue;
        Primary->Role = TAMSEL_ROLE_PRIMARY;
        for (const std::string& GUID : Primary->MirrorGUIDs) {
            Unit* Mirror = nullptr;
            // GUIDs are already unique here, so at most one unit matches.
            for (auto& U : Units)
                if (U->GUID == GUID)
                    Mirror = U.get();
            // Rejects an unknown GUID, Self, a unit already claimed by another primary or
            // processed as one, and a unit with mirrors of its own. With A listing [B] and B
            // listing [C], B is refused.
            if (!Mirror || Mirror == Primary.get() || Mirror->Role != TAMSEL_ROLE_SINGLE ||
                !Mirror->MirrorGUIDs.empty())
                throw BadDocument("bad mirror \"" + GUID + "\" of " + Primary->GUID);
            Mirror->Role = TAMSEL_ROLE_MIRROR;
            Mirror->PrimaryGUID = Primary->GUID;
        }
    }
}

} // namespace

std::optional<std::vector<std::unique_ptr<Unit>>> Parse(const std::string& Text, const fs::path& BaseDir,
                                                        const fs::path& Scratch, std::string& Error) {
    try {
        // An empty scratch path is refused before any JSON is read.
        if (Scratch.empty())
            throw BadDocument("no scratch folder for the drives");
        const json Doc = json::parse(Text);
        std::vector<std::unique_ptr<Unit>> Units;
        std::set<std::string> GUIDs;
        for (const json& J : Doc.at("units")) {
            // Each unit's folder is named by its index, so the first unit gets "unit-0".
            auto U = ParseUnit(J, BaseDir, Scratch / ("unit-" + std::to_string(Units.size())));
            // A duplicate GUID is detected only after that unit's drive folders exist.
            if (!GUIDs.insert(U->GUID).second)
                throw BadDocument("duplicate guid " + U->GUID);
            Units.push_back(std::move(U));
        }
        LinkMirrors(Units);
        return Units;
    } catch (const std::exception& E) {
        // Any partly built units are destroyed when the function returns with null.
        Error = E.what();
        return std::nullopt;
    }
}

} // namespace Tamsel::Standin::NetworkJson
