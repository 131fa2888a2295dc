#pragma once
// The program's session registry, main window and system creator as main()
// makes them, for tests and benchmarks, and the one way they open a unit view.

#include "TamselEnums.h"

#include <memory>
#include <string>

class MainWindow;
class SessionManager;
class SystemCreator;
class TamselView;

class ProgramShell {
public:
    // Installs a fresh registry, main window and hidden system creator as
    // SessionManager::Instance, MainWindow::Instance and SystemCreator::Instance.
    ProgramShell();
    // The windows go first (the views clearing their callbacks), then the
    // sessions.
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
    std::unique_ptr<SystemCreator> Creator;
};
