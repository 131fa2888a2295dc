// What the marks, the side panels and the status line cost a unit view, on
// simulated units at zero latency: 1,000 presets in 5 tabs, 4 playing, the
// selected one on two canvases.
//  - the update pass (preset states and time codes reported) of two views
//    in turn, one whose selected preset holds 100 gotos and 100 countdowns
//    and one without marks, and what the marks and panels take of it
//    (UpdateGCs and the side panels); goal: under 1 ms added;
//  - the countdown refresh of a time-code pass (UpdateCountdowns); goal:
//    under 2 ms, shown beside the whole time-code pass;
//  - one status line (UpdateStatus) of a Kona unit; goal: under 0.5 ms, split
//    into library calls and the program's own time.

#include "bench_view.h"
#include "tamselview.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>
#include <vector>

namespace {

constexpr const char* PlainHost = "127.0.0.1";
constexpr const char* MarkedHost = "127.0.0.2";
constexpr int PresetCount = 1000;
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

// Runs a timed piece of work, with the library's counters cleared first.
template <typename Work> void Time(Times& Into, Work&& Run) {
    TamselSim::ResetCallCounts();
    const auto Start = Clock::now();
    Run();
    Into.Add(MillisSince(Start));
}

// The unit of the update-pass benchmark; its selected preset is on two
// canvases and holds 100 gotos and 100 countdowns when WithMarks.
SimNetwork::UnitDef BenchUnit(const char* IP, bool WithMarks) {
    SimNetwork::UnitDef Unit = BenchView::Unit(std::string("bench-unit-") + IP, IP, PresetCount);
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

// Opens the view of the unit at IP with four presets playing and the
// selected one shown; null on failure.
TamselView* OpenView(ProgramShell& Shell, const char* IP) {
    TamselView* View = Shell.OpenUnitView(IP, Tamsel::TAMSEL_SINK_KONA);
    if (!View) {
        std::cerr << "bench_marks_pass: no view of the unit at " << IP << std::endl;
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

struct Results {
    Times Pass[2], TimeCodePass[2]; // without marks, with marks
    Times Rebuild, ListRebuild, Countdowns, Status;
};

// Passes of the two views in turn, so that both meet the same load of the
// machine; the clock moves on 100 ms before each pair. The view measured is
// the tab on screen, settled before its pass.
void MeasurePasses(MainWindow& Window, TamselView* const Views[2], const std::vector<Tamsel::StateEventType>& Reported,
                   Times Into[2]) {
    for (int Run = 0; Run < Runs; ++Run) {
        TamselSim::Advance(100);
        TamselSim::FlushEvents();
        for (int V = 0; V < 2; ++V) {
            Window.UI.TamselTabs->setCurrentWidget(Views[V]);
            QCoreApplication::processEvents();
            for (const auto Type : Reported)
                Views[V]->SetViewUpdateFlag(Type);
            Time(Into[V], [&] { Views[V]->ProcessViewUpdateFlags(); });
        }
    }
}

// What the rebuild and a time-code pass do for the marks and the panels, on
// the selected preset as the unit gives it.
bool MeasureMarksWork(TamselView* View, Results& Out) {
    SessionHandle Handle = View->GetSessionHandle();
    const auto Preset = View->LookupPreset(Handle.Session, SelectedPK);
    const auto State = View->LookupPresetState(Handle.Session, SelectedPK);
    Tamsel::TimeCode Code{};
    if (!Preset || !State || Handle.Session->GetTimeCode(SelectedPK, Code) != 0)
        return false;
    // A copy whose first goto has another name: showing it and the preset
    // in turn rebuilds both lists each time.
    Tamsel::Preset Renamed = *Preset;
    Renamed.Gotos.begin()->second.Name += " (renamed)";
    for (int Run = 0; Run < Runs; ++Run)
        Time(Out.ListRebuild, [&] { View->UpdateGCs(Run % 2 ? *Preset : Renamed, *State); });
    for (int Run = 0; Run < Runs; ++Run) {
        Time(Out.Rebuild, [&] {
            View->SetVideoSliderPlayers(*Preset);
            View->UpdateVideoSliders(*Preset);
            View->UpdateGCs(*Preset, *State);
        });
        Code.Time -= 100;
        Time(Out.Countdowns, [&] { View->UpdateCountdowns(*Preset, *State, Code); });
        Time(Out.Status, [&] { View->UpdateStatus(); });
    }
    return true;
}

bool Measure(Results& Out) {
    std::string Error;
    if (!SimNetwork::Load({BenchUnit(PlainHost, false), BenchUnit(MarkedHost, true)}, Error)) {
        std::cerr << "bench_marks_pass: " << Error << std::endl;
        return false;
    }
    TamselSim::SetManualClock(true);
    TamselSim::SetRoundTripDelay(0);
    ProgramShell Shell;
    Shell.Window->resize(1600, 900);
    TamselView* const Views[2] = {OpenView(Shell, PlainHost), OpenView(Shell, MarkedHost)};
    if (!Views[0] || !Views[1])
        return false;
    MeasurePasses(*Shell.Window, Views, {Tamsel::TAMSEL_STATE_PRESETSTATES, Tamsel::TAMSEL_STATE_TIMECODE}, Out.Pass);
    MeasurePasses(*Shell.Window, Views, {Tamsel::TAMSEL_STATE_TIMECODE}, Out.TimeCodePass);
    return MeasureMarksWork(Views[1], Out);
}

constexpr int NameWidth = 28;

void PrintRow(const char* Name, const std::vector<double>& Millis, const char* Note = "") {
    BenchView::PrintRow(NameWidth, 3, Name, Millis, Note);
}

void PrintHeader(const char* Title) {
    std::printf("%s, %d presets in %d tabs, 4 playing, %d runs, %u cores:\n", Title, PresetCount, BenchView::TabCount,
                Runs, std::thread::hardware_concurrency());
    BenchView::PrintColumns(NameWidth);
}

// A pass of both views: whole, library and own time, then what the marks add.
void PrintPasses(const char* Title, const Times Passes[2]) {
    PrintHeader(Title);
    const char* Names[2] = {"without marks", "100 gotos, 100 countdowns"};
    for (int V = 0; V < 2; ++V) {
        PrintRow(Names[V], Passes[V].Whole);
        PrintRow("  library calls", Passes[V].Library);
        PrintRow("  own time", Passes[V].Own());
    }
    std::printf("  added by the marks: %.3f ms (median), %.3f ms (mean)\n",
                BenchView::Median(Passes[1].Whole) - BenchView::Median(Passes[0].Whole),
                BenchView::Mean(Passes[1].Whole) - BenchView::Mean(Passes[0].Whole));
}

} // namespace

int main(int Argc, char** Argv) {
    Results R;
    return BenchView::Run(
        Argc, Argv, [&] { return Measure(R); },
        [&] {
            PrintPasses("update pass (preset states and time codes)", R.Pass);
            PrintRow("marks and panels of it", R.Rebuild.Whole, "(goal for what the marks add: under 1 ms)");
            PrintRow("lists rebuilt (marks changed)", R.ListRebuild.Whole);
            PrintPasses("time-code pass", R.TimeCodePass);
            PrintRow("countdown refresh of it", R.Countdowns.Whole, "(goal: under 2 ms)");
            PrintHeader("status line of a Kona unit");
            PrintRow("UpdateStatus", R.Status.Whole, "(goal: under 0.5 ms)");
            PrintRow("  library calls", R.Status.Library);
            PrintRow("  own time", R.Status.Own());
        });
}
