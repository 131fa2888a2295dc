#pragma once
// The working part of a connection: the socket of its one peer, a service
// thread that accepts or connects and reads frames, and the queues and
// waiting tasks the frames are sorted into.

#include "HRLP.h"
#include "MessageRecord.h"
#include "ReadBuffer.h"
#include "RepeatedNotice.h"
#include "Socket.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace HRLP {

struct Connection::State {
    enum class Role { Listen, Connect };
    class Call;

    // Listen: on 127.0.0.1 at Port (Host unused); Connect: to Host at Port.
    // The new state has one holder, its owner (see Release).
    State(Role Side, const std::string& Host, uint16_t Port);
    ~State();
    // One more holder, who lets the state go with Release; in a child made by
    // fork() the last one abandons the state instead of destroying it.
    State* Hold();

    void Send(const MessageRecord& R);
    Message* ExecTask(const MessageRecord& Task);
    Message* Recv(bool Wait);
    Message* PopNextTaskRequest();
    bool IsConnected();
    void SetTaskTimeoutSecs(int64_t Seconds);
    void Shutdown();
    // Shuts down and ends the service thread, which frees the port; calls
    // still inside return at once.
    void Close();
    uint16_t ListeningPort() const { return BoundPort; }
    void LogFailedListen() const;
    int CallsInside() const { return Inside; }
    // True in a child made by fork() from the process that made this state.
    bool InForkedChild() const { return getpid() != Owner; }
    // Closes this process's copies of the descriptors and nothing else: the
    // threads and locks are the parent's, so the state is never destroyed.
    void AbandonInForkedChild();

private:
    friend struct Connection::Release;
    struct Peer;
    struct Waiter;
    using Lock = std::unique_lock<std::mutex>;

    // The service thread.
    void Run();
    void ServeOnce(const std::shared_ptr<Peer>& Polled, ReadBuffer& Buffer);
    void AcceptOne();
    bool ReadFrames(Peer& From, ReadBuffer& Buffer);
    bool TakeFrames(ReadBuffer& Buffer);
    // False when the peer overflowed the messages not yet read.
    bool Deliver(std::unique_ptr<MessageRecord> R);
    std::unique_ptr<MessageRecord> TakeQueued(std::deque<std::unique_ptr<MessageRecord>>& Queue); // with Mutex held

    void Install(Net::UniqueFd Fd);
    void Drop(const std::shared_ptr<Peer>& Gone);
    std::shared_ptr<Peer> CurrentPeer();
    // False when the frame could not be written whole: the peer is then
    // dropped, unless the connection shut down or nothing of the frame went
    // out (its turn did not come by Deadline, or a WaitCheck of this thread,
    // asked as in Await, ended the call first).
    bool Write(const std::vector<uint8_t>& Frame, const std::shared_ptr<Peer>& To, Net::Clock::time_point Deadline);
    // Waits (see Await) until no other call writes to To, then makes this
    // thread its writer. False when the turn did not come by Deadline, or this
    // thread writes to To already.
    bool TakeWriteTurn(const std::shared_ptr<Peer>& To, Net::Clock::time_point Deadline);
    // Waits on Changed until Done holds or Deadline (if any) passes; with a
    // WaitCheck in this thread, in slices, asking it between them without the
    // lock. False when the check ended the wait, or forked: in the child it
    // returns without the lock.
    template <class Predicate> bool Await(Lock& Guard, std::optional<Net::Clock::time_point> Deadline, Predicate Done);
    // Nullopt, with a log line, for a message over the frame limit.
    static std::optional<std::vector<uint8_t>> Frame(const MessageRecord& R);
    Net::Clock::time_point TaskDeadline() const;
    bool Down() const { return ShutDown || Failed; } // with Mutex held

    const pid_t Owner = getpid();
    std::atomic<int> Holders{1}; // the owner, the calls inside and pins
    const Role Side;
    const std::string Host;
    const uint16_t Port;
    Net::UniqueFd WakeFd;
    Net::UniqueFd Listener;
    std::atomic<uint16_t> BoundPort{0};
    std::string ListenError; // why the listening side could not listen
    std::atomic<int64_t> TimeoutSecs;
    Net::Clock::time_point AcceptResumes; // service thread only; zero while accepting works
    // Refused peers, reported without flooding the log (service thread only).
    RepeatedNotice OtherUserPeer{"closing a peer of another user"};
    RepeatedNotice UnknownUserPeer{
        "closing a peer whose user is unknown: its socket is not in the kernel's socket table"};
    RepeatedNotice SecondPeer{"closing a second peer: one peer at a time"};
    RepeatedNotice OtherUserListener;
    RepeatedNotice Overflowing;
    // A peer breaking the protocol may come back at once, again and again.
    RepeatedNotice NotAFrame{"closing the peer: it sent something that is not a frame"};
    RepeatedNotice OversizedFrame{"closing the peer: it announced a frame of more than 16 MiB"};
    RepeatedNotice MalformedFrame{"closing the peer: it sent a malformed frame"};

    std::mutex Mutex;
    std::condition_variable Changed; // any change below
    bool ShutDown = false;
    bool Failed = false;        // could not listen: every call fails
    std::atomic<int> Inside{0}; // calls inside, for the testing view
    uint64_t Generation = 0;    // counts peers coming and going
    std::shared_ptr<Peer> Current;
    std::deque<std::unique_ptr<MessageRecord>> Incoming;
    std::deque<std::unique_ptr<MessageRecord>> TaskRequests;
    size_t Queued = 0;                   // memory held by the messages of both queues
    std::map<uint64_t, Waiter*> Waiting; // by task identifier

    std::thread Service;
};

// The way to a connection's state, for the library and its testing view.
struct ConnectionAccess {
    static Connection::State* Of(const Connection& C) { return C.S.get(); }
};

// One call on a connection's state: it holds the state for its length, so a
// delete or a move of the connection meanwhile leaves it working, and counts
// itself in. Empty for a connection moved from and in a child made by fork(),
// where the state's threads do not exist and its locks may stay held forever.
class Connection::State::Call {
public:
    explicit Call(const Connection& C);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    explicit operator bool() const { return St != nullptr; }
    State* operator->() const { return St.get(); }

private:
    std::unique_ptr<State, Release> St;
};

} // namespace HRLP
