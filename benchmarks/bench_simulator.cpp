// Showing the selected preset in a unit view's read-only layout simulator, as
// the preset table does when the preset changed: a copy completed for the
// unit's outputs, then SetPreset. The preset has 4 canvases, each with an
// asset at coordinates no placement reproduces, so every pane tries all 15
// placements; the unit lists 500 ready assets and answers at once; the dark
// style sheet is applied.
//
// Two kinds of show are timed, in turn: a full one, on a simulator showing no
// panes (the panes are made and styled), and one whose preset keeps the
// canvases but puts other assets on them (the panes are kept). Their
// difference is the share of making and styling the panes in a full show. Each show is split into the time inside the
// client library's calls and the program's own time, and the calls per show are counted. Goals: a show under 16 ms (one
// frame at 60 Hz); a show with other assets under a third of a full one.

#include "bench_view.h"
#include "simulator.h"
#include "tamselview.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr const char* GUID = "bench-unit";
constexpr const char* Host = "127.0.0.1";
constexpr int AssetCount = 500;
constexpr int CanvasCount = 4;
constexpr int Shows = 200;
const char* const Commands[] = {"GetKonaHardwareState", "GetAssets", "ReadAssetMetadata"};

struct ShowTimes {
    std::vector<double> Whole;
    std::vector<double> Library;
    std::vector<int> Calls[3];

    std::vector<double> Own() const {
        std::vector<double> Times;
        for (size_t I = 0; I < Whole.size(); ++I)
            Times.push_back(Whole[I] - Library[I]);
        return Times;
    }
};

struct Measured {
    ShowTimes Full;
    ShowTimes OtherAssets;
};

std::string AssetPath(int I) {
    char Name[32];
    std::snprintf(Name, sizeof Name, "asset-%03d.mp4", I);
    return std::string("/mnt/Assets/") + Name;
}

// A drive folder of AssetCount small media files with distinct contents.
bool FillDrive(const QString& Folder) {
    for (int I = 0; I < AssetCount; ++I) {
        QFile File(QString("%1/asset-%2.mp4").arg(Folder).arg(I, 3, 10, QChar('0')));
        if (!File.open(QIODevice::WriteOnly) || File.write(QByteArray("clip ") + QByteArray::number(I)) < 0)
            return false;
    }
    return true;
}

SimNetwork::UnitDef BenchUnit(const QString& Folder) {
    SimNetwork::UnitDef Unit;
    Unit.GUID = GUID;
    Unit.IP = Host;
    Unit.Sinks = {"kona"};
    Unit.DurationsMS.clear();
    Unit.DriveSource = Folder.toStdString();
    std::vector<SimNetwork::CanvasDef> Canvases;
    for (int I = 0; I < CanvasCount; ++I) {
        SimNetwork::CanvasDef Canvas{{AssetPath(I)}};
        Canvas.Places = {{7, 5, 1000, 500}};
        Canvases.push_back(Canvas);
    }
    Unit.Presets.push_back(SimNetwork::PresetDef(1, "Four canvases").WithCanvases(Canvases));
    return Unit;
}

// Times one show of Preset, as the view does it.
bool TimeShow(TamselView* View, const Tamsel::Preset& Preset, const Tamsel::PresetState& State, ShowTimes& Times) {
    TamselSim::ResetCallCounts();
    const auto Start = std::chrono::steady_clock::now();
    auto Shown = std::make_unique<Tamsel::Preset>(Preset);
    Simulator::SimulatorWidget::FillEmptyCanvases(*Shown, GUID);
    View->Sim->SetPreset(Shown.release(), new Tamsel::PresetState(State), true);
    const auto End = std::chrono::steady_clock::now();
    Times.Whole.push_back(std::chrono::duration<double, std::milli>(End - Start).count());
    Times.Library.push_back(TamselSim::TimeInCalls() / 1e6);
    for (int C = 0; C < 3; ++C)
        Times.Calls[C].push_back(TamselSim::CallCount(Commands[C]));
    if (View->Sim->Panes.size() != CanvasCount) {
        std::cerr << "bench_simulator: the preset was not shown" << std::endl;
        return false;
    }
    // What the event loop does next: free the replaced panes, lay out and paint.
    QApplication::processEvents();
    return true;
}

bool Measure(Measured& Times) {
    QTemporaryDir Folder;
    if (!Folder.isValid() || !FillDrive(Folder.path())) {
        std::cerr << "bench_simulator: cannot fill the unit's drive" << std::endl;
        return false;
    }
    ProgramShell Shell;
    TamselView* View = BenchView::Open(Shell, BenchUnit(Folder.path()), "bench_simulator");
    if (!View)
        return false;
    Tamsel::Preset Preset{};
    Tamsel::PresetState State{};
    {
        SessionHandle Handle = View->GetSessionHandle();
        std::vector<Tamsel::Asset> Assets;
        std::vector<Tamsel::Preset> Presets;
        std::vector<Tamsel::PresetState> States;
        if (Handle.Session->GetAssets(Assets) != 0 || Assets.size() != AssetCount ||
            Handle.Session->GetPresets(Presets) != 0 || Presets.size() != 1 ||
            Handle.Session->GetPresetStates(States) != 0 || States.size() != 1) {
            std::cerr << "bench_simulator: the unit is not as described" << std::endl;
            return false;
        }
        Preset = Presets[0];
        State = States[0];
    }
    // The same canvases with the next four assets, at the same coordinates.
    Tamsel::Preset Other = Preset;
    for (size_t I = 0; I < Other.Canvases.size(); ++I)
        for (Tamsel::PinnedAsset& Asset : Other.Canvases[I].Assets)
            Asset.FullPath = AssetPath(int(I) + CanvasCount);

    for (int Show = 0; Show < Shows; ++Show) {
        // A full show: nothing shown before it.
        View->Sim->SetPreset(nullptr, nullptr, false);
        QApplication::processEvents();
        if (!TimeShow(View, Preset, State, Times.Full))
            return false;
        if (!TimeShow(View, Other, State, Times.OtherAssets))
            return false;
    }
    return true;
}

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return Values.empty() ? 0.0 : Values[Values.size() / 2];
}

void PrintShows(const char* Title, const ShowTimes& Times, const char* Goal) {
    std::printf("%s:\n", Title);
    BenchView::PrintRow("whole show", Times.Whole, Goal);
    BenchView::PrintRow("library calls", Times.Library, "");
    BenchView::PrintRow("own time", Times.Own(), "");
    std::printf("  client calls per show (first show, then each later one):");
    for (int C = 0; C < 3; ++C)
        std::printf("%s %s %d, %d", C ? ";" : "", Commands[C], Times.Calls[C].front(), Times.Calls[C].back());
    std::printf("\n");
}

} // namespace

int main(int Argc, char** Argv) {
    Measured Times;
    const bool Done = BenchView::MeasureAsTheProgram(Argc, Argv, [&] { return Measure(Times); });
    if (!Done)
        return 1;

    std::printf("simulator show, %d canvases trying 15 placements each, %d ready assets, %d shows of each kind, %u "
                "cores:\n",
                CanvasCount, AssetCount, Shows, std::thread::hardware_concurrency());
    std::printf("  %-14s %8s %8s %8s %8s\n", "", "mean", "median", "95th pct", "max");
    PrintShows("full show (panes made)", Times.Full, "(goal: under 16 ms)");
    const double Full = Median(Times.Full.Whole);
    const double OtherAssets = Median(Times.OtherAssets.Whole);
    // Both kinds of show read the same metadata and recognise the same way:
    // what the full one takes more is making, styling and laying out panes.
    std::printf("  making and styling the panes: %.0f %% of a full show (full show less a show keeping them, "
                "medians)\n",
                Full > 0 ? 100.0 * (Full - OtherAssets) / Full : 0.0);
    PrintShows("show with other assets on the same canvases (panes kept)", Times.OtherAssets,
               "(goal: under a third of a full show)");
    std::printf("  other assets: %.2f of a full show (medians; goal: under 0.33)\n",
                Full > 0 ? OtherAssets / Full : 0.0);
    return 0;
}
