#include "ConnectionState.h"
#include "HRLPTesting.h"

namespace HRLP {

struct ConnectionAccess {
    static Connection::State* Of(const Connection& C) { return C.S.get(); }
};

uint16_t Testing::ListeningPort(const Connection& C) {
    const auto* St = ConnectionAccess::Of(C);
    return St ? St->ListeningPort() : 0;
}

int Testing::CallsInside(const Connection& C) {
    auto* St = ConnectionAccess::Of(C);
    return St ? St->CallsInside() : 0;
}

} // namespace HRLP
