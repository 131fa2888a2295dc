// What the marks, the side panels and the status line cost a unit view, on a
// simulated unit at zero latency: 1,000 presets in 5 tabs, 4 playing, the
// selected one on two canvases.
//  - the update pass (preset states and time codes reported) with the
//    selected preset holding 100 gotos and 100 countdowns, against the same
//    pass without marks; goal: under 1 ms added;
//  - the countdown refresh of a time-code pass (UpdateCountdowns); goal:
//    under 2 ms, shown beside the whole time-code pass;
//  - one status line (UpdateStatus) of a Kona unit; goal: under 0.5 ms, split
//    into library calls and the program's own time.

#include "TamselSim.h"
#include "mainwindow.h"
#include "program_shell.h"
#include "shell/appstyle.h"
#include "sim_network.h"
#include "tamselview.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

constexpr const char* GUID = "bench-unit";
constexpr const char* Host = "127.0.0.1";
constexpr int PresetCount = 1000;
constexpr int TabCount = 5;
constexpr int SelectedPK = 2;
constexpr int Runs = 200;

using Clock = std::chrono::steady_clock;

double MillisSince(Clock::time_point Start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

// Milliseconds of each run, whole and inside library calls.
struct Times {
    std::vector<double> Whole;
    std::vector<double> Library;
    void Add(double Millis) {
        Whole.push_back(Millis);
        Library.push_back(TamselSim::TimeInCalls() / 1e6);
    }
    std::vector<double> Own() const {
        std::vector<double> Rest;
        for (size_t I = 0; I < Whole.size(); ++I)
            Rest.push_back(Whole[I] - Library[I]);
        return Rest;
    }
};

SimNetwork::UnitDef BenchUnit(bool WithMarks) {
    const std::string Tabs[TabCount] = {"", "Act 1", "Act 2", "Encore", "Lobby"};
    SimNetwork::UnitDef Unit;
    Unit.GUID = GUID;
    Unit.IP = Host;
    Unit.Sinks = {"kona"};
    // Ten-minute clips: no preset ends during the runs.
    Unit.DurationsMS[SimNetwork::Clip60] = 600000;
    Unit.DurationsMS[SimNetwork::Clip90] = 600000;
    for (int PK = 1; PK <= PresetCount; ++PK) {
        const int Tab = (PK - 1) % TabCount;
        Unit.Presets.push_back(
            SimNetwork::PresetDef(PK, "Preset " + std::to_string(PK), {{Tabs[Tab], (PK - 1) / TabCount + 1}})
                .WithNotes("benchmark")
                .WithLink(PK % 7 == 0 ? PK + 1 : 0));
    }
    SimNetwork::PresetDef& Selected = Unit.Presets[SelectedPK - 1];
    Selected.WithCanvases({SimNetwork::CanvasDef{{SimNetwork::Clip60}}, SimNetwork::CanvasDef{{SimNetwork::Clip90}}})
        .WithVolume({40000, 40000});
    if (WithMarks) {
        std::vector<SimNetwork::MarkDef> Gotos, Countdowns;
        for (int I = 1; I <= 100; ++I) {
            Gotos.push_back({I, 5000 * I, "Goto " + std::to_string(I)});
            Countdowns.push_back({100 + I, 5000 * I + 2500, "Countdown " + std::to_string(I)});
        }
        Selected.WithGotos(Gotos).WithCountdowns(Countdowns);
    }
    return Unit;
}

// Opens the view of the bench unit, with four presets playing and the
// selected one shown; null on failure.
TamselView* OpenView(ProgramShell& Shell, bool WithMarks) {
    std::string Error;
    if (!SimNetwork::Load({BenchUnit(WithMarks)}, Error)) {
        std::cerr << "bench_marks_pass: " << Error << std::endl;
        return nullptr;
    }
    TamselSim::SetManualClock(true);
    TamselSim::SetRoundTripDelay(0);
    Shell.Window->resize(1600, 900);
    TamselView* View = Shell.OpenUnitView(Host, Tamsel::TAMSEL_SINK_KONA);
    if (!View) {
        std::cerr << "bench_marks_pass: no view of the unit at " << Host << std::endl;
        return nullptr;
    }
    {
        SessionHandle Handle = View->GetSessionHandle();
        for (int PK : {1, 2, 3, 4})
            Handle.Session->Take(PK);
        Handle.Session->SelectPreset(SelectedPK);
    }
    TamselSim::FlushEvents();
    View->SetViewUpdateFlag(Tamsel::TAMSEL_STATE_PRESETSTATES);
    View->ProcessViewUpdateFlags();
    return View;
}

// Runs of one update pass with these events reported, the clock moved on 100 ms before each.
Times MeasurePasses(TamselView* View, const std::vector<Tamsel::StateEventType>& Reported) {
    Times Result;
    for (int Run = 0; Run < Runs; ++Run) {
        TamselSim::Advance(100);
        TamselSim::FlushEvents();
        for (const auto Type : Reported)
            View->SetViewUpdateFlag(Type);
        TamselSim::ResetCallCounts();
        const auto Start = Clock::now();
        View->ProcessViewUpdateFlags();
        Result.Add(MillisSince(Start));
    }
    return Result;
}

// Runs of UpdateCountdowns alone, on the selected preset as the time-code pass gives it.
Times MeasureCountdowns(TamselView* View) {
    Times Result;
    SessionHandle Handle = View->GetSessionHandle();
    const auto Preset = View->LookupPreset(Handle.Session, SelectedPK);
    const auto State = View->LookupPresetState(Handle.Session, SelectedPK);
    Tamsel::TimeCode Code{};
    if (!Preset || !State || Handle.Session->GetTimeCode(SelectedPK, Code) != 0)
        return Result;
    for (int Run = 0; Run < Runs; ++Run) {
        Code.Time -= 100;
        TamselSim::ResetCallCounts();
        const auto Start = Clock::now();
        View->UpdateCountdowns(*Preset, *State, Code);
        Result.Add(MillisSince(Start));
    }
    return Result;
}

Times MeasureStatus(TamselView* View) {
    Times Result;
    for (int Run = 0; Run < Runs; ++Run) {
        TamselSim::ResetCallCounts();
        const auto Start = Clock::now();
        View->UpdateStatus();
        Result.Add(MillisSince(Start));
    }
    return Result;
}

double Mean(const std::vector<double>& Millis) {
    double Sum = 0;
    for (double M : Millis)
        Sum += M;
    return Millis.empty() ? 0 : Sum / Millis.size();
}

double Median(std::vector<double> Millis) {
    if (Millis.empty())
        return 0;
    std::sort(Millis.begin(), Millis.end());
    return Millis[Millis.size() / 2];
}

// Mean, median, 95th percentile and maximum of one column, then its note.
void PrintRow(const char* Name, std::vector<double> Millis, const char* Note = "") {
    if (Millis.empty())
        return;
    std::sort(Millis.begin(), Millis.end());
    std::printf("  %-26s %8.3f %8.3f %8.3f %8.3f ms%s%s\n", Name, Mean(Millis), Millis[Millis.size() / 2],
                Millis[Millis.size() * 95 / 100], Millis.back(), *Note ? "  " : "", Note);
}

void PrintHeader(const char* Title) {
    std::printf("%s, %d presets in %d tabs, 4 playing, %d runs, %u cores:\n", Title, PresetCount, TabCount, Runs,
                std::thread::hardware_concurrency());
    std::printf("  %-26s %8s %8s %8s %8s\n", "", "mean", "median", "95th pct", "max");
}

struct Results {
    Times Pass, TimeCodePass, Countdowns, Status;
};

bool Measure(bool WithMarks, Results& Out) {
    ProgramShell Shell;
    TamselView* View = OpenView(Shell, WithMarks);
    if (!View)
        return false;
    Out.Pass = MeasurePasses(View, {Tamsel::TAMSEL_STATE_PRESETSTATES, Tamsel::TAMSEL_STATE_TIMECODE});
    Out.TimeCodePass = MeasurePasses(View, {Tamsel::TAMSEL_STATE_TIMECODE});
    Out.Countdowns = MeasureCountdowns(View);
    Out.Status = MeasureStatus(View);
    return !Out.Countdowns.Whole.empty();
}

} // namespace

int main(int Argc, char** Argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication App(Argc, Argv);
    InitTamselResources();

    // The view's debug lines would dominate a terminal; they go nowhere here.
    std::ostringstream Discard;
    std::streambuf* Stdout = std::cout.rdbuf(Discard.rdbuf());
    Results Plain, Marked;
    const bool Measured = Measure(false, Plain) && Measure(true, Marked);
    std::cout.rdbuf(Stdout);
    if (!Measured)
        return 1;

    PrintHeader("update pass (preset states and time codes)");
    PrintRow("without marks", Plain.Pass.Whole);
    PrintRow("  library calls", Plain.Pass.Library);
    PrintRow("100 gotos, 100 countdowns", Marked.Pass.Whole);
    PrintRow("  library calls", Marked.Pass.Library);
    PrintRow("  own time", Marked.Pass.Own());
    std::printf("  added by the marks: %.3f ms (mean), %.3f ms (median)  (goal: under 1 ms)\n",
                Mean(Marked.Pass.Whole) - Mean(Plain.Pass.Whole), Median(Marked.Pass.Whole) - Median(Plain.Pass.Whole));
    PrintHeader("time-code pass");
    PrintRow("without marks", Plain.TimeCodePass.Whole);
    PrintRow("  library calls", Plain.TimeCodePass.Library);
    PrintRow("100 countdowns", Marked.TimeCodePass.Whole);
    PrintRow("  library calls", Marked.TimeCodePass.Library);
    PrintRow("  countdown refresh", Marked.Countdowns.Whole, "(goal: under 2 ms)");
    PrintHeader("status line of a Kona unit");
    PrintRow("UpdateStatus", Marked.Status.Whole, "(goal: under 0.5 ms)");
    PrintRow("  library calls", Marked.Status.Library);
    PrintRow("  own time", Marked.Status.Own());
    return 0;
}
