/*
 * Implements the fixture's start-up and lookups. Each Start variant drops any earlier view and
 * loads the simulated network. OpenView then opens the test's own session and the view, with the
 * simulated clock under the test's control. Table helpers find rows by the PK in column 1 and mark
 * rows by the ID in column 0. Stored, State and TimeOf ask the unit directly, not the view.
 */
#include "unitfixture.h"

#include "mainwindow.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <iostream>
#include <sstream>

namespace UnitViewTest {

void UnitView::Start(const std::vector<PresetDef>& Presets, Tamsel::SinkType Sink) {
    SimNetwork::UnitDef Def;
    Def.Presets = Presets;
    StartUnit(Def, Sink);
}

void UnitView::StartUnit(SimNetwork::UnitDef Def, Tamsel::SinkType Sink) {
    // The main window owns the view, so View is reset along with the list rather than left
    // pointing at it.
    Window->Views.clear(); // a view of an earlier Start
    View = nullptr;
    // These overwrite whatever the caller set, so OpenView(UnitHost) always reaches the unit just
    // loaded.
    Def.GUID = UnitGUID;
    Def.IP = UnitHost;
    Def.Nickname = "Presets";
    std::string Error;
    // On a load failure the ASSERT returns from this function, so no view is opened and View stays
    // null.
    ASSERT_TRUE(SimNetwork::Load({Def}, Error)) << Error;
    OpenView(UnitHost, Sink);
}

void UnitView::StartDemo(const char* IP, Tamsel::SinkType Sink) {
    Window->Views.clear();
    View = nullptr;
    TamselSim::LoadDemo();
    OpenView(IP, Sink);
}

void UnitView::StartAt(const char* IP, Tamsel::SinkType Sink) {
    Window->Views.clear();
    View = nullptr;
    OpenView(IP, Sink);
}

void UnitView::OpenView(const char* IP, Tamsel::SinkType Sink) {
    // With the manual clock, unit time moves only through Advance; a zero delay makes replies due
    // at once.
    TamselSim::SetManualClock(true);
    TamselSim::SetRoundTripDelay(0);
    Unit = std::make_unique<Tamsel::Session>(IP, 1);
    ASSERT_TRUE(Unit->Connected());

    CaptureStdout([&] { View = OpenUnitView(IP, Sink); });
    ASSERT_NE(View, nullptr);
    // Pump() stands in for the view's 100 ms update timer. Left connected, the
    // timer would run passes of its own whenever a rebuild lets events through,
    // at moments that depend on the machine's load.
    for (QTimer* Timer : View->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        QObject::disconnect(Timer, &QTimer::timeout, View, &TamselView::ProcessViewUpdateFlags);
    // Counts then start at zero in each test, without the calls made while the view opened.
    TamselSim::ResetCallCounts();
}

void UnitView::Pump() {
    // Events are flushed first so the pass sees the unit's latest changes.
    TamselSim::FlushEvents();
    CaptureStdout([&] { View->ProcessViewUpdateFlags(); });
}

void UnitView::Advance(int Milliseconds) {
    TamselSim::Advance(Milliseconds);
    Pump();
}

void UnitView::Activate() {
    Window->show();
    QApplication::setActiveWindow(Window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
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
            ASSERT_NE(Item, nullptr) << PK;
            Item->setSelected(true);
        }
    });
}

std::vector<Tamsel::Preset> UnitView::AllPresets() {
    std::vector<Tamsel::Preset> Presets;
    // Zero means success; on failure the error is recorded and whatever was filled is returned.
    EXPECT_EQ(Unit->GetPresets(Presets), 0);
    return Presets;
}

Tamsel::Preset UnitView::Stored(int PK) {
    for (const Tamsel::Preset& P : AllPresets())
        if (P.PK == PK)
            return P;
    // ADD_FAILURE does not stop the test, so a default-constructed preset comes back.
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
    // A failed call yields -1, so a time of -1 and no time code look the same.
    return Unit->GetTimeCode(PK, Code) == 0 ? Code.Time : -1;
}

std::vector<int> UnitView::ListedIDs(QTreeWidget* List) {
    std::vector<int> IDs;
    for (int I = 0; I < List->topLevelItemCount(); ++I)
        IDs.push_back(List->topLevelItem(I)->text(0).toInt());
    return IDs;
}

QTreeWidgetItem* UnitView::MarkRow(QTreeWidget* List, int ID) {
    for (int I = 0; I < List->topLevelItemCount(); ++I)
        if (List->topLevelItem(I)->text(0).toInt() == ID)
            return List->topLevelItem(I);
    return nullptr;
}

} // namespace UnitViewTest
