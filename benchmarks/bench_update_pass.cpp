// One update pass of a unit view with preset states and time codes reported,
// on a simulated unit at zero latency with 4 presets playing: 1,000 presets in
// 5 tabs, then 100. Each pass is split into the time spent inside the client
// library's session calls and the program's own time (the rest, which also
// holds the few calls of the library's preset helpers).
// Goals at 1,000 presets: the whole pass under 16 ms (one frame at 60 Hz), of
// which library calls under 1 ms and the program's own time under 8 ms.

#include "bench_view.h"
#include "tamselview.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr const char* GUID = "bench-unit";
constexpr const char* Host = "127.0.0.1";
constexpr int Passes = 200;

// Milliseconds of each pass, whole and inside library calls.
struct PassTimes {
    std::vector<double> Whole;
    std::vector<double> Library;
};

bool Measure(int PresetCount, PassTimes& Times) {
    ProgramShell Shell;
    TamselView* View = BenchView::Open(Shell, BenchView::Unit(GUID, Host, PresetCount), "bench_update_pass");
    if (!View)
        return false;
    {
        SessionHandle Handle = View->GetSessionHandle();
        // Four presets play, one of them selected, spread over the tabs.
        for (int PK : {1, 2, 3, 4})
            Handle.Session->Take(PK);
        Handle.Session->SelectPreset(2);
    }

    for (int Pass = 0; Pass < Passes; ++Pass) {
        TamselSim::Advance(100);
        TamselSim::FlushEvents();
        View->SetViewUpdateFlag(Tamsel::TAMSEL_STATE_PRESETSTATES);
        View->SetViewUpdateFlag(Tamsel::TAMSEL_STATE_TIMECODE);
        TamselSim::ResetCallCounts();
        const auto Start = std::chrono::steady_clock::now();
        View->ProcessViewUpdateFlags();
        const auto End = std::chrono::steady_clock::now();
        Times.Whole.push_back(std::chrono::duration<double, std::milli>(End - Start).count());
        Times.Library.push_back(TamselSim::TimeInCalls() / 1e6);
    }
    return true;
}

void Print(int PresetCount, const PassTimes& Times, bool WithGoals) {
    std::vector<double> Own;
    for (size_t I = 0; I < Times.Whole.size(); ++I)
        Own.push_back(Times.Whole[I] - Times.Library[I]);
    std::printf("update pass, %d presets in %d tabs, 4 playing, %d passes, %u cores:\n", PresetCount,
                BenchView::TabCount, Passes, std::thread::hardware_concurrency());
    BenchView::PrintColumns(14);
    BenchView::PrintRow("whole pass", Times.Whole, WithGoals ? "(goal: under 16 ms)" : "");
    BenchView::PrintRow("library calls", Times.Library, WithGoals ? "(goal: under 1 ms)" : "");
    BenchView::PrintRow("own time", Own, WithGoals ? "(goal: under 8 ms)" : "");
}

} // namespace

int main(int Argc, char** Argv) {
    PassTimes Large, Small;
    return BenchView::Run(
        Argc, Argv, [&] { return Measure(1000, Large) && Measure(100, Small); },
        [&] {
            Print(1000, Large, true);
            Print(100, Small, false);
        });
}
