// One refresh of the system creator's unit lists (RefreshLANTamsels) while the
// creator is shown with the dark style, with the repaint it causes: 50 units
// of 4 adapters each, a primary and a backup chosen, first at zero latency,
// then with 20 ms per unit command. Each refresh is split into the time spent
// inside the client library's calls and the program's own time.
// Goal at zero latency: a median under 2 ms, 0.1 % of the GUI thread at one
// refresh every 2000 ms.

#include "TamselSim.h"
#include "bench_view.h"
#include "program_shell.h"
#include "shell/appstyle.h"
#include "sim_network.h"
#include "systemcreator.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int UnitCount = 50;
constexpr int Refreshes = 200;
constexpr int SlowRefreshes = 20;
constexpr int SlowLatencyMs = 20;

// Commands a refresh can send; every other command would show as a change
// in the total.
const char* const Commands[] = {"GetLANTamsels", "Connected", "Reconnect", "GetUnitID", "GetIP"};

std::vector<SimNetwork::UnitDef> Units() {
    const char* Models[] = {"SERVER_PENTO", "SERVER_TORVA", "SERVER_MIRAN", "ZIREL"};
    std::vector<SimNetwork::UnitDef> List;
    for (int Index = 1; Index <= UnitCount; ++Index) {
        SimNetwork::UnitDef Unit;
        Unit.GUID = "bench-unit-" + std::to_string(Index);
        Unit.Nickname = "Stage " + std::to_string(Index);
        Unit.IP = "127.0.1." + std::to_string(Index);
        for (int Adapter = 2; Adapter <= 4; ++Adapter)
            Unit.MoreIPs.push_back("10.1." + std::to_string(Index) + "." + std::to_string(Adapter));
        Unit.Type = Models[Index % 4];
        List.push_back(Unit);
    }
    return List;
}

double Median(std::vector<double> Millis) {
    std::sort(Millis.begin(), Millis.end());
    return Millis[Millis.size() / 2];
}

struct Refresh {
    double Whole = 0, Library = 0;
    std::map<std::string, int> Calls;
};

Refresh TimeOneRefresh(SystemCreator& Creator) {
    TamselSim::ResetCallCounts();
    const auto Start = std::chrono::steady_clock::now();
    Creator.RefreshLANTamsels();
    // The repaint of the lists and pickers it changed.
    QCoreApplication::processEvents();
    const auto End = std::chrono::steady_clock::now();
    Refresh Times;
    Times.Whole = std::chrono::duration<double, std::milli>(End - Start).count();
    Times.Library = TamselSim::TimeInCalls() / 1e6;
    for (const char* Command : Commands)
        if (const int Count = TamselSim::CallCount(Command))
            Times.Calls[Command] = Count;
    return Times;
}

} // namespace

int main(int Argc, char** Argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication App(Argc, Argv);
    InitTamselResources();
    ApplyApplicationFont(App);
    if (!ApplyStyleSheet(App, ":qdarkstyle/style.qss")) {
        std::cerr << "bench_creator_refresh: no dark style sheet" << std::endl;
        return 1;
    }
    std::string Error;
    if (!SimNetwork::Load(Units(), Error)) {
        std::cerr << "bench_creator_refresh: " << Error << std::endl;
        return 1;
    }
    TamselSim::SetManualClock(true);
    TamselSim::SetRoundTripDelay(0);

    ProgramShell Shell;
    SystemCreator& Creator = *Shell.Creator;
    // Only the measured refreshes run.
    Creator.findChild<QTimer*>()->stop();
    Creator.show();
    if (!QTest::qWaitForWindowExposed(&Creator)) {
        std::cerr << "bench_creator_refresh: the creator was never shown" << std::endl;
        return 1;
    }
    Creator.RefreshLANTamsels();
    Creator.findChild<QComboBox*>("PrimarySelect")->setCurrentIndex(10);
    Creator.findChild<QComboBox*>("BackupSelect")->setCurrentIndex(20);
    for (int Warm = 0; Warm < 10; ++Warm)
        TimeOneRefresh(Creator);

    std::vector<double> Whole, Library, Own;
    std::map<std::string, int> Calls;
    for (int Pass = 0; Pass < Refreshes; ++Pass) {
        const Refresh Times = TimeOneRefresh(Creator);
        Whole.push_back(Times.Whole);
        Library.push_back(Times.Library);
        Own.push_back(Times.Whole - Times.Library);
        Calls = Times.Calls;
    }
    TamselSim::SetRoundTripDelay(SlowLatencyMs);
    std::vector<double> Slow;
    for (int Pass = 0; Pass < SlowRefreshes; ++Pass)
        Slow.push_back(TimeOneRefresh(Creator).Whole);

    std::printf("system creator refresh, %d units of 4 adapters, primary and backup chosen, dark style, %u cores:\n",
                UnitCount, std::thread::hardware_concurrency());
    std::printf("  %-14s %8s %8s %8s %8s\n", "", "mean", "median", "95th pct", "max");
    BenchView::PrintRow("whole refresh", Whole, "(goal: median under 2 ms)");
    BenchView::PrintRow("library calls", Library, "");
    BenchView::PrintRow("own time", Own, "");
    int Total = 0;
    std::string Breakdown;
    for (const auto& [Command, Count] : Calls) {
        Total += Count;
        Breakdown += (Breakdown.empty() ? "" : ", ") + Command + " " + std::to_string(Count);
    }
    std::printf("  unit commands per refresh: %d (%s)\n", Total, Breakdown.c_str());
    std::printf("  at %d ms per command, %d refreshes: median %.1f ms\n", SlowLatencyMs, SlowRefreshes, Median(Slow));
    return 0;
}
