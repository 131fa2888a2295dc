// One update pass of a unit view with preset states and time codes reported,
// for a unit with 1,000 presets in 5 tabs of which 4 play, at zero latency.
// Goal: under 16 ms per pass (one frame at 60 Hz).

#include "TamselSession.h"
#include "TamselSim.h"
#include "appstyle.h"
#include "loadingdialog.h"
#include "sessionmanager.h"
#include "tamselview.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

constexpr const char* GUID = "bench-unit";
constexpr const char* Host = "127.0.0.1";
constexpr int PresetCount = 1000;
constexpr int TabCount = 5;
constexpr int PlayingCount = 4;
constexpr int Passes = 200;

std::string NetworkJson() {
    const QStringList Tabs = {"", "Act 1", "Act 2", "Encore", "Lobby"};
    QJsonArray Presets;
    for (int PK = 1; PK <= PresetCount; ++PK) {
        const int Tab = (PK - 1) % TabCount;
        const QJsonObject Canvas{{"width", 1920},
                                 {"height", 1080},
                                 {"outputs", 1},
                                 {"sinks", 2},
                                 {"assets", QJsonArray{QJsonObject{{"path", "/mnt/Assets/clip60.mp4"}}}}};
        Presets.append(QJsonObject{{"pk", PK},
                                   {"name", QString("Preset %1").arg(PK)},
                                   {"notes", "benchmark"},
                                   {"link", PK % 7 == 0 ? PK + 1 : 0},
                                   {"tabs", QJsonObject{{Tabs[Tab], (PK - 1) / TabCount + 1}}},
                                   {"canvases", QJsonArray{Canvas}}});
    }
    const QJsonObject Unit{
        {"guid", GUID},
        {"os", "LINUX"},
        {"adapters", QJsonArray{QJsonObject{{"ip", Host}}}},
        {"sinks", QJsonArray{"kona"}},
        {"kona", QJsonObject{{"resolutions", QJsonArray{"1080p", "1080p", "1080p", "1080p"}}, {"refresh", "25"}}},
        {"drives", QJsonArray{QJsonObject{{"mount", "/mnt/Assets"}, {"source", BENCH_MEDIA_DIR "/Assets"}}}},
        {"metadata", QJsonObject{{"/mnt/Assets/clip60.mp4", QJsonObject{{"durationMs", 600000}}}}},
        {"watchPaths", QJsonArray{"/mnt/Assets"}},
        {"presets", Presets},
    };
    return QJsonDocument(QJsonObject{{"units", QJsonArray{Unit}}}).toJson().toStdString();
}

} // namespace

int main(int Argc, char** Argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication App(Argc, Argv);
    InitTamselResources();

    std::string Error;
    if (!TamselSim::LoadNetworkJson(NetworkJson(), Error)) {
        std::cerr << "bench_update_pass: " << Error << std::endl;
        return 1;
    }
    TamselSim::SetManualClock(true);
    TamselSim::SetRoundTripDelay(0);
    SessionManager Registry;
    SessionManager::Instance = &Registry;
    if (!Registry.CreateSessionByIP(Host)) {
        std::cerr << "bench_update_pass: no unit at " << Host << std::endl;
        return 1;
    }

    // The view's debug lines would dominate a terminal; they go nowhere here.
    std::ostringstream Discard;
    std::streambuf* Stdout = std::cout.rdbuf(Discard.rdbuf());

    LoadingDialog Dialog;
    TamselView View(GUID, Host, Tamsel::TAMSEL_SINK_KONA, &Dialog);
    View.resize(1600, 900);
    View.show();
    View.AcceptPresetStates();
    {
        SessionHandle Handle = View.GetSessionHandle();
        // Four presets play, one of them selected, spread over the tabs.
        for (int PK : {1, 2, 3, 4})
            Handle.Session->Take(PK);
        Handle.Session->SelectPreset(2);
    }
    static_assert(PlayingCount == 4, "the takes above play four presets");

    std::vector<double> Millis;
    for (int Pass = 0; Pass < Passes; ++Pass) {
        TamselSim::Advance(100);
        TamselSim::FlushEvents();
        View.SetViewUpdateFlag(Tamsel::TAMSEL_STATE_PRESETSTATES);
        View.SetViewUpdateFlag(Tamsel::TAMSEL_STATE_TIMECODE);
        const auto Start = std::chrono::steady_clock::now();
        View.ProcessViewUpdateFlags();
        const auto End = std::chrono::steady_clock::now();
        Millis.push_back(std::chrono::duration<double, std::milli>(End - Start).count());
        Discard.str("");
    }
    std::cout.rdbuf(Stdout);

    std::sort(Millis.begin(), Millis.end());
    double Sum = 0;
    for (double M : Millis)
        Sum += M;
    std::printf("update pass, %d presets in %d tabs, %d playing, %d passes:\n", PresetCount, TabCount, PlayingCount,
                Passes);
    std::printf("  mean %.2f ms, median %.2f ms, 95th percentile %.2f ms, max %.2f ms (goal: under 16 ms)\n",
                Sum / Millis.size(), Millis[Millis.size() / 2], Millis[Millis.size() * 95 / 100], Millis.back());
    SessionManager::Instance = nullptr;
    return 0;
}
