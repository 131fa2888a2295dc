// The preset builder's refill of its link and tab choices
// (PresetBuilder::UpdateCachedPresets), which every rebuild of the preset
// table runs: 1,000 presets in 5 tabs, the builder shown on one of them with
// a link chosen, in a unit view opened as the operator opens it. Beside it,
// as a reference measured in the same run, a plain copy of the same preset
// list, which every table rebuild makes once already.
// Goal: a refill under 2 ms.

#include "bench_view.h"
#include "presetbuilder.h"
#include "tamselview.h"

#include <QApplication>
#include <QComboBox>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int PresetCount = 1000;
using BenchView::TabCount;
constexpr int Calls = 200;
const char* const ChosenLink = "14 - Preset 14";

struct RefillTimes {
    std::vector<double> Refill;
    std::vector<double> Copy;
};

double MillisSince(std::chrono::steady_clock::time_point Start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

bool Measure(RefillTimes& Times) {
    ProgramShell Shell;
    TamselView* View =
        BenchView::Open(Shell, BenchView::Unit("bench-unit", "127.0.0.1", PresetCount), "bench_builder_refill");
    if (!View)
        return false;
    std::vector<Tamsel::Preset> Presets;
    {
        SessionHandle Handle = View->GetSessionHandle();
        if (Handle.Session->GetPresets(Presets) != 0 || Presets.size() != PresetCount) {
            std::cerr << "bench_builder_refill: the unit is not as described" << std::endl;
            return false;
        }
    }
    PresetBuilder& Builder = *View->Builder;
    Builder.SetPreset(Presets[1], false);
    Builder.show();
    Builder.ui.LinkSelect->setCurrentText(ChosenLink);
    QApplication::processEvents();

    for (int Call = 0; Call < Calls; ++Call) {
        auto Start = std::chrono::steady_clock::now();
        std::vector<Tamsel::Preset> Copy = Presets;
        Times.Copy.push_back(MillisSince(Start));

        Start = std::chrono::steady_clock::now();
        Builder.UpdateCachedPresets(std::move(Copy));
        Times.Refill.push_back(MillisSince(Start));
        if (Builder.ui.LinkSelect->currentText() != ChosenLink || Builder.ui.TabBox->count() != TabCount) {
            std::cerr << "bench_builder_refill: the refill lost the builder's choices" << std::endl;
            return false;
        }
        // What the event loop does next: lay out and paint the shown builder.
        QApplication::processEvents();
    }
    return true;
}

} // namespace

int main(int Argc, char** Argv) {
    RefillTimes Times;
    return BenchView::Run(
        Argc, Argv, [&] { return Measure(Times); },
        [&] {
            std::printf(
                "builder refill, %d presets in %d tabs, builder shown with a link chosen, %d calls, %u cores:\n",
                PresetCount, TabCount, Calls, std::thread::hardware_concurrency());
            BenchView::PrintColumns(14);
            BenchView::PrintRow("refill", Times.Refill, "(goal: under 2 ms)");
            BenchView::PrintRow("list copy", Times.Copy, "(reference: the same list copied once)");
        });
}
