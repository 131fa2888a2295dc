#pragma once
// A state or playback event of a unit, as the unit queues it for its sessions.

#include "TamselEnums.h"

#include <cstdint>

namespace Tamsel::Standin {

struct PendingEvent {
    bool IsPlayback = false;
    StateEventType State = TAMSEL_STATE_INVALID;
    PlaybackEventType Playback = TAMSEL_PBEVENT_END;
    int32_t PK = 0;
    int32_t Position = 0;
};

} // namespace Tamsel::Standin
