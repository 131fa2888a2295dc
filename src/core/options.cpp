/*
 * Applies command-line arguments in order, changing StartupOptions or the global default unit
 * address, and stops at the first argument it does not recognise.
 */
#include "core/options.h"

std::string VARNDefaultIP = "127.0.0.1";

bool ParseStartupArguments(const std::vector<std::string>& Arguments, StartupOptions& Options,
                           std::string& InvalidArgument) {
    static const std::string IPPrefix = "--tamselip=";
    for (const std::string& Arg : Arguments) {
        if (Arg == "--nocustomstyle") {
            Options.CustomStyle = false;
        } else if (Arg.compare(0, IPPrefix.size(), IPPrefix) == 0) {
            VARNDefaultIP = Arg.substr(IPPrefix.size());
        } else {
            InvalidArgument = Arg;
            return false;
        }
    }
    return true;
}

std::string InvalidArgumentMessage(const std::string& Argument) {
    return "Invalid command line argument \"" + Argument + "\".\n";
}
