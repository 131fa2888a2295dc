/*
 * Builds a SimulatorWidget under Host on a preset the fixture owns, spies on its SizingChanged
 * signal, and reaches its panes and their named children. Show and TearDown drop the spy before
 * the widget it watches.
 */
#include "panefixture.h"

#include "qt_test_helpers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTextDocument>

namespace Composition {

void WithSimulator::TearDown() {
    SizingChanges.reset();
    Sim.reset();
    FreeReplacedPanes();
    OnUnit::TearDown();
}

bool WithSimulator::Show(std::vector<Tamsel::CanvasInfo> Canvases, bool ReadOnly, Tamsel::PresetState* State) {
    SizingChanges.reset();
    Sim.reset();
    Preset = Tamsel::Preset{};
    Preset.PK = 1;
    Preset.Canvases = std::move(Canvases);
    Sim = std::make_unique<Simulator::SimulatorWidget>(&Host, *Cache, ReadOnly);
    SizingChanges = std::make_unique<QSignalSpy>(Sim.get(), &Simulator::SimulatorWidget::SizingChanged);
    Host.show();
    bool Shown = false;
    // SetPreset gets the fixture's Preset by address, so Preset is reassigned only after Sim is
    // gone.
    CaptureStdout([&] { Shown = Sim->SetPreset(&Preset, State, false); });
    Sim->show();
    return Shown;
}

Simulator::SimulatorPaneWidget* WithSimulator::Pane(int I) {
    EXPECT_TRUE(Sim && I < Sim->Panes.size()) << "no pane " << I;
    return Sim && I < Sim->Panes.size() ? Sim->Panes[I] : nullptr;
}

void WithSimulator::FreeReplacedPanes() {
    // Delivers pending deleteLater deletions, which would otherwise need a running event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString Shown(const QString& Text) {
    QTextDocument Document;
    Document.setHtml(Text);
    return Document.toPlainText();
}

} // namespace Composition
