#pragma once
// Shared set-up of the shell tests: one application object, a fresh simulated
// network with a manual clock, a registry and a main window per test.

#include "mainwindow.h"
#include "program_shell.h"
#include "qt_test_helpers.h"
#include "sessionmanager.h"
#include "shell/loadingdialog.h"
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

// The demo unit listed at that address on the simulated network.
Tamsel::LANTamsel UnitAt(const std::string& IP);

class ShellTest : public ::testing::Test, protected ProgramShell {
protected:
    void SetUp() override;
    void TearDown() override;

    // Delivers every event queued so far and runs one update pass of View.
    void DeliverEvents(TamselView* View);
};
