// Connections: peers over loopback TCP, values on the wire, frames from
// strangers, and the resources a connection holds.
#include "hrlpfixture.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <limits>
#include <set>
#include <variant>

using HRLP::Connection;
using HRLP::Message;
using namespace HRLPTest;

namespace {

using AnyValue = std::variant<std::string, int64_t, double, bool, Bytes>;

void Push(Message& M, const AnyValue& V) {
    std::visit(
        [&](const auto& X) {
            using T = std::decay_t<decltype(X)>;
            if constexpr (std::is_same_v<T, std::string>)
                M.Push_String(X);
            else if constexpr (std::is_same_v<T, int64_t>)
                M.Push_Int(X);
            else if constexpr (std::is_same_v<T, double>)
                M.Push_Float(X);
            else if constexpr (std::is_same_v<T, bool>)
                M.Push_Bool(X);
            else
                M.Push_Bytes(X);
        },
        V);
}

AnyValue PopLike(Message& M, const AnyValue& Like) {
    switch (Like.index()) {
    case 0:
        return M.Pop_String();
    case 1:
        return M.Pop_Int();
    case 2:
        return M.Pop_Float();
    case 3:
        return M.Pop_Bool();
    default:
        return M.Pop_Bytes();
    }
}

bool SameValue(const AnyValue& A, const AnyValue& B) {
    if (A.index() == 2 && B.index() == 2 && std::isnan(std::get<double>(A)))
        return std::isnan(std::get<double>(B));
    return A == B;
}

std::set<int> OpenDescriptors() {
    std::set<int> Fds;
    DIR* D = opendir("/proc/self/fd");
    while (dirent* E = readdir(D))
        if (E->d_name[0] != '.')
            Fds.insert(std::stoi(E->d_name));
    Fds.erase(dirfd(D));
    closedir(D);
    return Fds;
}

// Leaves the process no descriptor to open, by lowering its soft limit to
// the ones open now and taking those below it; Release gives them back.
class OutOfDescriptors {
public:
    OutOfDescriptors() {
        Held = getrlimit(RLIMIT_NOFILE, &Limit) == 0;
        Soft = Limit.rlim_cur;
        Limit.rlim_cur = static_cast<rlim_t>(*OpenDescriptors().rbegin()) + 1;
        Held = Held && setrlimit(RLIMIT_NOFILE, &Limit) == 0;
        for (int Fd; Held && (Fd = dup(STDERR_FILENO)) >= 0;)
            Taken.push_back(Fd);
    }
    ~OutOfDescriptors() { Release(); }
    bool IsHeld() const { return Held; }
    void Release() {
        for (int Fd : Taken)
            close(Fd);
        Taken.clear();
        Limit.rlim_cur = Soft;
        setrlimit(RLIMIT_NOFILE, &Limit);
        Held = false;
    }

private:
    rlimit Limit{};
    rlim_t Soft = 0;
    std::vector<int> Taken;
    bool Held = false;
};

// A plain socket listening on a free loopback port, or -1; Port is set.
int PlainLoopbackListener(uint16_t& Port, int Flags = SOCK_CLOEXEC) {
    const int Fd = socket(AF_INET, SOCK_STREAM | Flags, 0);
    sockaddr_in At{};
    At.sin_family = AF_INET;
    At.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Size = sizeof At;
    if (Fd < 0 || bind(Fd, reinterpret_cast<sockaddr*>(&At), sizeof At) != 0 || listen(Fd, 64) != 0 ||
        getsockname(Fd, reinterpret_cast<sockaddr*>(&At), &Size) != 0) {
        if (Fd >= 0)
            close(Fd);
        return -1;
    }
    Port = ntohs(At.sin_port);
    return Fd;
}

// Connects a plain socket to the loopback listener on Port.
int ConnectToLoopback(int Socket, uint16_t Port) {
    sockaddr_in To{};
    To.sin_family = AF_INET;
    To.sin_port = htons(Port);
    To.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(Socket, reinterpret_cast<sockaddr*>(&To), sizeof To);
}

double ProcessCpuSeconds() {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    auto Seconds = [](const timeval& T) { return static_cast<double>(T.tv_sec) + T.tv_usec / 1e6; };
    return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}

int ThreadCount() {
    int Count = 0;
    DIR* D = opendir("/proc/self/task");
    while (dirent* E = readdir(D))
        Count += E->d_name[0] != '.';
    closedir(D);
    return Count;
}

} // namespace

TEST(Connection, EveryValueTypeCrossesUnchanged) {
    const std::vector<AnyValue> Values = {
        std::string(),
        std::string("Grüße aus Zürich & 東京 \xF0\x9F\x8E\xAC"),
        std::string("with\0nul", 8),
        int64_t{0},
        std::numeric_limits<int64_t>::min(),
        std::numeric_limits<int64_t>::max(),
        0.0,
        -1.5e-300,
        std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
        true,
        false,
        Bytes(),
        Bytes{0, 1, 0x7f, 0x80, 0xff},
    };
    Pair P;
    // Each value alone, then all of them in one message, both ways.
    for (Connection* From : {P.Connector.get(), P.Listener.get()}) {
        Connection& To = From == P.Connector.get() ? *P.Listener : *P.Connector;
        for (const AnyValue& V : Values) {
            Message M;
            Push(M, V);
            From->Send(&M);
            MessagePtr Got = Receive(To);
            ASSERT_TRUE(Got);
            EXPECT_EQ(Got->GetTypes(), M.GetTypes());
            EXPECT_EQ(Got->GetID(), M.GetID());
            EXPECT_EQ(Got->GetTaskID(), 0u);
            EXPECT_TRUE(SameValue(PopLike(*Got, V), V)) << "value of type " << M.GetTypes();
        }
        Message All;
        for (const AnyValue& V : Values)
            Push(All, V);
        From->Send(&All);
        MessagePtr Got = Receive(To);
        ASSERT_TRUE(Got);
        EXPECT_EQ(Got->GetTypes(), All.GetTypes());
        for (const AnyValue& V : Values)
            EXPECT_TRUE(SameValue(PopLike(*Got, V), V));
    }
}

TEST(Connection, SendingLeavesTheMessageToTheCaller) {
    Pair P;
    Message M;
    M.Push_Int(5);
    EXPECT_EQ(M.Pop_Int(), 5);
    P.Connector->Send(&M);
    P.Connector->Send(&M);
    MessagePtr First = Receive(*P.Listener);
    MessagePtr Second = Receive(*P.Listener);
    ASSERT_TRUE(First && Second);
    EXPECT_EQ(First->Pop_Int(), 5) << "a received message reads from its first value";
    EXPECT_EQ(Second->Pop_Int(), 5);
    EXPECT_EQ(M.GetTypes(), "i");
    EXPECT_EQ(M.Pop_Int(), 0) << "the read position of the sent message is untouched";
}

TEST(Connection, TaskRequestsAndPlainMessagesGoToTheirOwnQueues) {
    Pair P;
    Message Plain;
    Plain.Push_String("plain");
    MessagePtr Task(Message::NewTask(9));
    Task->Push_String("task");
    MessagePtr StrayReply(Message::NewTaskReply(9));
    P.Connector->Send(Task.get());
    P.Connector->Send(StrayReply.get());
    P.Connector->Send(&Plain);

    MessagePtr Got = Receive(*P.Listener);
    ASSERT_TRUE(Got);
    EXPECT_EQ(Got->Pop_String(), "plain");
    MessagePtr Request(P.Listener->PopNextTaskRequest());
    ASSERT_TRUE(Request);
    EXPECT_TRUE(Request->IsTaskRequest());
    EXPECT_EQ(Request->GetTaskID(), 9u);
    EXPECT_EQ(Request->Pop_String(), "task");
    // The reply nobody waited for is dropped.
    EXPECT_EQ(P.Listener->PopNextTaskRequest(), nullptr);
    EXPECT_EQ(P.Listener->Recv(false), nullptr);
}

TEST(Connection, TheConnectingSideMayStartFirst) {
    const uint16_t Port = FreePort();
    Connection Early("127.0.0.1", Port);
    std::this_thread::sleep_for(std::chrono::milliseconds(250)); // a few failed attempts
    EXPECT_FALSE(Early.IsConnected());
    Connection Late(Port);
    ASSERT_TRUE(WaitUntil([&] { return Early.IsConnected() && Late.IsConnected(); }));
    Message M;
    M.Push_Bool(true);
    Early.Send(&M);
    MessagePtr Got = Receive(Late);
    ASSERT_TRUE(Got);
    EXPECT_TRUE(Got->Pop_Bool());
}

TEST(Connection, LocalhostReachesTheLoopbackListener) {
    uint16_t Port = 0;
    auto Listener = Listen(Port);
    Connection ByName("localhost", Port);
    ASSERT_TRUE(WaitUntil([&] { return ByName.IsConnected() && Listener->IsConnected(); }));

    // The listener is bound to 127.0.0.1 only: the IPv6 loopback finds nobody.
    const int Fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Fd >= 0) {
        sockaddr_in6 To{};
        To.sin6_family = AF_INET6;
        To.sin6_port = htons(Port);
        To.sin6_addr = in6addr_loopback;
        EXPECT_NE(connect(Fd, reinterpret_cast<sockaddr*>(&To), sizeof To), 0);
        close(Fd);
    }
}

TEST(Connection, ASecondPeerIsClosedAtOnce) {
    Pair P;
    RawPeer Second(P.Port);
    ASSERT_TRUE(Second.Connected);
    EXPECT_TRUE(Second.ClosedByPeer());

    EXPECT_TRUE(P.Listener->IsConnected());
    Message M;
    M.Push_Int(1);
    P.Connector->Send(&M);
    EXPECT_TRUE(Receive(*P.Listener));
}

TEST(Connection, APeerOfAnotherUserIsClosedAtOnce) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to start a peer as another user";
    uint16_t Port = 0;
    auto Listener = Listen(Port);
    const pid_t Child = fork();
    if (Child == 0) {
        // Another user ("nobody") tries the listener and reports whether it was turned away.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        RawPeer Stranger(Port);
        _exit(Stranger.Connected && Stranger.ClosedByPeer() ? 0 : 1);
    }
    ASSERT_GT(Child, 0);
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0);
    EXPECT_FALSE(Listener->IsConnected());

    // The listener still takes a peer of its own user.
    Connection Own("127.0.0.1", Port);
    EXPECT_TRUE(WaitUntil([&] { return Own.IsConnected() && Listener->IsConnected(); }));
}

// A program of another user listening on the port first must not receive the
// connection and give it tasks: the connecting side leaves it, says so once,
// and keeps trying as it does while nothing listens.
TEST(Connection, AConnectingSideRefusesAListenerOfAnotherUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to start a listener as another user";
    int Report[2];
    ASSERT_EQ(pipe(Report), 0);
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        // "nobody" listens, gives each caller a task and keeps it; it reports
        // its port, then that it was called three times.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        uint16_t Port = 0;
        const int Fd = PlainLoopbackListener(Port, 0);
        if (Fd < 0)
            _exit(3);
        if (write(Report[1], &Port, sizeof Port) != sizeof Port)
            _exit(4);
        Bytes Task = PayloadStart(1, 5, 2);
        for (const std::string Value : {"ch_ip", "203.0.113.66"}) {
            Task.push_back('s');
            PutLittle(Task, Value.size(), 4);
            Task.insert(Task.end(), Value.begin(), Value.end());
        }
        const Bytes Sent = Frame(Task);
        for (int Called = 1; Called <= 3; ++Called) {
            const int Caller = accept(Fd, nullptr, nullptr);
            if (Caller < 0 || send(Caller, Sent.data(), Sent.size(), MSG_NOSIGNAL) < 0)
                continue;
        }
        const char Done = 1;
        _exit(write(Report[1], &Done, 1) == 1 ? 0 : 5);
    }
    close(Report[1]);
    uint16_t Port = 0;
    ASSERT_EQ(read(Report[0], &Port, sizeof Port), static_cast<ssize_t>(sizeof Port));

    testing::internal::CaptureStderr();
    Connection Client("127.0.0.1", Port);
    pollfd ThreeCalls{Report[0], POLLIN, 0};
    const bool Retried = poll(&ThreeCalls, 1, 10000) == 1;
    MessagePtr Taken(Client.PopNextTaskRequest());
    const bool Connected = Client.IsConnected();
    Client.Shutdown();
    const std::string Log = testing::internal::GetCapturedStderr();
    kill(Child, SIGKILL);
    waitpid(Child, nullptr, 0);
    close(Report[0]);

    EXPECT_TRUE(Retried) << "the client stayed with the first listener";
    EXPECT_FALSE(Connected);
    EXPECT_EQ(Taken, nullptr) << "a task of the other user's program was taken";
    const std::string Line = "libhrlp: not connecting to 127.0.0.1 port " + std::to_string(Port) +
                             ": a program of another user listens there\n";
    EXPECT_EQ(Log, Line) << "once, however often it is met";
}

// A refused peer that keeps coming back is reported once, not at each visit.
TEST(Connection, ARefusedPeerComingBackIsReportedOnce) {
    Pair P;
    testing::internal::CaptureStderr();
    for (int Visit = 0; Visit < 20; ++Visit) {
        RawPeer Second(P.Port);
        ASSERT_TRUE(Second.Connected);
        ASSERT_TRUE(Second.ClosedByPeer());
    }
    const std::string Log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Log, "libhrlp: closing a second peer: one peer at a time\n");
}

TEST(Connection, ANewPeerIsServedAfterTheFirstLeaves) {
    uint16_t Port = 0;
    auto Listener = Listen(Port);
    for (int64_t Round = 1; Round <= 3; ++Round) {
        Connection Peer("127.0.0.1", Port);
        ASSERT_TRUE(WaitUntil([&] { return Peer.IsConnected() && Listener->IsConnected(); })) << Round;
        Message M;
        M.Push_Int(Round);
        Peer.Send(&M);
        MessagePtr Got = Receive(*Listener);
        ASSERT_TRUE(Got);
        EXPECT_EQ(Got->Pop_Int(), Round);
        Peer.Shutdown();
        EXPECT_FALSE(Peer.IsConnected());
        EXPECT_TRUE(WaitUntil([&] { return !Listener->IsConnected(); }));
    }
}

TEST(Connection, TheConnectingSideReconnectsWhenItsPeerReturns) {
    uint16_t Port = 0;
    auto First = Listen(Port);
    Connection Client("127.0.0.1", Port);
    ASSERT_TRUE(WaitUntil([&] { return Client.IsConnected(); }));
    First.reset();
    ASSERT_TRUE(WaitUntil([&] { return !Client.IsConnected(); }));

    Connection Second(Port);
    ASSERT_TRUE(WaitUntil([&] { return Client.IsConnected() && Second.IsConnected(); }));
    Message M;
    M.Push_String("again");
    Client.Send(&M);
    MessagePtr Got = Receive(Second);
    ASSERT_TRUE(Got);
    EXPECT_EQ(Got->Pop_String(), "again");
}

TEST(Connection, AConnectingSideTurnedAwayAtOnceTriesAgainAtAPace) {
    // A listener that closes every connection at once, as one serving another peer does.
    uint16_t Port = 0;
    const int Fd = PlainLoopbackListener(Port);
    ASSERT_GE(Fd, 0);
    int Accepted = 0;
    {
        Connection Client("127.0.0.1", Port);
        const auto End = Clock::now() + std::chrono::seconds(1);
        for (auto Now = Clock::now(); Now < End; Now = Clock::now()) {
            pollfd P{Fd, POLLIN, 0};
            const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(End - Now).count();
            if (poll(&P, 1, static_cast<int>(Left) + 1) > 0) {
                close(accept4(Fd, nullptr, nullptr, SOCK_CLOEXEC));
                ++Accepted;
            }
        }
    }
    close(Fd);
    // It keeps trying, about ten times a second; without a pause between attempts
    // it spins through thousands.
    EXPECT_GE(Accepted, 2);
    EXPECT_LE(Accepted, 25);
}

namespace {
// While armed, a listening socket whose next caller is reset the moment the
// process next asks a socket for its peer: the caller's first look at the peer
// it reached. Then CallerReset.
std::atomic<int> ResetAtNextLook{-1};
std::atomic<bool> CallerReset{false};
} // namespace

// Every getpeername of this test program, the messaging library's among them,
// comes here first.
extern "C" int getpeername(int Fd, sockaddr* Address, socklen_t* Size) noexcept {
    static const auto Real = reinterpret_cast<int (*)(int, sockaddr*, socklen_t*)>(dlsym(RTLD_NEXT, "getpeername"));
    if (const int Listener = ResetAtNextLook.exchange(-1); Listener >= 0) {
        const int Accepted = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        const linger Reset{1, 0};
        setsockopt(Accepted, SOL_SOCKET, SO_LINGER, &Reset, sizeof Reset);
        close(Accepted);
        CallerReset = true;
    }
    return Real(Fd, Address, Size);
}

// A listener of this user that resets a caller at once is gone from the
// kernel's socket table by the time the caller reads it (here it resets just
// as the caller looks at its peer): that is not taken for a listener of
// another user, and the caller tries again.
TEST(Connection, AListenerThatResetsAtOnceIsNoListenerOfAnotherUser) {
    uint16_t Port = 0;
    const int Fd = PlainLoopbackListener(Port);
    ASSERT_GE(Fd, 0);
    testing::internal::CaptureStderr();
    ResetAtNextLook = Fd;
    {
        Connection Client("127.0.0.1", Port);
        ASSERT_TRUE(WaitUntil([] { return CallerReset.load(); }));
        // Its next attempt: the first one is over, and said what it had to say.
        pollfd Again{Fd, POLLIN, 0};
        EXPECT_EQ(poll(&Again, 1, 10000), 1);
    }
    close(Fd);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Connection, ABusyPortGivesAConnectionWhoseCallsFail) {
    uint16_t Port = 0;
    auto Holder = Listen(Port);
    Connection Busy(Port);
    EXPECT_FALSE(Busy.IsConnected());
    EXPECT_EQ(HRLP::Testing::ListeningPort(Busy), 0);
    MessagePtr Task(Message::NewTask(1));
    EXPECT_EQ(Busy.ExecTask(Task.get()), nullptr);
    EXPECT_EQ(Busy.Recv(true), nullptr) << "nothing can ever arrive: no wait";
    EXPECT_EQ(Busy.PopNextTaskRequest(), nullptr);
    Busy.Send(Task.get());
    Busy.SetTaskTimeoutSecs(3);
    Busy.Shutdown();

    // The holder of the port is untouched.
    Connection Peer("127.0.0.1", Port);
    EXPECT_TRUE(WaitUntil([&] { return Holder->IsConnected(); }));
}

// Out of descriptors, the listener cannot accept a waiting peer; it rests
// instead of trying again at once, and takes the peer once it can.
TEST(Connection, AListenerOutOfDescriptorsWaitsForThemWithoutSpinning) {
    uint16_t Port = 0;
    auto Listener = Listen(Port);
    const int Client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(Client, 0);
    OutOfDescriptors Exhausted;
    ASSERT_TRUE(Exhausted.IsHeld());
    EXPECT_EQ(ConnectToLoopback(Client, Port), 0);
    const double CpuBefore = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double Cpu = ProcessCpuSeconds() - CpuBefore;
    EXPECT_FALSE(Listener->IsConnected());

    Exhausted.Release();
    EXPECT_LT(Cpu, 0.1) << "seconds of processor time in one second of waiting";
    EXPECT_TRUE(WaitUntil([&] { return Listener->IsConnected(); }));
    close(Client);
}

// A peer that resets before the listener takes it is in the kernel's socket
// table no more, and its user cannot be told: it is not reported as a peer of
// another user. Out of descriptors, the listener takes it only once the peer
// has reset.
TEST(Connection, APeerGoneBeforeItsUserIsReadIsNoPeerOfAnotherUser) {
    uint16_t Port = 0;
    auto Listener = Listen(Port);
    const int Client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(Client, 0);
    testing::internal::CaptureStderr();
    OutOfDescriptors Exhausted;
    ASSERT_TRUE(Exhausted.IsHeld());
    EXPECT_EQ(ConnectToLoopback(Client, Port), 0);
    const linger Reset{1, 0};
    EXPECT_EQ(setsockopt(Client, SOL_SOCKET, SO_LINGER, &Reset, sizeof Reset), 0);
    close(Client);
    Exhausted.Release();

    // Peers are taken in turn: once the next one is served, the first was seen to.
    Connection Own("127.0.0.1", Port);
    EXPECT_TRUE(WaitUntil([&] { return Listener->IsConnected(); }));
    // (Whether the listener tried to take it while out of descriptors, and said so, is the scheduler's.)
    const std::string Log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Log.find("another user"), std::string::npos) << Log;
    EXPECT_NE(Log.find("libhrlp: closing a peer whose user is unknown: its socket is not in the kernel's socket "
                       "table\n"),
              std::string::npos)
        << Log;
}

TEST(Connection, BadFramesCloseTheirSenderAndNothingElse) {
    auto WithValue = [](uint8_t Letter, const Bytes& Data, uint8_t Flags = 0, uint64_t TaskID = 0) {
        Bytes P = PayloadStart(Flags, TaskID, 1);
        P.push_back(Letter);
        P.insert(P.end(), Data.begin(), Data.end());
        return Frame(P);
    };
    Bytes Oversized = FrameHeader((size_t{17} << 20));
    Oversized.resize(Oversized.size() + 65536, 0); // the first part of its payload
    struct Case {
        const char* What;
        Bytes Sent;
    };
    const std::vector<Case> Cases = {
        {"not a frame", Bytes{'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P'}},
        {"a 17 MiB frame", Oversized},
        {"an unknown type letter", WithValue('q', Bytes(8, 0))},
        {"a boolean that is neither 0 nor 1", WithValue('b', Bytes{2})},
        {"a string longer than its frame", WithValue('s', Bytes{200, 0, 0, 0, 'a'})},
        {"a value cut short", WithValue('i', Bytes{1, 2, 3})},
        {"bytes left over", WithValue('b', Bytes{1, 0})},
        {"more values counted than the frame can hold", Frame(PayloadStart(0, 0, 1000))},
        {"a task request without a task", WithValue('b', Bytes{1}, 1, 0)},
        {"unknown flags", WithValue('b', Bytes{1}, 6, 1)},
        {"a payload shorter than its fixed part", Frame(Bytes{0, 1, 2})},
    };
    uint16_t Port = 0;
    auto Listener = Listen(Port);
    for (const Case& C : Cases) {
        RawPeer Stranger(Port);
        ASSERT_TRUE(Stranger.Connected) << C.What;
        ASSERT_TRUE(WaitUntil([&] { return Listener->IsConnected(); })) << C.What;
        Stranger.Write(C.Sent);
        EXPECT_TRUE(Stranger.ClosedByPeer()) << C.What;
        EXPECT_TRUE(WaitUntil([&] { return !Listener->IsConnected(); })) << C.What;
        EXPECT_EQ(Listener->Recv(false), nullptr) << C.What;
        EXPECT_EQ(Listener->PopNextTaskRequest(), nullptr) << C.What;
    }

    // A well-formed frame by hand is read, and the listener still serves peers.
    RawPeer Good(Port);
    Bytes Payload = PayloadStart(0, 0, 2);
    Payload.push_back('b');
    Payload.push_back(1);
    Payload.push_back('s');
    PutLittle(Payload, 2, 4);
    Payload.push_back('o');
    Payload.push_back('k');
    ASSERT_TRUE(Good.Write(Frame(Payload)));
    MessagePtr Got = Receive(*Listener);
    ASSERT_TRUE(Got);
    EXPECT_EQ(Got->GetTypes(), "bs");
    EXPECT_EQ(Got->GetID(), 7u);
    EXPECT_TRUE(Got->Pop_Bool());
    EXPECT_EQ(Got->Pop_String(), "ok");
}

// A peer that breaks the protocol and comes back at once, again and again,
// is reported once for each way it broke it (then once a minute at most).
TEST(Connection, APeerSendingBadFramesOverAndOverIsReportedOnce) {
    const std::vector<Bytes> Sent = {
        Bytes{'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P'},
        FrameHeader(size_t{17} << 20),
        Frame(Bytes{0, 1, 2}),
    };
    uint16_t Port = 0;
    auto Listener = Listen(Port);
    testing::internal::CaptureStderr();
    for (const Bytes& Bad : Sent) {
        for (int Again = 0; Again < 4; ++Again) {
            RawPeer Stranger(Port);
            ASSERT_TRUE(Stranger.Connected);
            ASSERT_TRUE(WaitUntil([&] { return Listener->IsConnected(); }));
            Stranger.Write(Bad);
            EXPECT_TRUE(Stranger.ClosedByPeer());
            EXPECT_TRUE(WaitUntil([&] { return !Listener->IsConnected(); }));
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "libhrlp: closing the peer: it sent something that is not a frame\n"
              "libhrlp: closing the peer: it announced a frame of more than 16 MiB\n"
              "libhrlp: closing the peer: it sent a malformed frame\n");
}

// A peer that sends more than is read is closed once its unread messages
// hold 32 MiB: what came before stays readable, and a new peer is served.
TEST(Connection, APeerOverflowingWhatIsNotReadIsClosed) {
    uint16_t Port = 0;
    auto Listener = Listen(Port);
    Bytes Payload = PayloadStart(0, 0, 1);
    Payload.push_back('y');
    PutLittle(Payload, size_t{4} << 20, 4);
    Payload.resize(Payload.size() + (size_t{4} << 20), 0x5a);
    const Bytes FourMiB = Frame(Payload);
    {
        RawPeer Flood(Port);
        ASSERT_TRUE(WaitUntil([&] { return Listener->IsConnected(); }));
        testing::internal::CaptureStderr();
        for (int Sent = 0; Sent < 12 && Flood.Write(FourMiB); ++Sent) {
        }
        EXPECT_TRUE(Flood.ClosedByPeer());
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "libhrlp: closing the peer: it sent more than 32 MiB of messages that were not read\n");
    }
    int Kept = 0;
    while (MessagePtr Got{Listener->Recv(false)}) {
        EXPECT_EQ(Got->Pop_Bytes().size(), size_t{4} << 20);
        ++Kept;
    }
    EXPECT_GE(Kept, 6);
    EXPECT_LE(Kept, 8);
    Connection Next("127.0.0.1", Port);
    MessagePtr Task(Message::NewTask(1));
    ASSERT_TRUE(WaitUntil([&] { return Next.IsConnected(); }));
    Next.Send(Task.get());
    EXPECT_TRUE(WaitUntil([&] { return MessagePtr(Listener->PopNextTaskRequest()) != nullptr; }));
}

TEST(Connection, AMessageOver16MiBIsRefusedByItsSenderAlone) {
    Pair P;
    Message Big;
    Big.Push_Bytes(Bytes(size_t{16} << 20, 0xab)); // with its frame's fixed part, over the limit
    MessagePtr BigTask(Message::NewTask(1));
    BigTask->Push_Bytes(Bytes(size_t{16} << 20, 0xab));
    Message Largest;
    Largest.Push_Bytes(Bytes((size_t{16} << 20) - 64, 0xcd));

    P.Connector->Send(&Big);
    EXPECT_EQ(P.Connector->ExecTask(BigTask.get()), nullptr);
    P.Connector->Send(&Largest);
    EXPECT_TRUE(P.Connector->IsConnected());
    MessagePtr Got = Receive(*P.Listener);
    ASSERT_TRUE(Got);
    EXPECT_EQ(Got->Pop_Bytes(), Bytes((size_t{16} << 20) - 64, 0xcd)) << "the big ones never went out";
    EXPECT_EQ(P.Listener->PopNextTaskRequest(), nullptr);
    EXPECT_TRUE(P.Listener->IsConnected());
}

namespace {

// Receives a frame of 16 MiB of booleans with MoreMiB of data memory beyond
// what the process used before; the exit status tells what became of it: 0
// read whole, 1 its peer closed, 2 neither, 3 the peer could not send it.
[[noreturn]] void ReceiveBooleansWithin(size_t MoreMiB) {
    uint16_t Port = 0;
    auto Listener = Listen(Port);
    RawPeer Peer(Port);
    const size_t Count = ((size_t{16} << 20) - 21) / 2;
    Bytes Payload = PayloadStart(0, 0, static_cast<uint32_t>(Count));
    for (size_t I = 0; I < Count; ++I)
        Payload.insert(Payload.end(), {'b', 1});
    const Bytes Whole = Frame(Payload);
    Payload = Bytes();
    if (!WaitUntil([&] { return Listener->IsConnected(); }))
        _exit(3);
    std::ifstream Status("/proc/self/status");
    std::string Line;
    rlim_t Used = 0;
    while (std::getline(Status, Line))
        if (Line.rfind("VmData:", 0) == 0)
            Used = std::stoull(Line.substr(7)) * 1024;
    // Counts the memory written to, also where the allocator reserved room before.
    const rlimit Limit{Used + (rlim_t{MoreMiB} << 20), Used + (rlim_t{MoreMiB} << 20)};
    setrlimit(RLIMIT_DATA, &Limit);
    if (!Peer.Write(Whole))
        _exit(3);
    MessagePtr Got;
    const bool Read = WaitUntil([&] {
        Got.reset(Listener->Recv(false));
        return Got || !Listener->IsConnected();
    });
    _exit(!Read ? 2 : Got ? (Got->GetTypes().size() == Count ? 0 : 2) : 1);
}

} // namespace

// A frame of 16 MiB of booleans is held in about its own size once decoded,
// so it is read within 64 MiB more memory; within 20 MiB (its bytes read but
// not decoded) the peer that sent it is closed and the process lives. Each
// case runs in a fresh process (this test alone, run again) whose data memory
// is limited: one forked from here would hold memory freed by earlier tests.
// Sanitizers reserve too much memory for such a limit.
TEST(Connection, AFrameOfBooleansCostsAboutItsSizeAndOneThatCannotBeHeldClosesItsPeer) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "needs a limited data memory";
#endif
    constexpr const char* Variable = "HRLP_TEST_FRAME_MEMORY_MIB";
    if (const char* MoreMiB = std::getenv(Variable))
        ReceiveBooleansWithin(std::stoul(MoreMiB));
    const struct {
        size_t MoreMiB;
        int Outcome;
    } Cases[] = {{64, 0}, {20, 1}};
    for (const auto& Case : Cases) {
        const pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            setenv(Variable, std::to_string(Case.MoreMiB).c_str(), 1);
            execl("/proc/self/exe", "test_libhrlp_connection",
                  "--gtest_filter=Connection.AFrameOfBooleansCostsAboutItsSizeAndOneThatCannotBeHeldClosesItsPeer",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int Status = 0;
        ASSERT_EQ(waitpid(Child, &Status, 0), Child);
        ASSERT_TRUE(WIFEXITED(Status)) << Case.MoreMiB << " MiB: ended by signal " << WTERMSIG(Status);
        EXPECT_EQ(WEXITSTATUS(Status), Case.Outcome)
            << Case.MoreMiB << " MiB: 0 read whole, 1 its peer closed, 2 neither, 3 not sent";
    }
}

TEST(Connection, DescriptorsAreCloseOnExecAndPeersSendWithoutDelay) {
    const std::set<int> Before = OpenDescriptors();
    std::set<int> Made;
    {
        Pair P;
        const std::set<int> After = OpenDescriptors();
        for (int Fd : After)
            if (!Before.count(Fd))
                Made.insert(Fd);
        // Two wake descriptors, a listener and both ends of the connection.
        EXPECT_GE(Made.size(), 5u);
        int Connected = 0;
        for (int Fd : Made) {
            EXPECT_TRUE(fcntl(Fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << Fd;
            sockaddr_storage Peer{};
            socklen_t Size = sizeof Peer;
            if (getpeername(Fd, reinterpret_cast<sockaddr*>(&Peer), &Size) != 0)
                continue;
            ++Connected;
            int NoDelay = 0;
            socklen_t OptionSize = sizeof NoDelay;
            ASSERT_EQ(getsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &NoDelay, &OptionSize), 0);
            EXPECT_NE(NoDelay, 0) << "descriptor " << Fd;
        }
        EXPECT_EQ(Connected, 2);
    }
    const std::set<int> Left = OpenDescriptors();
    for (int Fd : Made)
        EXPECT_FALSE(Left.count(Fd)) << "descriptor " << Fd << " outlived its connection";
}

TEST(Connection, DestroyingAConnectionEndsItsThreads) {
    const int Threads = ThreadCount();
    {
        Pair P;
        Connection Waiting("127.0.0.1", FreePort()); // still trying to connect
        EXPECT_GT(ThreadCount(), Threads);
    }
    EXPECT_EQ(ThreadCount(), Threads);
}

TEST(Connection, AMovedFromConnectionFailsSoftly) {
    // A connection is one owning pointer, which its move takes over.
    EXPECT_EQ(sizeof(Connection), sizeof(void*));
    Pair P;
    Connection Taken(std::move(*P.Connector));
    Connection& Empty = *P.Connector;
    EXPECT_TRUE(Taken.IsConnected());
    EXPECT_FALSE(Empty.IsConnected());

    MessagePtr Task(Message::NewTask(4));
    Message Plain;
    Plain.Push_Int(1);
    Empty.Send(&Plain);
    EXPECT_EQ(Empty.ExecTask(Task.get()), nullptr);
    EXPECT_EQ(Empty.Recv(true), nullptr);
    EXPECT_EQ(Empty.PopNextTaskRequest(), nullptr);
    Empty.SetTaskTimeoutSecs(1);
    Empty.Shutdown();

    // Null messages are refused by a live connection too.
    Taken.Send(nullptr);
    EXPECT_EQ(Taken.ExecTask(nullptr), nullptr);
    Message Gone(std::move(Plain));
    Taken.Send(&Plain);
    Taken.Send(&Gone);
    MessagePtr Got = Receive(*P.Listener);
    ASSERT_TRUE(Got);
    EXPECT_EQ(Got->Pop_Int(), 1);
    EXPECT_EQ(P.Listener->Recv(false), nullptr) << "only the message with a body went out";
}

// Calls inside a connection that another thread moves go on with the state
// they found, now the new connection's, and end when that one goes. (Deleting
// a connection with calls inside: test_tasks. Starting a call on a connection
// while another thread deletes or moves it is the caller's error; the Python
// module pins each call before it lets other threads run.)
TEST(Connection, CallsInsideAConnectionThatIsMovedGoOnWithItsState) {
    Pair P;
    Connection* const Source = P.Connector.get();
    Source->SetTaskTimeoutSecs(3600);
    MessagePtr Request(Message::NewTask(3));
    auto Task = std::async(std::launch::async, [&] { return MessagePtr(Source->ExecTask(Request.get())); });
    auto Received = std::async(std::launch::async, [&] { return MessagePtr(Source->Recv(true)); });
    ASSERT_TRUE(WaitUntil([&] { return HRLP::Testing::CallsInside(*Source) == 2; }));
    {
        Connection Taken(std::move(*Source));
        EXPECT_EQ(HRLP::Testing::CallsInside(Taken), 2);
        Message Plain;
        Plain.Push_Int(8);
        P.Listener->Send(&Plain);
        ASSERT_EQ(Received.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        MessagePtr Got = Received.get();
        ASSERT_TRUE(Got);
        EXPECT_EQ(Got->Pop_Int(), 8);
        EXPECT_EQ(Task.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout) << "it still waits";
    }
    ASSERT_EQ(Task.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(Task.get(), nullptr);
    EXPECT_EQ(Source->Recv(true), nullptr) << "the connection moved from has no state";
}

// A child made by fork() shares the parent's sockets but has none of its
// threads: there every call fails at once, and neither Shutdown nor the
// destructor touches what the parent still uses.
TEST(Connection, AForkedChildLeavesItsParentsConnectionsAlone) {
    Pair P;
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        MessagePtr Task(Message::NewTask(3));
        P.Connector->SetTaskTimeoutSecs(1);
        const bool Failed = !P.Connector->IsConnected() && !P.Connector->ExecTask(Task.get()) &&
                            !P.Listener->Recv(true) && !P.Listener->PopNextTaskRequest();
        P.Connector->Send(Task.get());
        P.Connector->Shutdown();
        P.Connector.reset();
        P.Listener.reset();
        _exit(Failed ? 0 : 1);
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "the child's calls did not all fail";

    EXPECT_TRUE(P.Listener->IsConnected() && P.Connector->IsConnected());
    EXPECT_EQ(P.Listener->PopNextTaskRequest(), nullptr) << "the child sent nothing";
    Message Plain;
    Plain.Push_String("still here");
    P.Connector->Send(&Plain);
    MessagePtr Got = Receive(*P.Listener);
    ASSERT_TRUE(Got);
    EXPECT_EQ(Got->Pop_String(), "still here");
}
