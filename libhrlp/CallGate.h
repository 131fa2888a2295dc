#pragma once
// The entry every call of a connection passes (see Testing::HoldNextCall).

namespace HRLP::Testing {

// Returns at once unless a test asked to hold the next call.
void PassCallGate();

} // namespace HRLP::Testing
