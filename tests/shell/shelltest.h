#pragma once
// Shared set-up of the shell tests: one application object, a fresh simulated
// network with a manual clock, a registry and a main window per test.

#include "loadingdialog.h"
#include "mainwindow.h"
#include "sessionmanager.h"
#include "tamselview.h"

#include "TamselSession.h"
#include "TamselSim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// Processes events until Condition holds or TimeoutMs passes; returns Condition.
bool WaitFor(const std::function<bool()>& Condition, int TimeoutMs = 5000);
// Runs deletions that windows asked for with deleteLater.
void RunDeferredDeletes();

// Runs the event loop until it ends (at most 5 s) and returns its exit code;
// 7 when only the guard ended it.
int RunEventLoopGuarded();

// The demo unit listed at that address on the simulated network.
Tamsel::LANTamsel UnitAt(const std::string& IP);

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Connects the registry to the unit at IP and opens its tab the way the
    // chooser does; null when either step fails.
    TamselView* Connect(const std::string& IP);
    // Delivers every event queued so far and runs one update pass of View.
    void DeliverEvents(TamselView* View);

    std::unique_ptr<SessionManager> Registry;
    std::unique_ptr<MainWindow> Window;
};
