#pragma once
// Whether a listener could take a loopback port now, for a clear report when
// a library that listens on it cannot say why it does not.

#include <cstdint>

// 0 when a socket could be bound to 127.0.0.1 at Port at this moment (it is
// let go at once), else the errno value of the failure.
int LoopbackBindError(uint16_t Port);
