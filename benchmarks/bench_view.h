#pragma once
// What the unit-view benchmarks share: a simulated unit at zero latency whose
// view is opened in the main window as the operator opens it, and the rows of
// milliseconds they print.

#include "TamselSim.h"
#include "mainwindow.h"
#include "program_shell.h"
#include "sim_network.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

class TamselView;

namespace BenchView {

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
