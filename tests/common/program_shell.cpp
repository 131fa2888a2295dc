/*
 * Builds the program's registry, main window and system creator, publishes them through their
 * static Instance pointers, and opens unit views through them.
 */
#include "program_shell.h"

#include "mainwindow.h"
#include "sessionmanager.h"
#include "shell/loadingdialog.h"
#include "systemcreator.h"
#include "tamselview.h"

ProgramShell::ProgramShell() : Registry(std::make_unique<SessionManager>()) {
    // Published before the window is built, so the window can reach the registry during
    // construction.
    SessionManager::Instance = Registry.get();
    MainWindow::Instance = nullptr;
    Window = std::make_unique<MainWindow>();
    Creator = std::make_unique<SystemCreator>(Window.get());
}

ProgramShell::~ProgramShell() {
    Creator.reset();
    Window.reset();
    MainWindow::Instance = nullptr;
    Registry.reset();
    SessionManager::Instance = nullptr;
}

TamselView* ProgramShell::OpenUnitView(const std::string& IP, Tamsel::SinkType Sink) {
    auto Handle = Registry->CreateSessionByIP(IP);
    if (!Handle)
        return nullptr;
    // The dialog lives only for the AddView call.
    LoadingDialog Dialog;
    return Window->AddView(Handle->Session, Sink, &Dialog);
}
