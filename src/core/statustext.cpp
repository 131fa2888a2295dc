/*
 * Turns a client library status into its number followed by a short meaning in parentheses, for
 * failure texts.
 */
#include "core/statustext.h"

namespace {

const char* Meaning(Tamsel::StatusCode Status) {
    switch (Status) {
    case Tamsel::TAMSEL_STATUS_INVALID:
        return "no valid answer from the unit";
    case Tamsel::TAMSEL_STATUS_OK:
        return "success";
    case Tamsel::TAMSEL_STATUS_FAILED:
        return "the command failed on the unit";
    case Tamsel::TAMSEL_STATUS_UNIMPLEMENTED:
        return "the unit does not implement the command";
    case Tamsel::TAMSEL_STATUS_INTERNALERROR:
        return "an internal error on the unit";
    case Tamsel::TAMSEL_STATUS_MISUSED:
        return "the unit took the command as malformed";
    case Tamsel::TAMSEL_STATUS_NETWORKERROR:
        return "the unit is not on the network";
    case Tamsel::TAMSEL_STATUS_UNSUPPORTED:
        return "the unit does not support the command";
    // MAX ends the list of statuses and names none itself, so it gets the same text as any value
    // outside these cases.
    case Tamsel::TAMSEL_STATUS_MAX:
        break;
    }
    // A library newer than this program may answer with more.
    return "a status this program does not know";
}

} // namespace

// The number is printed first, so an unknown status can still be looked up by its value.
std::string StatusText(Tamsel::StatusCode Status) {
    return std::to_string(Status) + " (" + Meaning(Status) + ")";
}
