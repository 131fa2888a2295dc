#pragma once
// Test-only view into the stand-in messaging library. Production code never
// includes this header.

#include "HRLP.h"

#include <chrono>
#include <cstdint>

namespace HRLP::Testing {

// The port a listening connection was bound to (useful with port 0: a free
// port); 0 for a connecting side or one that could not listen.
uint16_t ListeningPort(const Connection& C);

// How many calls are inside the connection (waiting ones included); 0 for a
// connection that was moved from.
int CallsInside(const Connection& C);

// Holds the next call that enters any connection (a member other than the
// constructors and the destructor) at its entry, before it reads anything of
// the connection, until ReleaseHeldCall. WaitForHeldCall tells whether such a
// call came within Limit.
void HoldNextCall();
bool WaitForHeldCall(std::chrono::milliseconds Limit);
void ReleaseHeldCall();

} // namespace HRLP::Testing
