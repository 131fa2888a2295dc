#pragma once
// The program's session registry and main window as main() makes them, for
// tests and benchmarks, and the one way they open a unit view.

#include "TamselEnums.h"

#include <memory>
#include <string>

class MainWindow;
class SessionManager;
class TamselView;

class ProgramShell {
public:
    // Installs a fresh registry and main window as SessionManager::Instance
    // and MainWindow::Instance.
    ProgramShell();
    // The views go first, clearing their callbacks, then the sessions.
    ~ProgramShell();
    ProgramShell(const ProgramShell&) = delete;
    ProgramShell& operator=(const ProgramShell&) = delete;

    // Connects the registry to the unit at IP and opens its tab through
    // MainWindow::AddView, as the unit chooser does, with a loading dialog of
    // its own; null when either step fails. Loading processes events (see
    // TamselView on re-entrancy).
    TamselView* OpenUnitView(const std::string& IP, Tamsel::SinkType Sink = Tamsel::TAMSEL_SINK_INVALID);

    std::unique_ptr<SessionManager> Registry;
    std::unique_ptr<MainWindow> Window;
};
