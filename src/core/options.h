#pragma once
// The command line of TamselControl: its only configuration.

#include <string>
#include <vector>

// Default unit address; "--tamselip=" replaces it.
extern std::string VARNDefaultIP;

struct StartupOptions {
    bool CustomStyle = true;
};

// Applies each argument in order. On the first argument that is not an
// option, stops and returns false with that argument in InvalidArgument;
// arguments before it have had their effect.
bool ParseStartupArguments(const std::vector<std::string>& Arguments, StartupOptions& Options,
                           std::string& InvalidArgument);

// The text written to standard error for an invalid argument.
std::string InvalidArgumentMessage(const std::string& Argument);
