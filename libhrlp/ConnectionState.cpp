#include "ConnectionState.h"

#include "CallGate.h"
#include "FrameCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <poll.h>
#include <sys/socket.h>

namespace HRLP {

namespace {

constexpr int64_t DefaultTimeoutSecs = 5;
// Keeps every deadline well inside the clock's range.
constexpr int64_t LongestTimeoutSecs = int64_t{100} * 365 * 24 * 3600;
// Least time between the starts of two attempts of the connecting side.
constexpr std::chrono::milliseconds RetryDelay{100};
constexpr size_t ReadChunk = 64 * 1024;
// The most memory the messages not yet read may hold: a peer that sends more
// than its reader takes is closed rather than let it grow without end.
constexpr size_t MaxQueued = size_t{32} << 20;

} // namespace

struct Connection::State::Peer {
    Peer(Net::UniqueFd Socket, uint64_t Generation) : Socket(std::move(Socket)), Generation(Generation) {}
    const Net::UniqueFd Socket;
    const uint64_t Generation;
    // The thread whose call writes a frame to the peer (with Mutex held):
    // frames go out one at a time, each whole.
    std::thread::id Writer;
};

// An ExecTask waiting for the reply of its task.
struct Connection::State::Waiter {
    uint64_t Generation = 0; // of the peer the request went to
    std::unique_ptr<MessageRecord> Reply;
};

Connection::State* Connection::State::Hold() {
    Holders.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void Connection::Release::operator()(State* Held) const noexcept {
    if (Held->Holders.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // In a child made by fork() the service thread does not exist, a lock may
    // stay held forever and the descriptors are the parent's too.
    if (Held->InForkedChild())
        Held->AbandonInForkedChild();
    else
        delete Held;
}

Connection::State::State(Role Side, const std::string& Host, uint16_t Port)
    : Side(Side), Host(Host), Port(Port), WakeFd(Net::MakeWakeFd()), TimeoutSecs(DefaultTimeoutSecs),
      OtherUserListener("not connecting to " + Host + " port " + std::to_string(Port) +
                        ": a program of another user listens there"),
      Overflowing("closing the peer: it sent more than " + std::to_string(MaxQueued >> 20) +
                  " MiB of messages that were not read") {
    if (!WakeFd) {
        Net::LogLine("cannot start a connection: no event descriptor");
        Failed = true;
        return;
    }
    if (Side == Role::Listen) {
        Listener = Net::ListenLoopback(Port, ListenError);
        if (!Listener) {
            // Not logged: the caller, which picked the port, says so once (see
            // Connection::LogFailedListen).
            Failed = true;
            return;
        }
        BoundPort = Net::LocalPort(Listener.Get());
    }
    Service = std::thread([this] { Run(); });
}

Connection::State::~State() {
    Close();
}

void Connection::State::Close() {
    Shutdown();
    // The owner's destructor closes the state before it lets it go, so the
    // state's own destructor finds the thread joined: no two threads join it.
    if (Service.joinable())
        Service.join();
}

void Connection::State::Shutdown() {
    std::shared_ptr<Peer> Gone;
    {
        Lock Guard(Mutex);
        if (ShutDown)
            return;
        ShutDown = true;
        ++Generation;
        Gone = std::move(Current);
        Changed.notify_all();
    }
    if (WakeFd)
        Net::Wake(WakeFd.Get());
    if (Gone)
        shutdown(Gone->Socket.Get(), SHUT_RDWR);
}

void Connection::State::LogFailedListen() const {
    if (!ListenError.empty())
        Net::LogLine("cannot listen on 127.0.0.1 port " + std::to_string(Port) + ": " + ListenError);
}

void Connection::State::AbandonInForkedChild() {
    // No lock: in the child nothing else uses this state any more.
    if (Current)
        close(Current->Socket.Get());
    WakeFd = Net::UniqueFd();
    Listener = Net::UniqueFd();
}

Connection::State::Call::Call(const Connection& C) {
    Testing::PassCallGate();
    State* const Of = ConnectionAccess::Of(C);
    if (Of && !Of->InForkedChild()) {
        St.reset(Of->Hold());
        ++St->Inside;
    }
}

Connection::State::Call::~Call() {
    if (St)
        --St->Inside;
}

bool Connection::State::IsConnected() {
    Lock Guard(Mutex);
    return !Down() && Current;
}

void Connection::State::SetTaskTimeoutSecs(int64_t Seconds) {
    TimeoutSecs = Seconds <= 0 ? DefaultTimeoutSecs : std::min(Seconds, LongestTimeoutSecs);
}

Net::Clock::time_point Connection::State::TaskDeadline() const {
    return Net::Clock::now() + std::chrono::seconds(TimeoutSecs.load());
}

std::optional<std::vector<uint8_t>> Connection::State::Frame(const MessageRecord& R) {
    auto Bytes = Frames::Encode(R);
    if (!Bytes)
        Net::LogLine("not sending a message of " + std::to_string(Frames::PayloadSize(R)) +
                     " bytes: frames are limited to 16 MiB");
    return Bytes;
}

std::shared_ptr<Connection::State::Peer> Connection::State::CurrentPeer() {
    Lock Guard(Mutex);
    return Down() ? nullptr : Current;
}

void Connection::State::Send(const MessageRecord& R) {
    auto Bytes = Frame(R);
    if (!Bytes)
        return;
    if (auto To = CurrentPeer())
        Write(*Bytes, To, TaskDeadline());
}

Message* Connection::State::ExecTask(const MessageRecord& Task) {
    // The caller may delete the task while this call waits: nothing of it is
    // read after the frame is made.
    const uint64_t TaskID = Task.TaskID;
    if (!Task.TaskRequest)
        return nullptr;
    auto Bytes = Frame(Task);
    if (!Bytes)
        return nullptr;
    Waiter Self;
    std::shared_ptr<Peer> To;
    {
        Lock Guard(Mutex);
        // A second wait for the same task could not tell the replies apart.
        if (Down() || !Current || Waiting.count(TaskID))
            return nullptr;
        To = Current;
        Self.Generation = To->Generation;
        Waiting[TaskID] = &Self;
    }
    const auto Deadline = TaskDeadline();
    const bool Sent = Write(*Bytes, To, Deadline);
    // Only a write that failed can have forked in its check (see Await): a
    // sent task asks nothing of the system here.
    if (!Sent && InForkedChild())
        return nullptr;
    std::unique_ptr<MessageRecord> Reply;
    {
        Lock Guard(Mutex);
        const bool Answerable =
            Sent && Await(Guard, Deadline, [&] { return Self.Reply || Down() || Generation != Self.Generation; });
        if (!Guard.owns_lock())
            return nullptr; // in a child forked meanwhile (see Await): nothing here is its own
        Waiting.erase(TaskID);
        if (Answerable)
            Reply = std::move(Self.Reply);
    }
    return Reply ? MessageAccess::Adopt(std::move(Reply)) : nullptr;
}

Message* Connection::State::Recv(bool Wait) {
    std::unique_ptr<MessageRecord> Next;
    {
        Lock Guard(Mutex);
        if (Wait && !Await(Guard, std::nullopt, [this] { return !Incoming.empty() || Down(); }))
            return nullptr;
        Next = TakeQueued(Incoming);
    }
    if (!Next)
        return nullptr;
    return MessageAccess::Adopt(std::move(Next));
}

Message* Connection::State::PopNextTaskRequest() {
    std::unique_ptr<MessageRecord> Next;
    {
        Lock Guard(Mutex);
        Next = TakeQueued(TaskRequests);
    }
    if (!Next)
        return nullptr;
    return MessageAccess::Adopt(std::move(Next));
}

template <class Predicate>
bool Connection::State::Await(Lock& Guard, std::optional<Net::Clock::time_point> Deadline, Predicate Done) {
    const WaitCheck* const Check = WaitCheck::Current();
    if (!Check) {
        if (Deadline)
            Changed.wait_until(Guard, *Deadline, Done);
        else
            Changed.wait(Guard, Done);
        return true;
    }
    for (;;) {
        auto SliceEnd = Net::Clock::now() + Check->Interval;
        if (Deadline && *Deadline < SliceEnd)
            SliceEnd = *Deadline;
        if (Changed.wait_until(Guard, SliceEnd, Done) || (Deadline && Net::Clock::now() >= *Deadline))
            return true;
        // The check may run code that uses this connection, or deletes it: the
        // state stays, held by the call.
        Guard.unlock();
        const bool Interrupted = Check->Interrupted();
        // Or code that forks: in the child nothing will ever come, and the
        // lock may stay held by a thread that is not there.
        if (InForkedChild())
            return false;
        Guard.lock();
        if (Interrupted)
            return false;
    }
}

std::unique_ptr<MessageRecord> Connection::State::TakeQueued(std::deque<std::unique_ptr<MessageRecord>>& Queue) {
    if (Queue.empty())
        return nullptr;
    std::unique_ptr<MessageRecord> Next = std::move(Queue.front());
    Queue.pop_front();
    Queued -= Next->Footprint();
    return Next;
}

bool Connection::State::Write(const std::vector<uint8_t>& Bytes, const std::shared_ptr<Peer>& To,
                              Net::Clock::time_point Deadline) {
    if (!TakeWriteTurn(To, Deadline))
        return false;
    // Written in slices, as Await waits, asking the check between them; the
    // turn stays this thread's meanwhile, as part of the frame may be out.
    const WaitCheck* const Check = WaitCheck::Current();
    size_t Written = 0;
    Net::WriteResult Result;
    bool Interrupted = false;
    for (;;) {
        const auto SliceEnd = Check ? std::min(Deadline, Net::Clock::now() + Check->Interval) : Deadline;
        Result = Net::WriteAll(To->Socket.Get(), Bytes.data(), Bytes.size(), Written, WakeFd.Get(), SliceEnd);
        if (Result != Net::WriteResult::TimedOut || SliceEnd == Deadline)
            break;
        Interrupted = Check->Interrupted();
        if (InForkedChild())
            return false; // see Await
        if (Interrupted)
            break;
    }
    {
        Lock Guard(Mutex);
        To->Writer = std::thread::id();
        Changed.notify_all();
    }
    if (Interrupted) {
        if (Written == 0)
            return false;
        Net::LogLine("closing the peer: a call was interrupted part-way through a frame to it");
        Drop(To);
        return false;
    }
    switch (Result) {
    case Net::WriteResult::Done:
        return true;
    case Net::WriteResult::TimedOut:
        // Part of a frame may be out: the stream cannot be continued.
        Net::LogLine("closing the peer: it took no data for the task time-out");
        Drop(To);
        return false;
    case Net::WriteResult::PeerGone:
        Drop(To);
        return false;
    case Net::WriteResult::Woken:
        return false;
    }
    return false;
}

bool Connection::State::TakeWriteTurn(const std::shared_ptr<Peer>& To, Net::Clock::time_point Deadline) {
    const auto Self = std::this_thread::get_id();
    Lock Guard(Mutex);
    if (To->Writer == Self) {
        // A check run while this thread writes (a signal handler that sends):
        // a frame now would cut that one in two.
        Net::LogLine("not sending a message: a call of the same thread is part-way through a frame to the peer");
        return false;
    }
    const auto Free = [&] { return To->Writer == std::thread::id(); };
    if (!Await(Guard, Deadline, Free) || !Free())
        return false;
    To->Writer = Self;
    return true;
}

void Connection::State::Install(Net::UniqueFd Socket) {
    Lock Guard(Mutex);
    if (Down())
        return;
    Current = std::make_shared<Peer>(std::move(Socket), ++Generation);
    Changed.notify_all();
}

void Connection::State::Drop(const std::shared_ptr<Peer>& Gone) {
    {
        Lock Guard(Mutex);
        if (Current == Gone) {
            Current.reset();
            ++Generation;
            Changed.notify_all();
        }
    }
    // Wakes whoever still waits on this socket; it closes with its last user.
    shutdown(Gone->Socket.Get(), SHUT_RDWR);
}

void Connection::State::Run() {
    std::shared_ptr<Peer> Polled;
    ReadBuffer Buffer;
    Net::Clock::time_point NextAttempt; // of the connecting side
    for (;;) {
        {
            Lock Guard(Mutex);
            if (ShutDown)
                break;
            if (Current != Polled) {
                Polled = Current;
                Buffer.Clear();
            }
        }
        if (Polled || Side == Role::Listen) {
            ServeOnce(Polled, Buffer);
        } else if (Net::Clock::now() < NextAttempt) {
            // Attempts are paced, also when each new peer closes at once (a
            // listener serving another peer): no spinning, no flood of log lines.
            Net::WaitFor(-1, 0, WakeFd.Get(), NextAttempt);
        } else {
            NextAttempt = Net::Clock::now() + RetryDelay;
            bool OtherUser = false;
            if (Net::UniqueFd Socket = Net::Connect(Host, Port, WakeFd.Get(), OtherUser))
                Install(std::move(Socket));
            else if (OtherUser)
                OtherUserListener.Log();
        }
    }
    // The port is free again as soon as the connection is shut down.
    Listener = Net::UniqueFd();
}

void Connection::State::ServeOnce(const std::shared_ptr<Peer>& Polled, ReadBuffer& Buffer) {
    pollfd Fds[3];
    nfds_t Count = 0;
    Fds[Count++] = {WakeFd.Get(), POLLIN, 0};
    // After a failed accept the listener rests a while (see AcceptOne).
    const auto Now = Net::Clock::now();
    const bool Accepting = Listener && Now >= AcceptResumes;
    const nfds_t ListenerAt = Count;
    if (Accepting)
        Fds[Count++] = {Listener.Get(), POLLIN, 0};
    const nfds_t PeerAt = Count;
    if (Polled)
        Fds[Count++] = {Polled->Socket.Get(), POLLIN, 0};
    const int Timeout =
        Listener && !Accepting
            ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(AcceptResumes - Now).count())
            : -1;
    if (poll(Fds, Count, Timeout) <= 0 || Fds[0].revents)
        return;
    if (Accepting && Fds[ListenerAt].revents)
        AcceptOne();
    if (Polled && Fds[PeerAt].revents) {
        bool Keep = false;
        try {
            Keep = ReadFrames(*Polled, Buffer);
        } catch (const std::bad_alloc&) {
            // A frame takes twice its size while it is decoded: without the
            // memory for it, the peer goes, not the process.
            Net::LogLine("closing the peer: no memory for what it sent");
        }
        if (!Keep)
            Drop(Polled);
    }
}

void Connection::State::AcceptOne() {
    Net::UniqueFd Socket = Net::Accept(Listener.Get());
    if (!Socket) {
        // Out of descriptors or memory, the waiting peer stays queued and the
        // listener stays readable: trying again at once would spin.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            if (AcceptResumes == Net::Clock::time_point())
                Net::LogLine(std::string("cannot accept a peer: ") + std::strerror(errno));
            AcceptResumes = Net::Clock::now() + RetryDelay;
        }
        return;
    }
    AcceptResumes = Net::Clock::time_point();
    switch (Net::UserOfPeer(Socket.Get())) {
    case Net::PeerUser::Own:
        break;
    case Net::PeerUser::Other:
        OtherUserPeer.Log();
        return;
    case Net::PeerUser::Unknown:
        UnknownUserPeer.Log();
        return;
    }
    bool Busy;
    {
        Lock Guard(Mutex);
        Busy = Current != nullptr;
    }
    if (Busy)
        SecondPeer.Log();
    else
        Install(std::move(Socket));
}

bool Connection::State::ReadFrames(Peer& From, ReadBuffer& Buffer) {
    for (;;) {
        size_t Want = ReadChunk;
        if (Buffer.Size() >= Frames::HeaderSize) {
            // Room for the rest of a large frame at once.
            const Frames::Header H = Frames::ReadHeader(Buffer.Data());
            if (H.Ours && H.Length <= Frames::MaxPayload)
                Want = std::max(Want, Frames::HeaderSize + H.Length - Buffer.Size());
        }
        const ssize_t Got = recv(From.Socket.Get(), Buffer.Space(Want), Want, 0);
        if (Got == 0)
            return false;
        if (Got < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        Buffer.Commit(static_cast<size_t>(Got));
        if (!TakeFrames(Buffer))
            return false;
    }
}

bool Connection::State::TakeFrames(ReadBuffer& Buffer) {
    while (Buffer.Size() >= Frames::HeaderSize) {
        const Frames::Header H = Frames::ReadHeader(Buffer.Data());
        if (!H.Ours) {
            NotAFrame.Log();
            return false;
        }
        if (H.Length > Frames::MaxPayload) {
            OversizedFrame.Log();
            return false;
        }
        if (Buffer.Size() - Frames::HeaderSize < H.Length)
            break;
        auto R = Frames::Decode(Buffer.Data() + Frames::HeaderSize, H.Length);
        if (!R) {
            MalformedFrame.Log();
            return false;
        }
        Buffer.Consume(Frames::HeaderSize + H.Length);
        if (!Deliver(std::move(R))) {
            Overflowing.Log();
            return false;
        }
    }
    return true;
}

bool Connection::State::Deliver(std::unique_ptr<MessageRecord> R) {
    Lock Guard(Mutex);
    if (R->TaskID == 0 || R->TaskRequest) {
        const size_t Size = R->Footprint();
        if (Queued + Size > MaxQueued)
            return false;
        Queued += Size;
        (R->TaskID == 0 ? Incoming : TaskRequests).push_back(std::move(R));
    } else {
        auto Found = Waiting.find(R->TaskID);
        if (Found == Waiting.end() || Found->second->Reply)
            return true; // a reply nobody waits for any more
        Found->second->Reply = std::move(R);
    }
    Changed.notify_all();
    return true;
}

namespace {
thread_local const WaitCheck* CurrentCheck = nullptr;
} // namespace

WaitCheck::WaitCheck(std::chrono::milliseconds Interval, std::function<bool()> Interrupted)
    : Interval(std::max(Interval, std::chrono::milliseconds(1))), Interrupted(std::move(Interrupted)),
      Outer(CurrentCheck) {
    CurrentCheck = this;
}

WaitCheck::~WaitCheck() {
    CurrentCheck = Outer;
}

const WaitCheck* WaitCheck::Current() {
    return CurrentCheck;
}

} // namespace HRLP
