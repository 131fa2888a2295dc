/*
 * Shared helpers for the shell tests: polling a condition while the event loop runs, flushing
 * deferred deletes, finding a demo unit by address, and per-test set-up with a fresh demo network
 * on a manual clock.
 */
#include "shelltest.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

bool WaitFor(const std::function<bool()>& Condition, int TimeoutMs) {
    QElapsedTimer Clock;
    Clock.start();
    while (!Condition()) {
        if (Clock.elapsed() > TimeoutMs)
            return false;
        // Each round processes events for at most 20 ms and then sleeps 5 ms, so the condition is
        // checked again after every round.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void RunDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Tamsel::LANTamsel UnitAt(const std::string& IP) {
    for (const auto& Unit : Tamsel::GetLANTamsels())
        if (Unit.IP == IP)
            return Unit;
    // Records a failure and returns a default unit when no unit has that address.
    ADD_FAILURE() << "no unit at " << IP;
    return {};
}

void ShellTest::SetUp() {
    TamselSim::LoadDemo();
    TamselSim::SetManualClock(true);
    TamselSim::ResetCallCounts();
}

void ShellTest::TearDown() {
    RunDeferredDeletes();
}

void ShellTest::DeliverEvents(TamselView* View) {
    TamselSim::FlushEvents();
    View->ProcessViewUpdateFlags();
}
