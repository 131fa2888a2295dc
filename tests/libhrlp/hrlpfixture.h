#pragma once
// Helpers for the messaging tests: connected pairs on free ports, bounded
// waits, a raw socket for speaking to a connection byte by byte, and hand-made
// frames.

#include "HRLP.h"
#include "HRLPTesting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace HRLPTest {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
using MessagePtr = std::unique_ptr<HRLP::Message>;

// Polls Condition until it holds or Limit passes; the result is its last value.
inline bool WaitUntil(const std::function<bool()>& Condition,
                      std::chrono::milliseconds Limit = std::chrono::seconds(10)) {
    const auto Deadline = Clock::now() + Limit;
    while (!Condition()) {
        if (Clock::now() >= Deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A listening connection on a free port.
inline std::unique_ptr<HRLP::Connection> Listen(uint16_t& Port) {
    // Written as callers write it: a literal 0 is a port, whatever else
    // a literal 0 could be.
    std::unique_ptr<HRLP::Connection> C(new HRLP::Connection(0));
    Port = HRLP::Testing::ListeningPort(*C);
    EXPECT_NE(Port, 0);
    return C;
}

// A port that nothing listened on a moment ago.
inline uint16_t FreePort() {
    uint16_t Port = 0;
    Listen(Port);
    return Port;
}

// A listening side and a connecting side, connected to each other.
struct Pair {
    Pair() : Listener(Listen(Port)), Connector(std::make_unique<HRLP::Connection>("127.0.0.1", Port)) {
        EXPECT_TRUE(WaitUntil([this] { return Listener->IsConnected() && Connector->IsConnected(); }));
    }
    uint16_t Port = 0;
    std::unique_ptr<HRLP::Connection> Listener;
    std::unique_ptr<HRLP::Connection> Connector;
};

// Waits for the next plain message on C.
inline MessagePtr Receive(HRLP::Connection& C) {
    MessagePtr Got;
    WaitUntil([&] {
        Got.reset(C.Recv(false));
        return Got != nullptr;
    });
    return Got;
}

// Answers task requests on its connection with whatever Reply makes of them
// (null: no answer), until destroyed.
class Answerer {
public:
    using Handler = std::function<MessagePtr(HRLP::Message& Request)>;
    Answerer(HRLP::Connection& C, Handler Reply)
        : Worker([this, &C, Reply] {
              while (!Stop) {
                  MessagePtr Request(C.PopNextTaskRequest());
                  if (!Request) {
                      std::this_thread::sleep_for(std::chrono::microseconds(200));
                      continue;
                  }
                  if (MessagePtr Answer = Reply(*Request))
                      C.Send(Answer.get());
              }
          }) {}
    ~Answerer() {
        Stop = true;
        Worker.join();
    }

private:
    std::atomic<bool> Stop{false};
    std::thread Worker;
};

inline MessagePtr BoolReply(const HRLP::Message& Request, bool Value) {
    MessagePtr Reply(HRLP::Message::NewTaskReply(Request.GetTaskID()));
    Reply->Push_Bool(Value);
    return Reply;
}

// A plain TCP client of a listening connection.
class RawPeer {
public:
    explicit RawPeer(uint16_t Port) : Fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in To{};
        To.sin_family = AF_INET;
        To.sin_port = htons(Port);
        To.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Connected = connect(Fd, reinterpret_cast<sockaddr*>(&To), sizeof To) == 0;
    }
    ~RawPeer() { close(Fd); }
    bool Connected = false;

    bool Write(const Bytes& Data) {
        size_t Done = 0;
        while (Done < Data.size()) {
            const ssize_t N = send(Fd, Data.data() + Done, Data.size() - Done, MSG_NOSIGNAL);
            if (N <= 0)
                return false;
            Done += static_cast<size_t>(N);
        }
        return true;
    }
    // True when the other side closes within Limit (data it sends is skipped).
    bool ClosedByPeer(std::chrono::milliseconds Limit = std::chrono::seconds(10)) {
        const auto Deadline = Clock::now() + Limit;
        char Sink[4096];
        for (;;) {
            const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now());
            if (Left.count() <= 0)
                return false;
            pollfd P{Fd, POLLIN, 0};
            if (poll(&P, 1, static_cast<int>(Left.count())) <= 0)
                continue;
            const ssize_t N = recv(Fd, Sink, sizeof Sink, 0);
            if (N <= 0)
                return true;
        }
    }

private:
    int Fd;
};

// Frames made by hand: the four bytes "HRLP", the payload length, the payload.
inline void PutLittle(Bytes& Out, uint64_t V, int Count) {
    for (int I = 0; I < Count; ++I)
        Out.push_back(static_cast<uint8_t>(V >> (8 * I)));
}

inline Bytes FrameHeader(uint64_t PayloadLength) {
    Bytes F = {'H', 'R', 'L', 'P'};
    PutLittle(F, PayloadLength, 4);
    return F;
}

inline Bytes Frame(const Bytes& Payload) {
    Bytes F = FrameHeader(Payload.size());
    F.insert(F.end(), Payload.begin(), Payload.end());
    return F;
}

// A payload's fixed part: flags, message identifier, task identifier, value count.
inline Bytes PayloadStart(uint8_t Flags, uint64_t TaskID, uint32_t Count) {
    Bytes P = {Flags};
    PutLittle(P, 7, 8);
    PutLittle(P, TaskID, 8);
    PutLittle(P, Count, 4);
    return P;
}

} // namespace HRLPTest
