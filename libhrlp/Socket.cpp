#include "Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace HRLP::Net {

namespace {

// How long one address may take to answer before the next is tried.
constexpr std::chrono::milliseconds ConnectAttemptLimit{1000};

int PollTimeout(Clock::time_point Deadline) {
    if (Deadline == Clock::time_point::max())
        return -1;
    const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Clock::now()).count();
    return Left <= 0 ? 0 : static_cast<int>(std::min<long long>(Left, 1 << 30));
}

void SetNoDelay(int Fd) {
    // Frames are written whole; without this each small frame waits for the
    // peer's delayed acknowledgement.
    int On = 1;
    setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &On, sizeof On);
}

// Connecting to a port of the local ephemeral range where nothing listens, a
// socket may be given that very port as its own and meet itself (a TCP
// simultaneous open): it would take itself for its peer.
bool ConnectedToItself(int Fd) {
    sockaddr_storage Local{}, Remote{};
    socklen_t LocalSize = sizeof Local, RemoteSize = sizeof Remote;
    return getsockname(Fd, reinterpret_cast<sockaddr*>(&Local), &LocalSize) == 0 &&
           getpeername(Fd, reinterpret_cast<sockaddr*>(&Remote), &RemoteSize) == 0 && LocalSize == RemoteSize &&
           std::memcmp(&Local, &Remote, LocalSize) == 0;
}

bool ConnectOne(const addrinfo& Address, int WakeFd, UniqueFd& Out, bool& OtherUser) {
    UniqueFd Fd(socket(Address.ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!Fd)
        return false;
    if (connect(Fd.Get(), Address.ai_addr, Address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS)
            return false;
        if (WaitFor(Fd.Get(), POLLOUT, WakeFd, Clock::now() + ConnectAttemptLimit) != WaitResult::Ready)
            return false;
        int Error = 0;
        socklen_t Size = sizeof Error;
        if (getsockopt(Fd.Get(), SOL_SOCKET, SO_ERROR, &Error, &Size) != 0 || Error != 0)
            return false;
    }
    if (ConnectedToItself(Fd.Get()))
        return false;
    // Any local program can listen on a loopback port before our peer does. A
    // listener whose side is gone already closed at once: tried again later.
    switch (UserOfPeer(Fd.Get())) {
    case PeerUser::Own:
        break;
    case PeerUser::Other:
        OtherUser = true;
        return false;
    case PeerUser::Unknown:
        return false;
    }
    SetNoDelay(Fd.Get());
    Out = std::move(Fd);
    return true;
}

// A socket's address as the kernel's socket tables print it: in /proc/net/tcp
// (IPv4 only) and in /proc/net/tcp6; empty where it cannot appear.
struct SocketText {
    std::string V4;
    std::string V6;
};

SocketText Printed(const sockaddr_storage& Address) {
    // Each 32-bit word as it lies in memory, printed as a number; then the port.
    auto Words = [](const uint32_t* Word, int Count, uint16_t Port) {
        std::string Text;
        char Piece[16];
        for (int I = 0; I < Count; ++I) {
            std::snprintf(Piece, sizeof Piece, "%08X", Word[I]);
            Text += Piece;
        }
        std::snprintf(Piece, sizeof Piece, ":%04X", Port);
        return Text + Piece;
    };
    SocketText Text;
    if (Address.ss_family == AF_INET) {
        const auto& A = reinterpret_cast<const sockaddr_in&>(Address);
        const uint32_t Mapped[4] = {0, 0, htonl(0xFFFF), A.sin_addr.s_addr};
        Text.V4 = Words(&A.sin_addr.s_addr, 1, ntohs(A.sin_port));
        Text.V6 = Words(Mapped, 4, ntohs(A.sin_port));
    } else if (Address.ss_family == AF_INET6) {
        const auto& A = reinterpret_cast<const sockaddr_in6&>(Address);
        uint32_t Word[4];
        std::memcpy(Word, &A.sin6_addr, sizeof Word);
        Text.V6 = Words(Word, 4, ntohs(A.sin6_port));
    }
    return Text;
}

// The owner of the socket listed in Table with the addresses Own and Remote.
std::optional<unsigned long> OwnerOf(const char* Table, const std::string& Own, const std::string& Remote) {
    std::ifstream Rows(Table);
    std::string Line;
    std::getline(Rows, Line); // heading
    while (std::getline(Rows, Line)) {
        char OwnText[64], RemoteText[64];
        unsigned long Uid = 0;
        if (std::sscanf(Line.c_str(), " %*s %63s %63s %*s %*s %*s %*s %lu", OwnText, RemoteText, &Uid) == 3 &&
            Own == OwnText && Remote == RemoteText)
            return Uid;
    }
    return std::nullopt;
}

} // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& Other) noexcept {
    if (this != &Other) {
        if (Fd >= 0)
            close(Fd);
        Fd = Other.Fd;
        Other.Fd = -1;
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (Fd >= 0)
        close(Fd);
}

WaitResult WaitFor(int Fd, short Events, int WakeFd, Clock::time_point Deadline) {
    for (;;) {
        pollfd Fds[2] = {{WakeFd, POLLIN, 0}, {Fd, Events, 0}};
        const int Ready = poll(Fds, 2, PollTimeout(Deadline));
        if (Ready < 0) {
            if (errno == EINTR)
                continue;
            return WaitResult::Failed;
        }
        if (Fds[0].revents)
            return WaitResult::Woken;
        if (Fds[1].revents)
            return WaitResult::Ready;
        if (Clock::now() >= Deadline)
            return WaitResult::TimedOut;
    }
}

UniqueFd MakeWakeFd() {
    return UniqueFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
}

void Wake(int WakeFd) {
    const uint64_t One = 1;
    [[maybe_unused]] ssize_t Written = write(WakeFd, &One, sizeof One);
}

UniqueFd ListenLoopback(uint16_t Port, std::string& Error) {
    UniqueFd Fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!Fd) {
        Error = std::strerror(errno);
        return {};
    }
    // Lets a restarted program listen again while old connections linger in
    // TIME_WAIT; a port another socket listens on still refuses the bind.
    int On = 1;
    setsockopt(Fd.Get(), SOL_SOCKET, SO_REUSEADDR, &On, sizeof On);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(Port);
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(Fd.Get(), reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 || listen(Fd.Get(), 8) != 0) {
        Error = std::strerror(errno);
        return {};
    }
    return Fd;
}

uint16_t LocalPort(int Fd) {
    sockaddr_in Address{};
    socklen_t Size = sizeof Address;
    if (getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &Size) != 0)
        return 0;
    return ntohs(Address.sin_port);
}

UniqueFd Accept(int Listener) {
    UniqueFd Fd(accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (Fd)
        SetNoDelay(Fd.Get());
    return Fd;
}

PeerUser UserOfPeer(int Fd) {
    sockaddr_storage Peer{}, Local{};
    socklen_t PeerSize = sizeof Peer, LocalSize = sizeof Local;
    // A connection reset before it was accepted has no peer address any more.
    if (getpeername(Fd, reinterpret_cast<sockaddr*>(&Peer), &PeerSize) != 0 ||
        getsockname(Fd, reinterpret_cast<sockaddr*>(&Local), &LocalSize) != 0)
        return PeerUser::Unknown;
    // The peer's socket is the row whose own address is the peer's and whose
    // remote address is ours. An IPv4 peer may also be an IPv6 socket that
    // takes both (listed in tcp6 with IPv4-mapped addresses).
    const SocketText P = Printed(Peer), L = Printed(Local);
    std::optional<unsigned long> Uid;
    if (!P.V4.empty())
        Uid = OwnerOf("/proc/net/tcp", P.V4, L.V4);
    if (!Uid && !P.V6.empty())
        Uid = OwnerOf("/proc/net/tcp6", P.V6, L.V6);
    if (!Uid)
        return PeerUser::Unknown;
    return *Uid == geteuid() ? PeerUser::Own : PeerUser::Other;
}

UniqueFd Connect(const std::string& Host, uint16_t Port, int WakeFd, bool& OtherUser) {
    OtherUser = false;
    addrinfo Hints{};
    Hints.ai_family = AF_UNSPEC;
    Hints.ai_socktype = SOCK_STREAM;
    Hints.ai_flags = AI_NUMERICSERV;
    addrinfo* Found = nullptr;
    if (getaddrinfo(Host.c_str(), std::to_string(Port).c_str(), &Hints, &Found) != 0)
        return {};
    UniqueFd Fd;
    for (const addrinfo* A = Found; A && !Fd; A = A->ai_next)
        ConnectOne(*A, WakeFd, Fd, OtherUser);
    freeaddrinfo(Found);
    return Fd;
}

WriteResult WriteAll(int Fd, const uint8_t* Data, size_t Size, size_t& Written, int WakeFd,
                     Clock::time_point Deadline) {
    while (Written < Size) {
        const ssize_t Sent = send(Fd, Data + Written, Size - Written, MSG_NOSIGNAL);
        if (Sent > 0) {
            Written += static_cast<size_t>(Sent);
            continue;
        }
        if (Sent < 0 && errno == EINTR)
            continue;
        if (Sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return WriteResult::PeerGone;
        switch (WaitFor(Fd, POLLOUT, WakeFd, Deadline)) {
        case WaitResult::Ready:
            break;
        case WaitResult::Woken:
            return WriteResult::Woken;
        case WaitResult::TimedOut:
            return WriteResult::TimedOut;
        case WaitResult::Failed:
            return WriteResult::PeerGone;
        }
    }
    return WriteResult::Done;
}

void LogLine(const std::string& Text) {
    const std::string Line = "libhrlp: " + Text + "\n";
    std::fwrite(Line.data(), 1, Line.size(), stderr);
    std::fflush(stderr);
}

} // namespace HRLP::Net
