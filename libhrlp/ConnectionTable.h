#pragma once
// The states of the live connections, keyed by the address of their
// Connection object. A call finds its state here and is counted in it before
// the table lets go, so a destructor or a move that takes the state out
// afterwards waits for the call (the state's destructor waits for counted
// calls) and a call that comes later finds nothing and fails softly. A call
// never reads the Connection object itself: one still entering while another
// thread deletes the object reaches no freed memory.

#include "ConnectionState.h"

#include <memory>

namespace HRLP {

class ConnectionTable {
public:
    using State = Connection::State;

    // One counted call on a connection's state; empty when the connection has
    // none (moved from, deleted, or in a child made by fork()).
    class Call {
    public:
        explicit Call(const Connection* Key);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        explicit operator bool() const { return St != nullptr; }
        State* operator->() const { return St; }

    private:
        State* St = nullptr;
    };

    static void Add(const Connection* Key, std::unique_ptr<State> St);
    // Hands Key's state, if any, over to To.
    static void Move(const Connection* Key, const Connection* To);
    // Takes Key's state out and destroys it once its counted calls returned.
    static void Remove(const Connection* Key);
};

} // namespace HRLP
