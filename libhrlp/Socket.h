#pragma once
// Thin helpers over non-blocking loopback TCP sockets. Every descriptor is
// made close-on-exec, so a child program inherits none of them. Waits also
// watch a wake descriptor: once it is readable every wait returns.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace HRLP::Net {

using Clock = std::chrono::steady_clock;

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int Fd) : Fd(Fd) {}
    UniqueFd(UniqueFd&& Other) noexcept : Fd(Other.Fd) { Other.Fd = -1; }
    UniqueFd& operator=(UniqueFd&& Other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();
    int Get() const { return Fd; }
    explicit operator bool() const { return Fd >= 0; }

private:
    int Fd = -1;
};

enum class WaitResult { Ready, Woken, TimedOut, Failed };

// Waits until Fd reports one of Events, the wake descriptor is readable or the deadline passes.
WaitResult WaitFor(int Fd, short Events, int WakeFd, Clock::time_point Deadline);

// An event descriptor that, once Wake() wrote to it, stays readable.
UniqueFd MakeWakeFd();
void Wake(int WakeFd);

// Listens on 127.0.0.1 (Port 0: a free port); empty with Error set on failure.
UniqueFd ListenLoopback(uint16_t Port, std::string& Error);
uint16_t LocalPort(int Fd);

// The next waiting connection of a listener, made non-blocking with TCP_NODELAY.
UniqueFd Accept(int Listener);

// Whose the other end of a loopback connection (accepted or made) is. Any local
// program can reach a loopback port; the kernel's socket table (/proc/net/tcp)
// names each socket's owner. Unknown when the table does not list the other
// end: a peer that reset at once is gone from it (or the table cannot be read).
enum class PeerUser { Own, Other, Unknown };
PeerUser UserOfPeer(int Fd);

// Connects to each address of Host in the resolver's order (for "localhost"
// ::1 before 127.0.0.1) until one answers with a listener of this user; empty
// when none does or the wake descriptor fires. OtherUser tells whether a
// listener of another user was met (and left at once).
UniqueFd Connect(const std::string& Host, uint16_t Port, int WakeFd, bool& OtherUser);

enum class WriteResult { Done, PeerGone, TimedOut, Woken };
// Writes the Size bytes of Data from Written on, in as few calls as the socket
// takes them; Written counts the bytes out, also when the wait ends first.
WriteResult WriteAll(int Fd, const uint8_t* Data, size_t Size, size_t& Written, int WakeFd, Clock::time_point Deadline);

// One line on standard error, written in one piece.
void LogLine(const std::string& Text);

} // namespace HRLP::Net
