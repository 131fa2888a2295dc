// Closing unit tabs while the library's threads report state events: no
// callback may reach a view after it is gone. Runs under the sanitizers too.
#include "core/viewupdateflags.h"
#include "playheadwidget.h"
#include "qt_test_helpers.h"
#include "shelltest.h"

#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class ViewLifetime : public ShellTest {
protected:
    // Opens the first demo unit's view, with what connecting reported delivered.
    TamselView* OpenView() {
        Unit = UnitAt("127.0.0.1");
        TamselView* View = OpenUnitView(Unit.IP);
        if (View)
            DeliverEvents(View);
        return View;
    }
    QTabWidget* Tabs() { return Window->findChild<QTabWidget*>("TamselTabs"); }

    Tamsel::LANTamsel Unit;
};

TEST_F(ViewLifetime, ClosingTabsWhileEventsArrive) {
    Unit = UnitAt("127.0.0.1");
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

    for (int Round = 0; Round < 20; ++Round) {
        TamselView* View = OpenUnitView(Unit.IP);
        ASSERT_TRUE(View);
        const int Before = Fired;
        ASSERT_TRUE(WaitFor([&] { return Fired > Before + 2; }));
        View->ProcessViewUpdateFlags();
        if (Round % 2 == 0)
            Window->OnTabCloseClick(Tabs()->indexOf(View));
        // Odd rounds: the next Connect replaces the view instead.
    }
    Stop = true;
    Reporter.join();
    TamselSim::FlushEvents();
    EXPECT_EQ(Tabs()->count(), 1);
}

TEST_F(ViewLifetime, ClosingTheTabWhileItsOwnPassRedraws) {
    TamselView* View = OpenView();
    ASSERT_TRUE(View);

    // The preset table's redraw lets pending events run; one of them closes
    // the tab. The rest of the pass must not touch the view any more.
    for (auto Type : ViewUpdate::ReportedTypes)
        TamselSim::FireStateEvent(Unit.GUID, Type);
    TamselSim::FlushEvents();
    QTimer::singleShot(0, Window.get(), [&] { Window->OnTabCloseClick(Tabs()->indexOf(View)); });
    const QPointer<TamselView> Watch(View);
    View->ProcessViewUpdateFlags();
    EXPECT_TRUE(Watch.isNull());
    EXPECT_EQ(Tabs()->count(), 0);
}

TEST_F(ViewLifetime, ClosingTheTabWhileAPresetTabClickRedraws) {
    TamselView* View = OpenView();
    ASSERT_TRUE(View);
    QTabBar* Bar = View->PresetsTabBar;
    ASSERT_GT(Bar->count(), 1);

    // When the click rebuilds the table for the other tab (its rows go), the
    // events the rebuild lets run close the tab.
    auto* Model = View->PresetsView->model();
    auto Closing = std::make_shared<std::vector<QMetaObject::Connection>>();
    auto Close = [&, Closing] {
        for (const auto& C : *Closing)
            QObject::disconnect(C);
        QTimer::singleShot(0, Window.get(), [&] { Window->OnTabCloseClick(Tabs()->indexOf(View)); });
    };
    Closing->push_back(QObject::connect(Model, &QAbstractItemModel::modelReset, Window.get(), Close));
    Closing->push_back(QObject::connect(Model, &QAbstractItemModel::rowsRemoved, Window.get(), Close));
    const QPointer<TamselView> Watch(View);
    QTest::mousePress(Bar, Qt::LeftButton, {}, Bar->tabRect(1).center());
    // The tab bar is still running its press handler when the signal returns:
    // the view, and with it the bar, must outlive that.
    ASSERT_FALSE(Watch.isNull());
    EXPECT_TRUE(WaitFor([&] { return Watch.isNull(); }));
    EXPECT_EQ(Tabs()->count(), 0);
}

TEST_F(ViewLifetime, ClosingTheTabWhileThePlayHeadMenuIsOpen) {
    TamselView* View = OpenView();
    ASSERT_TRUE(View);

    // The menu runs its own event loop, in which the operator closes the tab:
    // the play-head goes with the view while its menu call has not returned.
    const QPointer<TamselView> Watch(View);
    PlayHeadWidget* Head = View->PlayHead;
    WithContextMenu([&] { Head->OnRightClick(Head->rect().center()); },
                    [&](QMenu&) { Window->OnTabCloseClick(Tabs()->indexOf(View)); });
    EXPECT_TRUE(Watch.isNull());
    EXPECT_EQ(Tabs()->count(), 0);
}
