#pragma once
// A unit view on one simulated unit whose presets each test describes. The
// simulated clock is manual; Pump() delivers the unit's events and runs one
// update pass of the view, as its 100 ms timer would.

#include "QtTestHelpers.h"
#include "TamselSession.h"
#include "TamselSim.h"
#include "loadingdialog.h"
#include "sessionmanager.h"
#include "tamselview.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace PresetsTest {

constexpr const char* UnitGUID = "9d1e0c55-presets-unit";
constexpr const char* UnitHost = "127.0.0.1";
// Clips on the unit's internal drive and their running times.
constexpr const char* Clip60 = "/mnt/Assets/clip60.mp4";
constexpr const char* Clip90 = "/mnt/Assets/clip90.mov";
constexpr int Clip60MS = 60000;
constexpr int Clip90MS = 90000;

struct CanvasDef {
    std::vector<std::string> Assets; // empty: a canvas without assets
    int Outputs = 1;
    int Sinks = Tamsel::TAMSEL_SINK_KONA;
};

struct PresetDef {
    PresetDef(int Key, std::string Title, std::map<std::string, int> TabIndexes = {{"", 1}})
        : PK(Key), Name(std::move(Title)), Tabs(std::move(TabIndexes)) {}
    PresetDef& WithCanvases(std::vector<CanvasDef> List) { return Set(Canvases, std::move(List)); }
    PresetDef& WithNotes(std::string Text) { return Set(Notes, std::move(Text)); }
    PresetDef& WithLoop(int Count) { return Set(Loop, Count); }
    PresetDef& WithLink(int Key) { return Set(Link, Key); }
    PresetDef& WithTrim(int In, int Out) {
        InPosition = In;
        return Set(OutPosition, Out);
    }
    PresetDef& WithVolume(std::vector<int> Levels) { return Set(Volume, std::move(Levels)); }

    int PK;
    std::string Name;
    std::map<std::string, int> Tabs; // tab key to Index
    std::vector<CanvasDef> Canvases = {CanvasDef{{Clip60}}};
    std::string Notes;
    int Loop = 0;
    int Link = 0;
    int InPosition = 0;
    int OutPosition = 0;
    std::vector<int> Volume;

private:
    template <typename T, typename V> PresetDef& Set(T& Field, V&& Value) {
        Field = std::forward<V>(Value);
        return *this;
    }
};

// The simulated network as the unit holding these presets.
std::string NetworkJson(const std::vector<PresetDef>& Presets);

class UnitView : public ::testing::Test {
protected:
    ~UnitView() override;

    // Loads the unit with these presets and opens its view as the main window would.
    void Start(const std::vector<PresetDef>& Presets, Tamsel::SinkType Sink = Tamsel::TAMSEL_SINK_INVALID);
    // Delivers pending events and runs one update pass.
    void Pump();
    // Moves the unit's clock on, then pumps.
    void Advance(int Milliseconds);
    // Shows the view as the active window, so that its shortcuts work.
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

    SessionManager Registry;
    LoadingDialog Dialog;
    std::unique_ptr<Tamsel::Session> Unit;
    std::unique_ptr<TamselView> View;
};

} // namespace PresetsTest
