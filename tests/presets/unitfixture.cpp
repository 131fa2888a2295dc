/*
 * Builds a one-unit simulated network from test-described presets and runs a real TamselView on
 * it. NetworkJson turns the PresetDefs into the JSON the simulator loads. Start loads that JSON,
 * sets a manual clock and zero delay, makes the fixture's Registry the global SessionManager,
 * opens the test's own Session and then the view, and gives the view its assets, preset states and
 * event callbacks. Pump and Advance move the simulation on in steps the test controls. The query
 * helpers read the unit back through the test's own session, so they do not depend on the view.
 */
#include "unitfixture.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <iostream>
#include <sstream>

namespace PresetsTest {

std::string NetworkJson(const std::vector<PresetDef>& Presets) {
    QJsonArray PresetList;
    for (const PresetDef& P : Presets) {
        QJsonObject Tabs;
        for (const auto& [Key, Index] : P.Tabs)
            Tabs[QString::fromStdString(Key)] = Index;
        QJsonArray Canvases;
        for (const CanvasDef& C : P.Canvases) {
            QJsonArray Assets;
            for (const std::string& Path : C.Assets)
                Assets.append(QJsonObject{{"path", QString::fromStdString(Path)}});
            // Each canvas is 1920 pixels wide per output at 1080 high, e.g. 2 outputs give 3840 by
            // 1080.
            Canvases.append(QJsonObject{{"width", 1920 * C.Outputs},
                                        {"height", 1080},
                                        {"outputs", C.Outputs},
                                        {"orientation", 2},
                                        {"sinks", C.Sinks},
                                        {"assets", Assets}});
        }
        QJsonArray Volume;
        // Levels are copied as given; an empty Volume becomes an empty JSON array.
        for (int V : P.Volume)
            Volume.append(V);
        PresetList.append(QJsonObject{{"pk", P.PK},
                                      {"name", QString::fromStdString(P.Name)},
                                      {"notes", QString::fromStdString(P.Notes)},
                                      {"loop", P.Loop},
                                      {"link", P.Link},
                                      {"inPosition", P.InPosition},
                                      {"outPosition", P.OutPosition},
                                      {"volume", Volume},
                                      {"tabs", Tabs},
                                      {"canvases", Canvases}});
    }
    const QJsonObject Unit{
        {"guid", UnitGUID},
        {"nickname", "Presets"},
        {"type", "SERVER_MIRAN"},
        {"os", "LINUX"},
        {"adapters", QJsonArray{QJsonObject{{"ip", UnitHost}}}},
        {"sinks", QJsonArray{"kona", "ndi"}},
        {"kona", QJsonObject{{"resolutions", QJsonArray{"1080p", "1080p", "1080p", "1080p"}}, {"refresh", "25"}}},
        {"drives", QJsonArray{QJsonObject{{"mount", "/mnt/Assets"}, {"source", PRESETS_FIXTURE_DIR "/Assets"}}}},
        {"metadata",
         QJsonObject{{Clip60, QJsonObject{{"durationMs", Clip60MS}}}, {Clip90, QJsonObject{{"durationMs", Clip90MS}}}}},
        {"watchPaths", QJsonArray{"/mnt/Assets"}},
        {"presets", PresetList},
    };
    return QJsonDocument(QJsonObject{{"units", QJsonArray{Unit}}}).toJson().toStdString();
}

UnitView::~UnitView() {
    // Registry is a member destroyed after this body, so Instance is cleared last to leave no
    // pointer to it.
    View.reset(); // unregisters its callbacks first
    Unit.reset();
    SessionManager::Instance = nullptr;
}

void UnitView::Start(const std::vector<PresetDef>& Presets, Tamsel::SinkType Sink) {
    std::string Error;
    // An ASSERT here returns from Start only; the calling test goes on unless it checks for a
    // fatal failure.
    ASSERT_TRUE(TamselSim::LoadNetworkJson(NetworkJson(Presets), Error)) << Error;
    // With a manual clock and no round-trip delay, time moves only through Advance.
    TamselSim::SetManualClock(true);
    TamselSim::SetRoundTripDelay(0);
    // Instance is set before the registry session and the view are created.
    SessionManager::Instance = &Registry;
    ASSERT_NE(Registry.CreateSessionByIP(UnitHost), nullptr);
    Unit = std::make_unique<Tamsel::Session>(UnitHost, 1);
    ASSERT_TRUE(Unit->Connected());

    // Output printed while the view is built is captured rather than shown.
    CaptureStdout([&] { View = std::make_unique<TamselView>(UnitGUID, UnitHost, Sink, &Dialog); });
    {
        SessionHandle Handle = View->GetSessionHandle();
        ASSERT_NE(Handle.Session, nullptr);
        std::vector<Tamsel::Asset> Assets;
        // Assets are handed over before preset states, and both before the callbacks are hooked.
        Handle.Session->GetAssets(Assets);
        View->AcceptAssets(Assets);
        CaptureStdout([&] { View->AcceptPresetStates(); });
        // Registers OnStateEvent with the view as context for state event types 1 through 5.
        for (int Type = 1; Type <= 5; ++Type)
            Handle.Session->SetStateEventCallback(Tamsel::StateEventType(Type), &TamselView::OnStateEvent, View.get());
    }
    // Zeroed after loading, so tests count only the calls their own actions cause.
    TamselSim::ResetCallCounts();
}

void UnitView::Pump() {
    // Events are flushed first so the update pass handles what they delivered in the same Pump.
    TamselSim::FlushEvents();
    CaptureStdout([&] { View->ProcessViewUpdateFlags(); });
}

void UnitView::Advance(int Milliseconds) {
    TamselSim::Advance(Milliseconds);
    Pump();
}

void UnitView::Activate() {
    View->show();
    QApplication::setActiveWindow(View.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(View.get()));
}

std::vector<int> UnitView::RowPKs() {
    std::vector<int> PKs;
    for (int I = 0; I < Table()->topLevelItemCount(); ++I)
        PKs.push_back(Table()->topLevelItem(I)->text(1).toInt());
    return PKs;
}

QTreeWidgetItem* UnitView::Row(int PK) {
    for (int I = 0; I < Table()->topLevelItemCount(); ++I)
        if (Table()->topLevelItem(I)->text(1).toInt() == PK)
            return Table()->topLevelItem(I);
    return nullptr;
}

QStringList UnitView::TabTexts() {
    QStringList Texts;
    for (int I = 0; I < View->PresetsTabBar->count(); ++I)
        Texts << View->PresetsTabBar->tabText(I);
    return Texts;
}

void UnitView::SelectRows(const std::vector<int>& PKs) {
    CaptureStdout([&] {
        Table()->clearSelection();
        for (int PK : PKs) {
            QTreeWidgetItem* Item = Row(PK);
            // This ASSERT leaves only the lambda: a missing PK stops the remaining selections, but
            // the test goes on with a failure recorded.
            ASSERT_NE(Item, nullptr) << PK;
            Item->setSelected(true);
        }
    });
}

std::vector<Tamsel::Preset> UnitView::AllPresets() {
    std::vector<Tamsel::Preset> Presets;
    EXPECT_EQ(Unit->GetPresets(Presets), 0);
    return Presets;
}

Tamsel::Preset UnitView::Stored(int PK) {
    for (const Tamsel::Preset& P : AllPresets())
        if (P.PK == PK)
            return P;
    // Records a failure and returns a default Preset so the caller can carry on.
    ADD_FAILURE() << "no preset " << PK;
    return Tamsel::Preset{};
}

bool UnitView::HasPreset(int PK) {
    for (const Tamsel::Preset& P : AllPresets())
        if (P.PK == PK)
            return true;
    return false;
}

Tamsel::PresetState UnitView::State(int PK) {
    std::vector<Tamsel::PresetState> States;
    EXPECT_EQ(Unit->GetPresetStates(States), 0);
    for (const Tamsel::PresetState& S : States)
        if (S.PK == PK)
            return S;
    ADD_FAILURE() << "no state of preset " << PK;
    return Tamsel::PresetState{};
}

int UnitView::TimeOf(int PK) {
    Tamsel::TimeCode Code{};
    // A non-zero status gives -1 instead of a time.
    return Unit->GetTimeCode(PK, Code) == 0 ? Code.Time : -1;
}

} // namespace PresetsTest
