// HRLP::Connection: the public calls over the connection's state, which the
// table of live connections holds. A connection that was moved from or
// deleted has no state there; its calls fail softly.
#include "ConnectionTable.h"

namespace HRLP {

using Call = ConnectionTable::Call;

Connection::Connection(const std::string& Host, const uint16_t Port) {
    ConnectionTable::Add(this, std::make_unique<State>(State::Role::Connect, Host, Port));
}

Connection::Connection(const uint16_t Port) {
    ConnectionTable::Add(this, std::make_unique<State>(State::Role::Listen, std::string(), Port));
}

Connection::Connection(Connection&& Other) noexcept {
    ConnectionTable::Move(&Other, this);
}

Connection::~Connection() {
    ConnectionTable::Remove(this);
}

Message* Connection::Recv(const bool Wait) {
    Call S(this);
    return S ? S->Recv(Wait) : nullptr;
}

Message* Connection::ExecTask(Message* const Task) {
    const MessageRecord* R = Task ? MessageAccess::Of(*Task) : nullptr;
    if (!R)
        return nullptr;
    Call S(this);
    return S ? S->ExecTask(*R) : nullptr;
}

Message* Connection::PopNextTaskRequest() {
    Call S(this);
    return S ? S->PopNextTaskRequest() : nullptr;
}

bool Connection::IsConnected() const {
    Call S(this);
    return S && S->IsConnected();
}

void Connection::SetTaskTimeoutSecs(int64_t Seconds) {
    if (Call S(this); S)
        S->SetTaskTimeoutSecs(Seconds);
}

void Connection::Send(Message* Msg) {
    const MessageRecord* R = Msg ? MessageAccess::Of(*Msg) : nullptr;
    if (!R)
        return;
    if (Call S(this); S)
        S->Send(*R);
}

void Connection::Shutdown() {
    if (Call S(this); S)
        S->Shutdown();
}

} // namespace HRLP
