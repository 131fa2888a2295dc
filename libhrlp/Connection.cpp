// HRLP::Connection: the public calls over the connection's state. A
// connection that was moved from has no state; its calls fail softly.
#include "ConnectionState.h"

namespace HRLP {

// In a child made by fork() from the process that made the state, the service
// thread does not exist, a lock may stay held forever and the descriptors are
// the parent's too: calls there fail softly and touch nothing the parent uses,
// and the state is left as it is.
void Connection::StateDeleter::operator()(State* Gone) const noexcept {
    if (Gone->InForkedChild())
        Gone->AbandonInForkedChild();
    else
        delete Gone;
}

Connection::Connection(const std::string& Host, const uint16_t Port) : S(new State(State::Role::Connect, Host, Port)) {}

Connection::Connection(const uint16_t Port) : S(new State(State::Role::Listen, std::string(), Port)) {}

Connection::~Connection() = default;

Message* Connection::Recv(const bool Wait) {
    return S && !S->InForkedChild() ? S->Recv(Wait) : nullptr;
}

Message* Connection::ExecTask(Message* const Task) {
    const MessageRecord* R = Task ? MessageAccess::Of(*Task) : nullptr;
    return S && R && !S->InForkedChild() ? S->ExecTask(*R) : nullptr;
}

Message* Connection::PopNextTaskRequest() {
    return S && !S->InForkedChild() ? S->PopNextTaskRequest() : nullptr;
}

bool Connection::IsConnected() const {
    return S && !S->InForkedChild() && S->IsConnected();
}

void Connection::SetTaskTimeoutSecs(int64_t Seconds) {
    if (S && !S->InForkedChild())
        S->SetTaskTimeoutSecs(Seconds);
}

void Connection::Send(Message* Msg) {
    const MessageRecord* R = Msg ? MessageAccess::Of(*Msg) : nullptr;
    if (S && R && !S->InForkedChild())
        S->Send(*R);
}

void Connection::Shutdown() {
    if (S && !S->InForkedChild())
        S->Shutdown();
}

} // namespace HRLP
