// Task round trips over the messaging library, as the control program makes
// them: a listening connection executes "ch_ip" tasks that the peer answers
// with one boolean.
//   - C++ answerer polling PopNextTaskRequest: goal >= 8,000/s, p99 under 1 ms;
//   - Python answerer through _libhrlp (a python3 child): >= 3,000/s, p99 under 2 ms;
//   - tasks carrying a 1 MiB byte value: >= 300 MB/s.
// Each is printed beside bare TCP over the same loopback doing the same
// exchanges (the floor), and the time a connection's destructor takes.
// Then memory: the peak resident memory of a process whose listening
// connection never reads while a peer sends it 512 MiB of 16 MiB frames of
// every kind (goal: less than 128 MiB above its peak before).

#include "HRLP.h"
#include "HRLPTesting.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// environ is the process's environment array; StartPython copies it into the Python child's
// environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using MessagePtr = std::unique_ptr<HRLP::Message>;

// Untimed warm-up and timed counts for the small tasks; the Big pair does the same for tasks
// carrying 1 MiB, which are fewer.
constexpr int WarmUp = 1000;
constexpr int Timed = 20000;
constexpr int BigWarmUp = 20;
constexpr int BigTimed = 300;
// 1 << 20 = 1,048,576 bytes: the byte value in the big tasks and the extra payload in their bare
// TCP reference.
constexpr size_t Big = size_t{1} << 20;

struct Figures {
    double PerSecond = 0;
    double P50Ms = 0;
    double P99Ms = 0;
};

// Sorts the per-call times and picks by index: with 20,000 calls the median is element 10,000 and
// p99 is element 19,800. The rate divides the call count by the whole timed span, which also
// covers the clock reads between calls.
Figures Summarise(std::vector<double> Ms, double TotalSeconds) {
    std::sort(Ms.begin(), Ms.end());
    return {Ms.size() / TotalSeconds, Ms[Ms.size() / 2], Ms[Ms.size() * 99 / 100]};
}

// Times Count calls of Once after Warm untimed ones.
template <class Call> Figures Measure(int Warm, int Count, Call&& Once) {
    // Warm-up calls run first and untimed, so the costs of the first calls stay out of the
    // figures.
    for (int I = 0; I < Warm; ++I)
        Once();
    std::vector<double> Ms;
    Ms.reserve(Count);
    const auto Start = Clock::now();
    for (int I = 0; I < Count; ++I) {
        const auto Before = Clock::now();
        Once();
        Ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - Before).count());
    }
    return Summarise(std::move(Ms), std::chrono::duration<double>(Clock::now() - Start).count());
}

void Print(const char* What, const Figures& F, const char* Goal) {
    std::printf("  %-44s %8.0f/s  p50 %.3f ms  p99 %.3f ms   %s\n", What, F.PerSecond, F.P50Ms, F.P99Ms, Goal);
}

void PrintRate(const char* What, const Figures& F, size_t Bytes, const char* Goal) {
    // Turns tasks per second into megabytes per second: 400 tasks/s of 1,048,576 bytes prints
    // about 419 MB/s.
    std::printf("  %-44s %8.0f MB/s  p99 %.3f ms per task   %s\n", What, F.PerSecond * Bytes / 1e6, F.P99Ms, Goal);
}

bool WaitConnected(HRLP::Connection& A, HRLP::Connection& B) {
    const auto Deadline = Clock::now() + std::chrono::seconds(20);
    // Polls every millisecond until both ends report a connection, and returns false after 20
    // seconds.
    while (!(A.IsConnected() && B.IsConnected()))
        if (Clock::now() > Deadline)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// The request the control program sends when the current unit changes.
MessagePtr Request(uint64_t& Counter, const std::vector<uint8_t>* Bytes = nullptr) {
    // Pre-increments the shared counter, so every task in the run gets a new ID starting at 1, the
    // final "exitnow" one included.
    MessagePtr M(HRLP::Message::NewTask(++Counter));
    M->Push_String("ch_ip");
    M->Push_String("127.0.0.1");
    // With Bytes, a third value follows the two strings. The Python answerer pops it, while the
    // C++ answerer reads only the first string.
    if (Bytes)
        M->Push_Bytes(*Bytes);
    return M;
}

bool Answered(HRLP::Connection& C, HRLP::Message& M) {
    MessagePtr Reply(C.ExecTask(&M));
    // A task counts as answered only when a reply came back, passes VerifyTypes("b") and carries
    // true; otherwise the caller counts a failure.
    return Reply && Reply->VerifyTypes("b") && Reply->Pop_Bool();
}

// ---------------------------------------------------------------- answerers

class CppAnswerer {
public:
    // Side and Stop are declared before Worker, so both are built before the thread starts and Run
    // reads them.
    explicit CppAnswerer(uint16_t Port) : Side("127.0.0.1", Port), Worker([this] { Run(); }) {}
    ~CppAnswerer() {
        // Stop ends Run's loop after its current pass, and the join comes before the members are
        // destroyed, so Side outlives every use by the thread.
        Stop = true;
        Worker.join();
    }
    HRLP::Connection& Connection() { return Side; }

private:
    void Run() {
        while (!Stop) {
            MessagePtr Request(Side.PopNextTaskRequest());
            if (!Request) {
                // With no request waiting, the thread yields instead of sleeping, so it keeps
                // polling.
                std::this_thread::yield();
                continue;
            }
            const bool Ok = Request->Pop_String() == "ch_ip";
            // The reply carries the request's task ID, which lets the asker pair it with the task
            // it sent.
            MessagePtr Reply(HRLP::Message::NewTaskReply(Request->GetTaskID()));
            Reply->Push_Bool(Ok);
            Side.Send(Reply.get());
        }
    }
    HRLP::Connection Side;
    std::atomic<bool> Stop{false};
    std::thread Worker;
};

// The add-on's side in Python: polls for requests, answers each with one
// boolean, and ends on "exitnow".
constexpr const char* PythonAnswerer = R"(
import sys, time, libhrlp
conn = libhrlp.Connection("127.0.0.1", int(sys.argv[1]))
while True:
    request = conn.PopNextTaskRequest()
    if request is None:
        time.sleep(0)  # gives the processor up, as the C++ answerer does
        continue
    command = request.Pop_String()
    argument = request.Pop_String()
    payload = request.Pop_Bytes()  # a bytes object, empty when there is none
    ok = command in ("ch_ip", "exitnow")
    reply = libhrlp.Message.NewTaskReply(request.GetTaskID())
    reply.Push_Bool(ok)
    conn.Send(reply)
    if command == "exitnow":
        break
)";

pid_t StartPython(uint16_t Port) {
    const std::string PortText = std::to_string(Port);
    // Joins the prefix to BENCH_PYTHONPATH, which must be a string literal for this to compile.
    const std::string PathVariable = "PYTHONPATH=" BENCH_PYTHONPATH;
    std::vector<char*> Env;
    // Copies every inherited variable except PYTHONPATH and then adds the one above, so the child
    // sees only that PYTHONPATH.
    for (char** E = environ; *E; ++E)
        if (std::string(*E).rfind("PYTHONPATH=", 0) != 0)
            Env.push_back(*E);
    Env.push_back(const_cast<char*>(PathVariable.c_str()));
    Env.push_back(nullptr);
    // With -c, Python puts the arguments after the script text into sys.argv from index 1, which
    // is where the script reads its port.
    char* Argv[] = {const_cast<char*>(BENCH_PYTHON), const_cast<char*>("-c"), const_cast<char*>(PythonAnswerer),
                    const_cast<char*>(PortText.c_str()), nullptr};
    pid_t Child = 0;
    // Returns -1 when spawning fails. main only checks this after its 20-second wait.
    if (posix_spawn(&Child, BENCH_PYTHON, nullptr, nullptr, Argv, Env.data()) != 0)
        return -1;
    return Child;
}

// ---------------------------------------------------------------- bare TCP

// A TCP connection over loopback with TCP_NODELAY, and a thread on its far end
// that reads Request bytes and writes Reply bytes back, Count times.
class BareTcp {
public:
    BareTcp(size_t Request, size_t Reply, int Count) : Out(Request), In(Reply) {
        // The address is zeroed, so its port is 0 and bind takes a free loopback port; getsockname
        // then reads that port back for connect.
        const int Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t Size = sizeof Address;
        bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof Address);
        listen(Listener, 1);
        getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Size);
        Client = socket(AF_INET, SOCK_STREAM, 0);
        // connect completes before accept because listen queues one pending connection. The
        // listener is closed once that connection is taken.
        connect(Client, reinterpret_cast<sockaddr*>(&Address), sizeof Address);
        const int Server = accept(Listener, nullptr, nullptr);
        close(Listener);
        // TCP_NODELAY on both ends sends small frames at once instead of holding them back to
        // merge, so that delay does not inflate the reference.
        NoDelay(Client);
        NoDelay(Server);
        // The thread owns Server and closes it after Count exchanges, or earlier when a read or
        // write fails.
        Echo = std::thread([Server, Count, Request, Reply] {
            std::vector<char> Got(Request), Answer(Reply);
            for (int I = 0; I < Count && Exchange(Server, Got.data(), Got.size(), Answer.data(), Answer.size(), true);
                 ++I) {
            }
            close(Server);
        });
    }
    ~BareTcp() {
        // Shutting down the client makes a pending recv on the far end return 0. The thread then
        // ends even if fewer than Count exchanges took place, so join returns.
        shutdown(Client, SHUT_RDWR);
        Echo.join();
        close(Client);
    }
    void Once() { Exchange(Client, Out.data(), Out.size(), In.data(), In.size(), false); }

private:
    static void NoDelay(int Fd) {
        int On = 1;
        setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &On, sizeof On);
    }
    static bool All(int Fd, char* Data, size_t Size, bool Reading) {
        while (Size > 0) {
            // Loops because send and recv may move fewer bytes than asked; a return of 0 or an
            // error gives false. MSG_NOSIGNAL turns a write to a closed peer into an error instead
            // of a SIGPIPE.
            const ssize_t N = Reading ? recv(Fd, Data, Size, 0) : send(Fd, Data, Size, MSG_NOSIGNAL);
            if (N <= 0)
                return false;
            Data += N;
            Size -= static_cast<size_t>(N);
        }
        return true;
    }
    // The far end reads first and writes its answer; the near end the other way round.
    static bool Exchange(int Fd, char* A, size_t ASize, char* B, size_t BSize, bool FarEnd) {
        return FarEnd ? All(Fd, A, ASize, true) && All(Fd, B, BSize, false)
                      : All(Fd, A, ASize, false) && All(Fd, B, BSize, true);
    }
    std::vector<char> Out, In;
    int Client = -1;
    std::thread Echo;
};

// Frame sizes of the exchanges above, for the bare TCP reference.
constexpr size_t ChIpFrame = 8 + 21 + (1 + 4 + 5) + (1 + 4 + 9);
constexpr size_t BoolFrame = 8 + 21 + 2;

// ---------------------------------------------------------------- memory

constexpr size_t FrameLimit = size_t{16} << 20;
// 512 MiB in all, about 32 frames of the 16 MiB limit.
constexpr size_t Flooded = size_t{512} << 20;

void PutLittle(std::vector<uint8_t>& Out, uint64_t V, int Count) {
    for (int I = 0; I < Count; ++I)
        Out.push_back(static_cast<uint8_t>(V >> (8 * I)));
}

// A frame of at most 16 MiB filled with values of one kind: booleans, small
// strings, one byte value, or a task request of integers.
std::vector<uint8_t> FloodFrame(char Kind) {
    // The 21 fixed bytes are the one-byte flag, two 8-byte fields and the 4-byte value count
    // written below: 1 + 8 + 8 + 4. Room says whether one more value of Size bytes keeps the whole
    // frame within 16 MiB.
    const size_t Fixed = 21;
    std::vector<uint8_t> Values;
    uint32_t Count = 0;
    auto Room = [&](size_t Size) { return 8 + Fixed + Values.size() + Size <= FrameLimit; };
    if (Kind == 'y') {
        // The lone byte value takes all the room left after its own type byte and 4-byte length,
        // so the frame is exactly 16 MiB: 16,777,216 − 8 − 21 − 5 = 16,777,182 payload bytes.
        const size_t Size = FrameLimit - 8 - Fixed - 5;
        Values.push_back('y');
        PutLittle(Values, Size, 4);
        Values.resize(Values.size() + Size, 0x5a);
        Count = 1;
    } else {
        // Bytes per value: a string ("abc" with type and length) takes 8, an integer (type plus 8
        // bytes) takes 9, and a boolean takes 2. Values are added while the next one still fits.
        for (; Room(Kind == 's' ? 8 : Kind == 'i' ? 9 : 2); ++Count) {
            Values.push_back(static_cast<uint8_t>(Kind));
            if (Kind == 's') {
                PutLittle(Values, 3, 4);
                Values.insert(Values.end(), {'a', 'b', 'c'});
            } else if (Kind == 'i') {
                PutLittle(Values, Count, 8);
            } else {
                Values.push_back(1);
            }
        }
    }
    // The start is four marker bytes, then the 4-byte length of what follows (fixed bytes plus
    // values). That is the 8 that Room counts before Fixed.
    std::vector<uint8_t> Frame = {'H', 'R', 'L', 'P'};
    PutLittle(Frame, Fixed + Values.size(), 4);
    Frame.push_back(Kind == 'i' ? 1 : 0); // the integers come as a task request
    PutLittle(Frame, 1, 8);
    PutLittle(Frame, Kind == 'i' ? 7 : 0, 8);
    PutLittle(Frame, Count, 4);
    Frame.insert(Frame.end(), Values.begin(), Values.end());
    return Frame;
}

// Writes 512 MiB of frames to Port, connecting again whenever it is closed.
void Flood(uint16_t Port) {
    const std::vector<std::vector<uint8_t>> Frames = {FloodFrame('b'), FloodFrame('s'), FloodFrame('y'),
                                                      FloodFrame('i')};
    sockaddr_in To{};
    To.sin_family = AF_INET;
    To.sin_port = htons(Port);
    To.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size_t Sent = 0;
    int Fd = -1;
    // Stops once 512 MiB have been sent or after 60 seconds, whichever comes first.
    const auto GiveUp = Clock::now() + std::chrono::seconds(60);
    for (size_t Next = 0; Sent < Flooded && Clock::now() < GiveUp; Next = (Next + 1) % Frames.size()) {
        // After the receiver closes the socket, the next pass connects again. A failed connect
        // waits 5 ms and retries within the same 60 seconds.
        if (Fd < 0) {
            Fd = socket(AF_INET, SOCK_STREAM, 0);
            if (connect(Fd, reinterpret_cast<sockaddr*>(&To), sizeof To) != 0) {
                close(Fd);
                Fd = -1;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
        }
        const std::vector<uint8_t>& F = Frames[Next];
        for (size_t Done = 0; Done < F.size();) {
            const ssize_t N = send(Fd, F.data() + Done, F.size() - Done, MSG_NOSIGNAL);
            // A failed send abandons the frame partway, and the next pass starts the next kind on
            // a new connection. Bytes already sent still count in Sent.
            if (N <= 0) {
                close(Fd);
                Fd = -1;
                break;
            }
            Done += static_cast<size_t>(N);
            Sent += static_cast<size_t>(N);
        }
    }
    close(Fd);
}

long PeakResidentKiB() {
    // VmHWM in /proc/self/status is the peak resident set size in kB; stol skips the spaces after
    // the label and stops at " kB". Returns -1 when the line is missing.
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("VmHWM:", 0) == 0)
            return std::stol(Line.substr(6));
    return -1;
}

// In a child: a listening connection that never reads while another child
// floods it; its peak resident memory before and after, in KiB.
bool MeasureUnreadFlood(long& Before, long& After) {
    // The receiver's two figures come back to the parent through this pipe as two longs.
    int Report[2];
    if (pipe(Report) != 0)
        return false;
    const pid_t Receiver = fork();
    if (Receiver == 0) {
        // Each side closes the end it does not use, so the parent's read sees end of file if the
        // receiver exits without writing.
        close(Report[0]);
        long Figures[2] = {-1, -1};
        {
            // Before is read only once the listening connection exists, so its setup does not
            // count as growth.
            HRLP::Connection Unread(uint16_t{0});
            const uint16_t Port = HRLP::Testing::ListeningPort(Unread);
            Figures[0] = PeakResidentKiB();
            // The sender is forked from the receiver, which waits for it to finish all its sending
            // before it watches the connection.
            const pid_t Sender = fork();
            if (Sender == 0) {
                Flood(Port);
                // _exit leaves without running exit handlers or flushing the stdio buffers copied
                // at fork.
                _exit(0);
            }
            waitpid(Sender, nullptr, 0);
            // Until the last frame is taken and the peer has gone.
            const auto Deadline = Clock::now() + std::chrono::seconds(30);
            // Waits up to 30 seconds more for the connection to drop, so the last frames are taken
            // in before After is read.
            while (Unread.IsConnected() && Clock::now() < Deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Figures[1] = PeakResidentKiB();
        }
        // The block ends first, so Unread is destroyed before the write. The exit status is 0 only
        // if both figures were written in full.
        _exit(write(Report[1], Figures, sizeof Figures) == sizeof Figures ? 0 : 1);
    }
    close(Report[1]);
    long Figures[2] = {-1, -1};
    // read blocks until the receiver writes or exits. A short read or a -1 figure makes the
    // measure fail.
    const bool Got = read(Report[0], Figures, sizeof Figures) == sizeof Figures;
    close(Report[0]);
    waitpid(Receiver, nullptr, 0);
    Before = Figures[0];
    After = Figures[1];
    return Got && Before >= 0 && After >= 0;
}

} // namespace

int main() {
    std::printf("bench_hrlp_roundtrip on %u cores\n", std::thread::hardware_concurrency());
    // Both answerers, one after the other, connect to this single listening port.
    HRLP::Connection Asker(uint16_t{0});
    const uint16_t Port = HRLP::Testing::ListeningPort(Asker);
    Asker.SetTaskTimeoutSecs(10);
    uint64_t Counter = 0;
    int Failures = 0;
    auto Task = [&] {
        MessagePtr M = Request(Counter);
        Failures += !Answered(Asker, *M);
    };
    const std::vector<uint8_t> Payload(Big, 0x5a);
    auto BigTask = [&] {
        MessagePtr M = Request(Counter, &Payload);
        Failures += !Answered(Asker, *M);
    };

    std::printf("\"ch_ip\" tasks answered by one boolean (%d after %d warm-up):\n", Timed, WarmUp);
    Figures CppBig;
    {
        // The C++ answerer lives only in this block; its destructor stops its thread before the
        // Python child is started.
        CppAnswerer Answerer(Port);
        if (!WaitConnected(Asker, Answerer.Connection()))
            return std::puts("the C++ answerer did not connect"), 1;
        Print("C++ answerer polling PopNextTaskRequest", Measure(WarmUp, Timed, Task), "(goal >= 8000/s, p99 < 1 ms)");
        CppBig = Measure(BigWarmUp, BigTimed, BigTask);
    }
    Figures PythonBig;
    {
        const pid_t Child = StartPython(Port);
        const auto Deadline = Clock::now() + std::chrono::seconds(20);
        while (!Asker.IsConnected() && Clock::now() < Deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (Child < 0 || !Asker.IsConnected())
            return std::puts("the Python answerer did not connect"), 1;
        Print("Python answerer through _libhrlp", Measure(WarmUp, Timed, Task), "(goal >= 3000/s, p99 < 2 ms)");
        PythonBig = Measure(BigWarmUp, BigTimed, BigTask);
        // On "exitnow" the child answers and leaves its loop, so the waitpid below returns once
        // the script ends.
        MessagePtr Exit(HRLP::Message::NewTask(++Counter));
        Exit->Push_String("exitnow");
        Failures += !Answered(Asker, *Exit);
        waitpid(Child, nullptr, 0);
    }
    {
        // The echo thread does WarmUp + Timed exchanges, exactly the number Measure makes, with
        // frames the size of a "ch_ip" task and its boolean reply.
        BareTcp Bare(ChIpFrame, BoolFrame, WarmUp + Timed);
        Print("reference: bare TCP, same frame sizes", Measure(WarmUp, Timed, [&] { Bare.Once(); }), "");
    }

    std::printf("tasks carrying a 1 MiB byte value (%d after %d warm-up):\n", BigTimed, BigWarmUp);
    PrintRate("C++ answerer", CppBig, Big, "(goal >= 300 MB/s)");
    PrintRate("Python answerer (value popped into bytes)", PythonBig, Big, "");
    {
        // The extra 5 + Big is the byte value's type byte, its 4-byte length and its 1 MiB.
        BareTcp Bare(ChIpFrame + 5 + Big, BoolFrame, BigWarmUp + BigTimed);
        PrintRate("reference: bare TCP, same frame sizes", Measure(BigWarmUp, BigTimed, [&] { Bare.Once(); }), Big, "");
    }

    double Slowest = 0;
    for (int I = 0; I < 20; ++I) {
        // Each pass times only the listener's destructor, with its peer still connected; the
        // slowest of the 20 passes is printed.
        auto Listener = std::make_unique<HRLP::Connection>(uint16_t{0});
        HRLP::Connection Peer("127.0.0.1", HRLP::Testing::ListeningPort(*Listener));
        WaitConnected(*Listener, Peer);
        const auto Before = Clock::now();
        Listener.reset();
        Slowest = std::max(Slowest, std::chrono::duration<double, std::milli>(Clock::now() - Before).count());
    }
    std::printf("destroying a connection with a peer, slowest of 20: %.2f ms   (goal < 100 ms)\n", Slowest);

    long Before = 0, After = 0;
    if (MeasureUnreadFlood(Before, After)) {
        std::printf("a peer sending %zu MiB never read: receiver's peak resident memory %.1f MiB before, %.1f MiB "
                    "after, +%.1f MiB   (goal < +128 MiB)\n",
                    Flooded >> 20, Before / 1024.0, After / 1024.0, (After - Before) / 1024.0);
    } else {
        std::puts("the memory measure failed");
        ++Failures;
    }
    if (Failures)
        std::printf("%d tasks were not answered\n", Failures);
    // Exits 1 when any task went unanswered or the memory measure failed.
    return Failures ? 1 : 0;
}
