#pragma once
// A unit view on one simulated unit whose presets each test describes, opened
// in the program's main window the way the operator opens it. The simulated
// clock is manual; Pump() delivers the unit's events and runs one update pass
// of the view, as its 100 ms timer would (the timer itself runs no pass here).

#include "TamselSession.h"
#include "TamselSim.h"
#include "program_shell.h"
#include "qt_test_helpers.h"
#include "sim_network.h"
#include "tamselview.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace UnitViewTest {

constexpr const char* UnitGUID = "9d1e0c55-presets-unit";
constexpr const char* UnitHost = "127.0.0.1";
using SimNetwork::CanvasDef;
using SimNetwork::Clip60;
using SimNetwork::Clip60MS;
using SimNetwork::Clip90;
using SimNetwork::Clip90MS;
using SimNetwork::MarkDef;
using SimNetwork::PresetDef;
using SimNetwork::UnitDef;

class UnitView : public ::testing::Test, protected ProgramShell {
protected:
    // Loads the unit with these presets and opens its view; a view opened
    // before goes.
    void Start(const std::vector<PresetDef>& Presets, Tamsel::SinkType Sink = Tamsel::TAMSEL_SINK_INVALID);
    // The same for a unit described in full (its GUID, address and nickname
    // are the fixture's).
    void StartUnit(SimNetwork::UnitDef Def, Tamsel::SinkType Sink = Tamsel::TAMSEL_SINK_INVALID);
    // Loads the built-in demo units and opens the view of the one at IP.
    void StartDemo(const char* IP, Tamsel::SinkType Sink = Tamsel::TAMSEL_SINK_INVALID);
    // Opens the view of the unit at IP on the network loaded before.
    void StartAt(const char* IP, Tamsel::SinkType Sink = Tamsel::TAMSEL_SINK_INVALID);
    // Delivers pending events and runs one update pass.
    void Pump();
    // Moves the unit's clock on, then pumps.
    void Advance(int Milliseconds);
    // Makes the main window, showing the view, the active window, so that
    // the view's shortcuts work.
    void Activate();

    template <typename T> T* Child(const char* Name) {
        T* Found = View->findChild<T*>(Name);
        EXPECT_NE(Found, nullptr) << Name;
        return Found;
    }
    QTreeWidget* Table() { return Child<QTreeWidget>("PresetsView"); }
    // PK column of every row, top to bottom.
    std::vector<int> RowPKs();
    QTreeWidgetItem* Row(int PK);
    QStringList TabTexts();
    // Selects exactly these rows in the table (the unit hears of the first).
    void SelectRows(const std::vector<int>& PKs);

    // The unit's own view of things, through the test's own session.
    Tamsel::Preset Stored(int PK);
    Tamsel::PresetState State(int PK);
    bool HasPreset(int PK);
    std::vector<Tamsel::Preset> AllPresets();
    int TimeOf(int PK); // -1 when the unit reports no time code

    // Gotos and countdowns: the two lists and the mark IDs they show, top to bottom.
    QTreeWidget* GotosList() { return Child<QTreeWidget>("GotosView"); }
    QTreeWidget* CountdownsList() { return Child<QTreeWidget>("CountdownsView"); }
    static std::vector<int> ListedIDs(QTreeWidget* List);
    // The row of the mark with this ID, or null.
    static QTreeWidgetItem* MarkRow(QTreeWidget* List, int ID);

    std::unique_ptr<Tamsel::Session> Unit;
    TamselView* View = nullptr; // owned by the main window

private:
    // Opens the view of the unit at IP, with a session of the test's own.
    void OpenView(const char* IP, Tamsel::SinkType Sink);
};

} // namespace UnitViewTest
