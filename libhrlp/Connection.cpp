// HRLP::Connection: the public calls over the connection's state. A
// connection that was moved from has no state; its calls fail softly.
#include "ConnectionState.h"

namespace HRLP {

Connection::Connection(const std::string& Host, const uint16_t Port) : S(new State(State::Role::Connect, Host, Port)) {}

Connection::Connection(const uint16_t Port) : S(new State(State::Role::Listen, std::string(), Port)) {}

Connection::Pin::Pin(const Connection& Pinned) : Through(Adopting{}, Pinned.S ? Pinned.S->Hold() : nullptr) {}

Connection::~Connection() {
    // Calls still inside hold the state until they return, which they do at once.
    if (S && !S->InForkedChild())
        S->Close();
}

void Connection::LogFailedListen() const {
    if (S)
        S->LogFailedListen();
}

Message* Connection::Recv(const bool Wait) {
    const State::Call St(*this);
    return St ? St->Recv(Wait) : nullptr;
}

Message* Connection::ExecTask(Message* const Task) {
    const State::Call St(*this);
    const MessageRecord* R = Task ? MessageAccess::Of(*Task) : nullptr;
    return St && R ? St->ExecTask(*R) : nullptr;
}

Message* Connection::PopNextTaskRequest() {
    const State::Call St(*this);
    return St ? St->PopNextTaskRequest() : nullptr;
}

bool Connection::IsConnected() const {
    const State::Call St(*this);
    return St && St->IsConnected();
}

void Connection::SetTaskTimeoutSecs(int64_t Seconds) {
    if (const State::Call St(*this); St)
        St->SetTaskTimeoutSecs(Seconds);
}

void Connection::Send(Message* Msg) {
    const State::Call St(*this);
    const MessageRecord* R = Msg ? MessageAccess::Of(*Msg) : nullptr;
    if (St && R)
        St->Send(*R);
}

void Connection::Shutdown() {
    if (const State::Call St(*this); St)
        St->Shutdown();
}

} // namespace HRLP
