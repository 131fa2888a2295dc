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

QJsonArray MarksJson(const std::vector<MarkDef>& Marks) {
    QJsonArray List;
    for (const MarkDef& M : Marks)
        List.append(QJsonObject{{"id", M.ID}, {"timeMs", M.TimeMS}, {"name", Text(M.Name)}});
    return List;
}

QJsonObject PresetJson(const PresetDef& P) {
    QJsonObject Tabs;
    for (const auto& [Key, Index] : P.Tabs)
        Tabs[Text(Key)] = Index;
    QJsonArray Canvases;
    for (const CanvasDef& C : P.Canvases) {
        QJsonArray Assets;
        for (const std::string& Path : C.Assets)
            Assets.append(QJsonObject{{"path", Text(Path)}});
        Canvases.append(QJsonObject{{"width", 1920 * C.Outputs},
                                    {"height", 1080},
                                    {"outputs", C.Outputs},
                                    {"orientation", 2},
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
    QJsonArray BMD;
    for (const auto& [Mode, Rate] : U.BMDOutputs)
        BMD.append(QJsonObject{{"resolution", Text(Mode)}, {"refresh", Text(Rate)}});
    QJsonObject Metadata;
    for (const auto& [Path, MS] : U.DurationsMS)
        Metadata[Text(Path)] = QJsonObject{{"durationMs", MS}};
    QJsonArray Presets;
    for (const PresetDef& P : U.Presets)
        Presets.append(PresetJson(P));
    QJsonObject Unit{
        {"guid", Text(U.GUID)},
        {"type", "SERVER_MIRAN"},
        {"os", "LINUX"},
        {"adapters", QJsonArray{QJsonObject{{"ip", Text(U.IP)}}}},
        {"sinks", Sinks},
        {"kona", QJsonObject{{"resolutions", QJsonArray{"1080p", "1080p", "1080p", "1080p"}}, {"refresh", "25"}}},
        {"bmd", BMD},
        {"drives", QJsonArray{QJsonObject{{"mount", "/mnt/Assets"}, {"source", TAMSEL_TEST_FIXTURES_DIR "/Assets"}}}},
        {"metadata", Metadata},
        {"watchPaths", QJsonArray{"/mnt/Assets"}},
        {"presets", Presets},
    };
    if (!U.Nickname.empty())
        Unit["nickname"] = Text(U.Nickname);
    return Unit;
}

} // namespace

std::string NetworkJson(const std::vector<UnitDef>& Units) {
    QJsonArray List;
    for (const UnitDef& U : Units)
        List.append(UnitJson(U));
    return QJsonDocument(QJsonObject{{"units", List}}).toJson().toStdString();
}

bool Load(const std::vector<UnitDef>& Units, std::string& Error) {
    return TamselSim::LoadNetworkJson(NetworkJson(Units), Error);
}

} // namespace SimNetwork
