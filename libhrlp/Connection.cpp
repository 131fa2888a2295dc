// HRLP::Connection: the public calls over the connection's state. A
// connection that was moved from has no state; its calls fail softly.
#include "ConnectionState.h"

namespace HRLP {

void Connection::StateDeleter::operator()(State* Gone) const noexcept {
    delete Gone;
}

Connection::Connection(const std::string& Host, const uint16_t Port) : S(new State(State::Role::Connect, Host, Port)) {}

Connection::Connection(const uint16_t Port) : S(new State(State::Role::Listen, std::string(), Port)) {}

Connection::~Connection() = default;

Message* Connection::Recv(const bool Wait) {
    return S ? S->Recv(Wait) : nullptr;
}

Message* Connection::ExecTask(Message* const Task) {
    const MessageRecord* R = Task ? MessageAccess::Of(*Task) : nullptr;
    return S && R ? S->ExecTask(*R) : nullptr;
}

Message* Connection::PopNextTaskRequest() {
    return S ? S->PopNextTaskRequest() : nullptr;
}

bool Connection::IsConnected() const {
    return S && S->IsConnected();
}

void Connection::SetTaskTimeoutSecs(int64_t Seconds) {
    if (S)
        S->SetTaskTimeoutSecs(Seconds);
}

void Connection::Send(Message* Msg) {
    const MessageRecord* R = Msg ? MessageAccess::Of(*Msg) : nullptr;
    if (S && R)
        S->Send(*R);
}

void Connection::Shutdown() {
    if (S)
        S->Shutdown();
}

} // namespace HRLP
