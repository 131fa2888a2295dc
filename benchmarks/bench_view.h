#pragma once
// What the unit-view benchmarks share: a simulated unit at zero latency whose
// view is opened in the main window as the operator opens it, the program's
// start as main() makes it, and the rows of milliseconds they print.

#include "TamselSim.h"
#include "mainwindow.h"
#include "program_shell.h"
#include "shell/appstyle.h"
#include "sim_network.h"

#include <QApplication>
#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

class TamselView;

namespace BenchView {

constexpr int TabCount = 5;

// A Kona unit with Count presets spread over 5 tabs, every seventh linked to
// the next, on ten-minute clips (no preset ends during a benchmark).
inline SimNetwork::UnitDef Unit(const std::string& GUID, const std::string& IP, int Count) {
    const std::string Tabs[TabCount] = {"", "Act 1", "Act 2", "Encore", "Lobby"};
    SimNetwork::UnitDef Def;
    Def.GUID = GUID;
    Def.IP = IP;
    Def.Sinks = {"kona"};
    Def.DurationsMS[SimNetwork::Clip60] = 600000;
    Def.DurationsMS[SimNetwork::Clip90] = 600000;
    for (int PK = 1; PK <= Count; ++PK) {
        const int Tab = (PK - 1) % TabCount;
        Def.Presets.push_back(
            SimNetwork::PresetDef(PK, "Preset " + std::to_string(PK), {{Tabs[Tab], (PK - 1) / TabCount + 1}})
                .WithNotes("benchmark")
                .WithLink(PK % 7 == 0 ? PK + 1 : 0));
    }
    return Def;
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

// main() of a benchmark: Measure as the program runs, then Print when it succeeded.
inline int Run(int Argc, char** Argv, const std::function<bool()>& Measure, const std::function<void()>& Print) {
    if (!MeasureAsTheProgram(Argc, Argv, Measure))
        return 1;
    Print();
    return 0;
}

inline double Mean(const std::vector<double>& Millis) {
    double Sum = 0;
    for (double M : Millis)
        Sum += M;
    return Millis.empty() ? 0 : Sum / Millis.size();
}

inline double Median(std::vector<double> Millis) {
    if (Millis.empty())
        return 0;
    std::sort(Millis.begin(), Millis.end());
    return Millis[Millis.size() / 2];
}

// One row: the name in a column NameWidth wide, then mean, median, 95th
// percentile and maximum with Decimals decimals, then the note.
inline void PrintRow(int NameWidth, int Decimals, const char* Name, std::vector<double> Millis, const char* Note = "") {
    if (Millis.empty())
        return;
    std::sort(Millis.begin(), Millis.end());
    std::printf("  %-*s %8.*f %8.*f %8.*f %8.*f ms%s%s\n", NameWidth, Name, Decimals, Mean(Millis), Decimals,
                Millis[Millis.size() / 2], Decimals, Millis[Millis.size() * 95 / 100], Decimals, Millis.back(),
                *Note ? "  " : "", Note);
}

// The usual row: a name of up to 14 characters, two decimals, then its goal.
inline void PrintRow(const char* Name, std::vector<double> Millis, const char* Goal) {
    PrintRow(14, 2, Name, std::move(Millis), Goal);
}

// The column titles above such rows.
inline void PrintColumns(int NameWidth) {
    std::printf("  %-*s %8s %8s %8s %8s\n", NameWidth, "", "mean", "median", "95th pct", "max");
}

} // namespace BenchView
