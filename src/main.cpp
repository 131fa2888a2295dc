#include "core/options.h"
#include "mainwindow.h"
#include "sessionmanager.h"
#include "shell/appstyle.h"
#include "shell/tamselchooser.h"
#include "streamdeck_interface.h"
#include "systemcreator.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    // Platform plug-ins are looked up beside the program.
    setenv("QT_QPA_PLATFORM_PLUGIN_PATH", ".", 1);

    QApplication App(argc, argv);
    QApplication::setOrganizationName("Orvalis");
    QApplication::setApplicationName("Tamsel Control");

    // The toolkit has already taken the arguments it handles itself out of
    // argc and argv. The rest are read as the bytes given, so that an invalid
    // one is reported exactly as typed, whatever its encoding.
    std::vector<std::string> Arguments;
    for (int i = 1; i < argc; ++i)
        Arguments.emplace_back(argv[i]);
    StartupOptions Options;
    std::string Invalid;
    if (!ParseStartupArguments(Arguments, Options, Invalid)) {
        // A plain line, not a log line: its exact text is part of the program's output.
        std::cerr << InvalidArgumentMessage(Invalid) << std::flush;
        return 1;
    }

    InitTamselResources();
    ApplyApplicationFont(App);
    if (Options.CustomStyle)
        ApplyStyleSheet(App, ":qdarkstyle/style.qss");

    // Before any window that can send the add-on a command.
    StreamdeckInterface::Init();

    auto Registry = std::make_unique<SessionManager>();
    SessionManager::Instance = Registry.get();
    auto Window = std::make_unique<MainWindow>();
    auto Creator = std::make_unique<SystemCreator>(Window.get());
    StreamdeckInterface::ConnectQuitHandler(App);

    // Deletes itself when it connects or is closed.
    (new TamselChooser(Window.get()))->show();

    App.exec();

    // Windows go before the sessions they look up.
    Creator.reset();
    Window.reset();
    Registry.reset();
    return 0;
}
