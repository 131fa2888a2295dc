/*
 * Maps each state event type to its bit in a view's update flags.
 */
#include "core/viewupdateflags.h"

namespace ViewUpdate {

int FlagFor(Tamsel::StateEventType Type) {
    if (Type < Tamsel::TAMSEL_STATE_PRESETS || Type > Tamsel::TAMSEL_STATE_TIMECODE)
        return 0;
    return 1 << (Type - 1);
}

} // namespace ViewUpdate
