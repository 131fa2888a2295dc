#pragma once
// One library call on a connection, set up while the interpreter lock is
// still held (libhrlp.i puts each connection call that gives the lock up in
// one): the call goes through a pin of the connection, so another thread may
// delete or move the Python object's connection meanwhile: the call goes on
// with the state it found and never reaches a connection made later, at the
// same address or not (a delete also clears the object's pointer, under the
// lock, so later calls on it raise).

#include "HRLP.h"

namespace PyHrlp {

class ConnectionCall {
public:
    explicit ConnectionCall(const HRLP::Connection& Called) : Pinned(Called) {}
    ConnectionCall(const ConnectionCall&) = delete;
    ConnectionCall& operator=(const ConnectionCall&) = delete;

    HRLP::Connection* Connection() { return Pinned.Get(); }

private:
    HRLP::Connection::Pin Pinned;
};

} // namespace PyHrlp
