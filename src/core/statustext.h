#pragma once
// What a status of the unit client library means, for the texts that tell the
// operator why a command failed.

#include "TamselEnums.h"

#include <string>

// The status's number with its meaning: "5 (the unit is not on the network)".
std::string StatusText(Tamsel::StatusCode Status);
