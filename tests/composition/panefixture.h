#pragma once
// A layout simulator in a shown window, on the composition unit, showing a
// preset the test owns.

#include "compositionfixture.h"
#include "simulator.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>

#include <memory>
#include <vector>

namespace Composition {

class WithSimulator : public OnUnit {
protected:
    void TearDown() override;
    // Makes a simulator (a child of Host) and shows a preset of these
    // canvases in it, borrowed; returns what SetPreset returned.
    bool Show(std::vector<Tamsel::CanvasInfo> Canvases, bool ReadOnly = false, Tamsel::PresetState* State = nullptr);

    Simulator::SimulatorPaneWidget* Pane(int I);
    template <typename T> T* Child(int PaneIndex, const char* Name) {
        T* Found = Pane(PaneIndex) ? Pane(PaneIndex)->findChild<T*>(Name) : nullptr;
        EXPECT_NE(Found, nullptr) << Name;
        return Found;
    }
    QPushButton* Button(int PaneIndex, const char* Name) { return Child<QPushButton>(PaneIndex, Name); }
    QComboBox* SizingBox(int PaneIndex) { return Child<QComboBox>(PaneIndex, "SizingBox"); }
    QLabel* Label(int PaneIndex, const char* Name) { return Child<QLabel>(PaneIndex, Name); }
    // The pane's canvas (in the shown preset).
    const Tamsel::CanvasInfo& Canvas(int I) { return Preset.Canvases.at(I); }

    // Lets deferred deletions of replaced panes happen, as the event loop would.
    static void FreeReplacedPanes();

    QWidget Host;
    Tamsel::Preset Preset{};
    std::unique_ptr<Simulator::SimulatorWidget> Sim;
    std::unique_ptr<QSignalSpy> SizingChanges;
};

// Text a rich-text label or tool tip shows.
QString Shown(const QString& Text);

} // namespace Composition
