#pragma once
// The messaging library as its callers see it: a connection exchanges typed
// messages with one peer; a task request is answered by a task reply carrying
// the same task identifier.
//
// The Python module is generated from this header: the order of the
// declarations is the order of its function table, and the constructors'
// overloads are listed in this order in its error texts.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace HRLP {

// A queue of typed values with a message identifier and a task identifier
// (0: not a task message). Type letters: s string, i 64-bit integer, f double,
// b boolean, y bytes. A Pop_ of the wrong type or past the last value returns
// a zero value and leaves the queue as it was. Messages are not locked: one
// message is used by one thread at a time.
class Message {
public:
    std::string Pop_String();
    int64_t Pop_Int();
    bool Pop_Bool();
    double Pop_Float();
    std::vector<uint8_t> Pop_Bytes();
    void Push_String(const std::string& Value);
    void Push_Int(int64_t Value);
    void Push_Float(double Value);
    // A null Data pushes nothing unless Size is 0.
    void Push_Bytes(const void* Data, const size_t Size);
    void Push_Bytes(const std::vector<uint8_t>& Bytes);
    // Takes the bytes of Bytes, which is left empty and without storage.
    void Push_Bytes(std::vector<uint8_t>&& Bytes);
    void Push_Bool(bool Value);
    void Rewind();
    bool VerifyTypes(const std::string& Types);
    std::string GetTypes() const;
    uint64_t GetID() const;
    uint64_t GetTaskID() const;
    bool IsTaskRequest() const;
#ifdef SWIG
    // The Python module's own test, listed beside IsTaskRequest.
    %extend {
        bool IsTaskMsg() const { return $self->GetTaskID() != 0; }
    }
#endif

    // Raw: a message handle of a lower layer. This library has none, so a
    // message made from a raw pointer starts empty whatever the pointer.
    Message(void* Raw = nullptr);
    Message(const Message& Other);
    // Leaves Other empty: its calls then do nothing and return zero values.
    Message(Message&& Other) noexcept;
    ~Message();
    // Null for task identifier 0; the caller owns the message.
    static Message* NewTask(uint64_t TaskID);
    static Message* NewTaskReply(uint64_t TaskID);

private:
    struct Record;
    struct RecordDeleter {
        void operator()(Record* R) const noexcept;
    };
    std::unique_ptr<Record, RecordDeleter> R;
    friend struct MessageAccess;
};

// One connection to one peer over loopback TCP. Made from a port alone it
// listens on 127.0.0.1 and serves one peer at a time; made from a host it
// connects to that listener and reconnects whenever the peer goes. Every call
// is thread-safe and holds the connection's state while it runs: a call that
// is inside when another thread deletes or moves the connection goes on with
// that state (a waiting call returns as soon as the connection is deleted).
// Starting a call on a connection that another thread deletes or moves at
// that moment is the caller's error (see Pin). Messages passed in stay the
// caller's; messages returned are new and belong to the caller.
class Connection {
public:
    // Shuts the connection down and ends its threads; calls still running in
    // other threads return at once.
    ~Connection();
    Connection(const std::string& Host, const uint16_t Port = 5953);
    explicit Connection(const uint16_t Port = 5953);
    // Takes over Other's state; Other is left empty and its calls fail.
    Connection(Connection&& Other) noexcept : S(std::move(Other.S)) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The next message that is not a task message; with Wait, waits for one
    // until the connection shuts down.
    Message* Recv(const bool Wait = false);
    // Sends a task request and waits for its reply, up to the task time-out.
    // Null at once without a peer or for a message that is no task request,
    // and as soon as the peer goes.
    Message* ExecTask(Message* const Task);
    Message* PopNextTaskRequest();
    bool IsConnected() const;
    // 0 or less restores the default of 5 seconds.
    void SetTaskTimeoutSecs(int64_t Seconds);
    // Nothing is sent without a peer, or for a message over 16 MiB.
    void Send(Message* Msg);
    // Drops the peer for good and wakes every waiting call.
    void Shutdown();

#ifndef SWIG
    class Pin;
    // A connection made from a port it cannot listen on (one taken) says
    // nothing of it, and its calls fail: its caller, which picked the port,
    // finds out and says so. This says so in the library's log line, for a
    // caller without a way of its own; nothing for a connection that listens
    // or connects.
    void LogFailedListen() const;
#endif

private:
    struct State;
    // Lets one holder of the state go; the state goes with the last.
    struct Release {
        void operator()(State* Held) const noexcept;
    };
    // Tagged, so that a port written as a literal 0 never picks it.
    struct Adopting {};
    Connection(Adopting, State* Held) noexcept : S(Held) {}
    // The owner's hold on the state; calls and pins hold it too for their length.
    std::unique_ptr<State, Release> S;
    friend struct ConnectionAccess;
};

#ifndef SWIG
// A connection held for the length of one call. Whoever lets other threads
// delete or move a connection during its calls (the Python module) pins it
// while nothing else can touch it, then calls through the pin: the call
// reaches the state the connection had then (none for one moved from),
// however long it runs. A pin shuts nothing down.
class Connection::Pin {
public:
    explicit Pin(const Connection& Pinned);
    // Lets the state go before Through's destructor could shut it down.
    ~Pin() { Through.S.reset(); }
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;
    Connection* Get() { return &Through; }

private:
    Connection Through;
};

// While a WaitCheck lives, a call of its thread that waits (Recv with Wait,
// ExecTask for its reply, Send and ExecTask for a peer to take their frame or
// for another call's frame to go out first) runs Interrupted every Interval,
// holding no lock of the library, and ends with a null result as soon as
// Interrupted returns true (a message that comes then stays for the next Recv;
// the reply of an ended task is dropped; a frame that is part-way out closes
// the peer, as its rest can never follow), or in a child that Interrupted
// forked, as every call made in such a child does. A frame part-way out keeps
// its turn meanwhile: what Interrupted sends to that peer is refused, with a
// log line. For a caller that must stay responsive while it waits, as an
// interpreter that runs its signal handlers. Checks nest: the innermost one of
// the thread counts.
class WaitCheck {
public:
    WaitCheck(std::chrono::milliseconds Interval, std::function<bool()> Interrupted);
    ~WaitCheck();
    WaitCheck(const WaitCheck&) = delete;
    WaitCheck& operator=(const WaitCheck&) = delete;

    // The innermost check of this thread, or null.
    static const WaitCheck* Current();
    const std::chrono::milliseconds Interval;
    const std::function<bool()> Interrupted;

private:
    const WaitCheck* const Outer;
};
#endif

} // namespace HRLP
