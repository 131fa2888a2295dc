#include "ConnectionTable.h"
#include "HRLPTesting.h"

namespace HRLP {

uint16_t Testing::ListeningPort(const Connection& C) {
    ConnectionTable::Call S(&C);
    return S ? S->ListeningPort() : 0;
}

int Testing::CallsInside(const Connection& C) {
    ConnectionTable::Call S(&C);
    // Less the call asking.
    return S ? S->CallsInside() - 1 : 0;
}

} // namespace HRLP
