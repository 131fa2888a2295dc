// Closing unit tabs while the library's threads report state events: no
// callback may reach a view after it is gone. Runs under the sanitizers too.
#include "shelltest.h"
#include "viewupdateflags.h"

#include <QPointer>
#include <QTabWidget>
#include <QTimer>

#include <atomic>
#include <thread>

using ViewLifetime = ShellTest;

TEST_F(ViewLifetime, ClosingTabsWhileEventsArrive) {
    const auto Unit = UnitAt("127.0.0.1");
    std::atomic<bool> Stop{false};
    std::atomic<int> Fired{0};
    // Another thread keeps the library's event thread busy with this unit.
    std::thread Reporter([&] {
        while (!Stop) {
            for (auto Type : ViewUpdate::ReportedTypes)
                TamselSim::FireStateEvent(Unit.GUID, Type);
            ++Fired;
            TamselSim::FlushEvents(); // keeps the queue short
        }
    });

    auto* Tabs = Window->findChild<QTabWidget*>("TamselTabs");
    for (int Round = 0; Round < 20; ++Round) {
        TamselView* View = Connect(Unit.IP);
        ASSERT_TRUE(View);
        const int Before = Fired;
        ASSERT_TRUE(WaitFor([&] { return Fired > Before + 2; }));
        View->ProcessViewUpdateFlags();
        if (Round % 2 == 0)
            Window->OnTabCloseClick(Tabs->indexOf(View));
        // Odd rounds: the next Connect replaces the view instead.
    }
    Stop = true;
    Reporter.join();
    TamselSim::FlushEvents();
    EXPECT_EQ(Tabs->count(), 1);
}

TEST_F(ViewLifetime, ClosingTheTabWhileItsOwnPassRedraws) {
    const auto Unit = UnitAt("127.0.0.1");
    TamselView* View = Connect(Unit.IP);
    ASSERT_TRUE(View);
    DeliverEvents(View);
    auto* Tabs = Window->findChild<QTabWidget*>("TamselTabs");

    // The preset table's redraw lets pending events run; one of them closes
    // the tab. The rest of the pass must not touch the view any more.
    for (auto Type : ViewUpdate::ReportedTypes)
        TamselSim::FireStateEvent(Unit.GUID, Type);
    TamselSim::FlushEvents();
    QTimer::singleShot(0, Window.get(), [&] { Window->OnTabCloseClick(Tabs->indexOf(View)); });
    const QPointer<TamselView> Watch(View);
    View->ProcessViewUpdateFlags();
    EXPECT_TRUE(Watch.isNull());
    EXPECT_EQ(Tabs->count(), 0);
}
