/*
 * Turns the UnitDef and PresetDef descriptions into the network document that TamselSim reads.
 * NetworkJson lists the units under "units"; UnitJson builds each unit, using PresetJson for its
 * presets and MarksJson for their gotos and countdowns. Load passes the text to
 * TamselSim::LoadNetworkJson. Defaults are filled in here: a canvas's size and orientation come
 * from its output count, and a /mnt/Assets drive is added when none is given.
 * Replaced::LoadXrayAtSharedIP builds a two-unit network through Load.
 */
#include "sim_network.h"

#include "TamselSim.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace SimNetwork {

namespace {

QString Text(const std::string& S) {
    return QString::fromStdString(S);
}

// Marks keep the order they are given in, each as id, timeMs and name.
QJsonArray MarksJson(const std::vector<MarkDef>& Marks) {
    QJsonArray List;
    for (const MarkDef& M : Marks)
        List.append(QJsonObject{{"id", M.ID}, {"timeMs", M.TimeMS}, {"name", Text(M.Name)}});
    return List;
}

QJsonObject PresetJson(const PresetDef& P) {
    QJsonObject Tabs;
    // Tab keys come out in std::map order.
    for (const auto& [Key, Index] : P.Tabs)
        Tabs[Text(Key)] = Index;
    QJsonArray Canvases;
    for (const CanvasDef& C : P.Canvases) {
        QJsonArray Assets;
        for (size_t I = 0; I < C.Assets.size(); ++I) {
            QJsonObject Asset{{"path", Text(C.Assets[I])}};
            // Places are matched to assets by index; an asset past the end of Places gets no
            // coordinates.
            if (I < C.Places.size()) {
                const PlaceDef& Place = C.Places[I];
                Asset["x"] = Place.X;
                Asset["y"] = Place.Y;
                Asset["width"] = Place.Width;
                Asset["height"] = Place.Height;
            }
            Assets.append(Asset);
        }
        // E.g. three outputs with Width 0 give 5760 by 1080 and Landscape; one output gives 1920
        // by 1080 and Single; a non-zero Orientation overrides either.
        const int Layout = C.Outputs > 1 ? Tamsel::Landscape : Tamsel::Single;
        const int Orientation = C.Orientation ? C.Orientation : Layout;
        Canvases.append(QJsonObject{{"width", C.Width ? C.Width : 1920 * C.Outputs},
                                    {"height", C.Height ? C.Height : 1080},
                                    {"outputs", C.Outputs},
                                    {"orientation", Orientation},
                                    {"sinks", C.Sinks},
                                    {"assets", Assets}});
    }
    QJsonArray Volume;
    for (int V : P.Volume)
        Volume.append(V);
    QJsonObject Json{{"pk", P.PK},     {"name", Text(P.Name)},       {"notes", Text(P.Notes)},       {"loop", P.Loop},
                     {"link", P.Link}, {"inPosition", P.InPosition}, {"outPosition", P.OutPosition}, {"volume", Volume},
                     {"tabs", Tabs},   {"canvases", Canvases}};
    Json["gotos"] = MarksJson(P.Gotos);
    Json["countdowns"] = MarksJson(P.Countdowns);
    return Json;
}

QJsonObject UnitJson(const UnitDef& U) {
    QJsonArray Sinks;
    for (const std::string& Sink : U.Sinks)
        Sinks.append(Text(Sink));
    QJsonObject Metadata;
    for (const auto& [Path, MS] : U.DurationsMS)
        Metadata[Text(Path)] = QJsonObject{{"durationMs", MS}};
    for (const auto& [Path, Size] : U.PictureSizes) {
        // Merges the size into the path's duration entry; a path with no duration starts from an
        // empty object.
        QJsonObject Fields = Metadata[Text(Path)].toObject();
        Fields["width"] = Size.Width;
        Fields["height"] = Size.Height;
        Metadata[Text(Path)] = Fields;
    }
    QJsonArray KonaModes;
    for (const std::string& Mode : U.KonaModes)
        KonaModes.append(Text(Mode));
    QJsonArray Presets;
    for (const PresetDef& P : U.Presets)
        Presets.append(PresetJson(P));
    // The main address comes first, then MoreIPs in order.
    QJsonArray Adapters{QJsonObject{{"ip", Text(U.IP)}}};
    for (const std::string& IP : U.MoreIPs)
        Adapters.append(QJsonObject{{"ip", Text(IP)}});
    QJsonArray BMD;
    for (const auto& [Mode, Rate] : U.BMDOutputs)
        BMD.append(QJsonObject{{"resolution", Text(Mode)}, {"refresh", Text(Rate)}});
    QJsonArray Mirrors;
    for (const std::string& GUID : U.Mirrors)
        Mirrors.append(Text(GUID));
    QJsonArray Drives;
    for (const DriveDef& D : U.Drives) {
        QJsonObject Drive{{"mount", Text(D.Mount)}, {"external", D.External}};
        if (!D.Source.empty())
            Drive["source"] = Text(D.Source);
        Drives.append(Drive);
    }
    // The default drive carries no "external" key; its source is DriveSource, or the shared clips
    // when that is empty.
    if (U.Drives.empty())
        Drives.append(QJsonObject{{"mount", "/mnt/Assets"},
                                  {"source", Text(U.DriveSource.empty() ? SharedClipsFolder() : U.DriveSource)}});
    QJsonArray WatchPaths;
    for (const std::string& Path : U.WatchPaths)
        WatchPaths.append(Text(Path));
    QJsonObject Unit{
        {"guid", Text(U.GUID)},
        {"type", U.TypeNumber ? QJsonValue(U.TypeNumber) : QJsonValue(Text(U.Type))},
        {"os", Text(U.OS)},
        {"adapters", Adapters},
        {"sinks", Sinks},
        {"bmd", BMD},
        {"mirrors", Mirrors},
        {"kona", QJsonObject{{"resolutions", KonaModes}, {"refresh", "25"}, {"audio", U.KonaAudio}}},
        {"drives", Drives},
        {"metadata", Metadata},
        {"watchPaths", WatchPaths},
        {"presets", Presets},
    };
    if (!U.Nickname.empty())
        Unit["nickname"] = Text(U.Nickname);
    return Unit;
}

} // namespace

std::string SharedClipsFolder() {
    // Adjacent literals join, so the path is the fixtures folder macro followed by "/Assets".
    return TAMSEL_TEST_FIXTURES_DIR "/Assets";
}

std::string NetworkJson(const std::vector<UnitDef>& Units) {
    QJsonArray List;
    for (const UnitDef& U : Units)
        List.append(UnitJson(U));
    return QJsonDocument(QJsonObject{{"units", List}}).toJson().toStdString();
}

bool Load(const std::vector<UnitDef>& Units, std::string& Error) {
    return TamselSim::LoadNetworkJson(NetworkJson(Units), Error);
}

bool Replaced::LoadXrayAtSharedIP(std::string& Error) {
    // Each unit answers at SharedIP and at its own address and has one preset, PK 1.
    const auto Unit = [](const char* GUID, const char* Name, const char* OwnIP) {
        UnitDef Def;
        Def.GUID = GUID;
        Def.Nickname = Name;
        Def.IP = SharedIP;
        Def.MoreIPs = {OwnIP};
        Def.Presets = {PresetDef(1, std::string(Name) + " show")};
        return Def;
    };
    if (!Load({Unit(XrayGUID, "Xray", XrayIP), Unit(YankeeGUID, "Yankee", YankeeIP)}, Error))
        return false;
    // Both units listen at SharedIP; taking Yankee offline leaves Xray as the one that answers
    // there.
    TamselSim::SetOnline(YankeeGUID, false);
    return true;
}

} // namespace SimNetwork
