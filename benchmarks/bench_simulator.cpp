// Showing the selected preset in a unit view's read-only layout simulator, as
// the preset table does on every rebuild: a copy completed for the unit's
// outputs, then SetPreset. The preset has 4 canvases, each with an asset at
// coordinates no placement reproduces, so every pane tries all 15 placements;
// the unit lists 500 ready assets and answers at once; the dark style sheet
// is applied. Each show is split into the time inside the client library's
// calls and the program's own time, and the calls per show are counted.
// Goal: a show under 16 ms (one frame at 60 Hz).

#include "bench_view.h"
#include "simulator.h"
#include "tamselview.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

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
constexpr int Shows = 200;
const char* const Commands[] = {"GetKonaHardwareState", "GetAssets", "ReadAssetMetadata"};

struct ShowTimes {
    std::vector<double> Whole;
    std::vector<double> Library;
    std::vector<int> Calls[3];
};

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
    for (int I = 0; I < 4; ++I) {
        SimNetwork::CanvasDef Canvas{{"/mnt/Assets/asset-00" + std::to_string(I) + ".mp4"}};
        Canvas.Places = {{7, 5, 1000, 500}};
        Canvases.push_back(Canvas);
    }
    Unit.Presets.push_back(SimNetwork::PresetDef(1, "Four canvases").WithCanvases(Canvases));
    return Unit;
}

bool Measure(ShowTimes& Times) {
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

    for (int Show = 0; Show < Shows; ++Show) {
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
        if (View->Sim->Panes.size() != 4) {
            std::cerr << "bench_simulator: the preset was not shown" << std::endl;
            return false;
        }
        // What the event loop does next: free the replaced panes, lay out and paint.
        QApplication::processEvents();
    }
    return true;
}

} // namespace

int main(int Argc, char** Argv) {
    ShowTimes Times;
    const bool Measured = BenchView::MeasureAsTheProgram(Argc, Argv, [&] { return Measure(Times); });
    if (!Measured)
        return 1;

    std::vector<double> Own;
    for (size_t I = 0; I < Times.Whole.size(); ++I)
        Own.push_back(Times.Whole[I] - Times.Library[I]);
    std::printf("simulator show, 4 canvases trying 15 placements each, %d ready assets, %d shows, %u cores:\n",
                AssetCount, Shows, std::thread::hardware_concurrency());
    std::printf("  %-14s %8s %8s %8s %8s\n", "", "mean", "median", "95th pct", "max");
    BenchView::PrintRow("whole show", Times.Whole, "(goal: under 16 ms)");
    BenchView::PrintRow("library calls", Times.Library, "");
    BenchView::PrintRow("own time", Own, "");
    std::printf("  client calls per show (first show, then each later one):");
    for (int C = 0; C < 3; ++C)
        std::printf("%s %s %d, %d", C ? ";" : "", Commands[C], Times.Calls[C].front(), Times.Calls[C].back());
    std::printf("\n");
    return 0;
}
