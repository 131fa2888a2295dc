#pragma once
// What the unit-view benchmarks share: a simulated unit at zero latency whose
// view is opened in the main window as the operator opens it, and the rows of
// milliseconds they print.

#include "TamselSim.h"
#include "mainwindow.h"
#include "program_shell.h"
#include "shell/appstyle.h"
#include "sim_network.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

class TamselView;

namespace BenchView {

// Runs Measure in an application started as the program starts (its
// resources and dark style sheet), on the offscreen platform unless
// QT_QPA_PLATFORM names another, with standard output going nowhere (the
// views' debug lines and traces would flood a terminal). False when the
// style sheet cannot be applied or Measure fails.
inline bool MeasureAsTheProgram(int Argc, char** Argv, const std::function<bool()>& Measure) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(Argc, Argv);
    InitTamselResources();
    if (!ApplyStyleSheet(App, ":qdarkstyle/style.qss"))
        return false;
    std::ostringstream Discard;
    std::streambuf* Kept = std::cout.rdbuf(Discard.rdbuf());
    const bool Measured = Measure();
    std::cout.rdbuf(Kept);
    return Measured;
}

// Loads Unit (manual clock, no round-trip delay) and opens its view in a
// 1600 x 900 main window; null, with the reason on standard error, when that
// fails. Bench names the benchmark in the message.
inline TamselView* Open(ProgramShell& Shell, const SimNetwork::UnitDef& Unit, const char* Bench) {
    std::string Error;
    if (!SimNetwork::Load({Unit}, Error)) {
        std::cerr << Bench << ": " << Error << std::endl;
        return nullptr;
    }
    TamselSim::SetManualClock(true);
    TamselSim::SetRoundTripDelay(0);
    Shell.Window->resize(1600, 900);
    TamselView* View = Shell.OpenUnitView(Unit.IP, Tamsel::TAMSEL_SINK_KONA);
    if (!View)
        std::cerr << Bench << ": no view of the unit at " << Unit.IP << std::endl;
    return View;
}

// A unit (GUID "bench-unit" at 127.0.0.1, Kona sink only) with PresetCount
// presets spread over TabCount tabs in turn ("Main" first), each on a
// ten-minute clip, every seventh linked to the next.
constexpr int TabCount = 5;
inline SimNetwork::UnitDef UnitWithPresetsInTabs(int PresetCount) {
    const std::string Tabs[TabCount] = {"", "Act 1", "Act 2", "Encore", "Lobby"};
    SimNetwork::UnitDef Unit;
    Unit.GUID = "bench-unit";
    Unit.IP = "127.0.0.1";
    Unit.Sinks = {"kona"};
    Unit.DurationsMS[SimNetwork::Clip60] = 600000;
    for (int PK = 1; PK <= PresetCount; ++PK) {
        const int Tab = (PK - 1) % TabCount;
        Unit.Presets.push_back(
            SimNetwork::PresetDef(PK, "Preset " + std::to_string(PK), {{Tabs[Tab], (PK - 1) / TabCount + 1}})
                .WithNotes("benchmark")
                .WithLink(PK % 7 == 0 ? PK + 1 : 0));
    }
    return Unit;
}

// Mean, median, 95th percentile and maximum of one column, then its goal.
inline void PrintRow(const char* Name, std::vector<double> Millis, const char* Goal) {
    double Sum = 0;
    for (double M : Millis)
        Sum += M;
    std::sort(Millis.begin(), Millis.end());
    std::printf("  %-14s %8.2f %8.2f %8.2f %8.2f ms%s%s\n", Name, Sum / Millis.size(), Millis[Millis.size() / 2],
                Millis[Millis.size() * 95 / 100], Millis.back(), *Goal ? "  " : "", Goal);
}

} // namespace BenchView
