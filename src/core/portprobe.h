#pragma once
// What the system says of a loopback port, for a clear report when a library
// that listens on it cannot say whether it got it, or why not.

#include <cstdint>

// 0 when a socket could be bound to 127.0.0.1 at Port at this moment (it is
// let go at once), else the errno value of the failure.
int LoopbackBindError(uint16_t Port);

// Whether a socket of this process listens on 127.0.0.1 at Port, from the
// kernel's list of this process's descriptors; true when that list cannot be
// read (nothing is known then).
bool ThisProcessListensOnLoopback(uint16_t Port);
