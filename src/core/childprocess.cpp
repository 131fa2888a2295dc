#include "core/childprocess.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <limits>

extern char** environ;

namespace {

// The first descriptor the child does not keep: standard input, output and
// error stay, and the pipe it reports a failed start on goes with its exec.
constexpr int ReportFd = STDERR_FILENO + 1;
constexpr int FirstClosed = ReportFd + 1;

// Closes every descriptor from FirstClosed on, listed by the kernel, in calls
// that are safe between fork and exec (no opendir, which allocates). False
// when the list cannot be read (no /proc, say).
bool CloseListedDescriptors() {
    const int List = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (List < 0)
        return false;
    alignas(dirent64) char Buffer[1024];
    for (;;) {
        const ssize_t Got = getdents64(List, Buffer, sizeof Buffer);
        if (Got <= 0) {
            close(List);
            return Got == 0;
        }
        bool Closed = false;
        for (ssize_t At = 0; At < Got;) {
            const auto* Entry = reinterpret_cast<const dirent64*>(Buffer + At);
            At += Entry->d_reclen;
            int Fd = 0;
            const char* Digit = Entry->d_name;
            for (; *Digit >= '0' && *Digit <= '9'; ++Digit)
                Fd = Fd * 10 + (*Digit - '0');
            if (Digit == Entry->d_name || *Digit != '\0' || Fd < FirstClosed || Fd == List)
                continue; // ".", "..", what the child keeps, and the list itself
            close(Fd);
            Closed = true;
        }
        // The listing changed under the reader: start it again.
        if (Closed && lseek(List, 0, SEEK_SET) != 0) {
            close(List);
            return false;
        }
    }
}

// Where close_range is missing (kernels before 5.9) or filtered (sandboxes):
// the kernel's list of our descriptors, else every number below Limit.
void CloseDescriptorsOneByOne(int Limit) {
    if (CloseListedDescriptors())
        return;
    for (int Fd = FirstClosed; Fd < Limit; ++Fd)
        close(Fd);
}

// In the child between fork and exec, with every signal blocked: only calls
// that are safe there. A group of its own (so a terminal's Ctrl+C reaches
// only us), a clean signal state, /dev/null as input, nothing open beyond the
// standard streams (our sockets and files stay ours), and SIGTERM once the
// thread that started it ends, also when this process is killed. Never
// returns; a failure goes to Report.
[[noreturn]] void BecomeChild(const char* Program, char* const* Argv, pid_t Parent, int Report, int DescriptorLimit) {
    auto Fail = [&Report] {
        const int Error = errno;
        [[maybe_unused]] ssize_t Written = write(Report, &Error, sizeof Error);
        _exit(127);
    };
    // Our handlers must not run here: back to the defaults before any
    // signal is let through.
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    for (int Signal = 1; Signal < NSIG; ++Signal)
        sigaction(Signal, &Default, nullptr);
    if (setpgid(0, 0) != 0)
        Fail();
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0)
        Fail();
    // The parent may have died before the request above took effect.
    if (getppid() != Parent)
        raise(SIGTERM);
    const int Null = open("/dev/null", O_RDONLY);
    if (Null < 0 || dup2(Null, STDIN_FILENO) < 0)
        Fail();
    if (Report != ReportFd && dup2(Report, ReportFd) < 0)
        Fail();
    Report = ReportFd; // close-on-exec, so it goes with a successful exec
    fcntl(Report, F_SETFD, FD_CLOEXEC);
    if (close_range(FirstClosed, ~0U, 0) != 0) {
        if (errno != ENOSYS && errno != EPERM)
            Fail(); // our sockets and files would leak into it
        CloseDescriptorsOneByOne(DescriptorLimit);
    }
    // A signal that came meanwhile ends the child here, before its exec.
    sigset_t None;
    sigemptyset(&None);
    sigprocmask(SIG_SETMASK, &None, nullptr);
    execve(Program, Argv, environ);
    Fail();
    _exit(127);
}

// Reads the child's report before its exec into Error: the number of bytes
// read (0 when the pipe closed with nothing in it), or -1 when reading failed.
// The report is one errno value, written at once.
ssize_t ReadStartReport(int Report, int& Error) {
    ssize_t Got;
    while ((Got = read(Report, &Error, sizeof Error)) < 0 && errno == EINTR) {
    }
    return Got;
}

// Whether the child has replaced its program. The kernel clears PF_FORKNOEXEC
// in a process's flags (the ninth field of /proc/<pid>/stat) at exec, before
// it closes the descriptors marked close-on-exec; a child that died before its
// exec keeps it. Asked once the report pipe closed with nothing in it. When
// the flags cannot be read, the child is taken to have run.
bool HasExeced(pid_t Pid) {
    constexpr unsigned ForkedNoExec = 0x40; // PF_FORKNOEXEC
    std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string Text;
    std::getline(Stat, Text);
    const size_t NameEnd = Text.rfind(')'); // the name may hold anything
    unsigned Flags = 0;
    if (NameEnd == std::string::npos ||
        std::sscanf(Text.c_str() + NameEnd + 1, " %*c %*d %*d %*d %*d %*d %u", &Flags) != 1)
        return true;
    return (Flags & ForkedNoExec) == 0;
}

// The soft limit on descriptor numbers, for closing them one by one.
int DescriptorLimit() {
    rlimit Limit{};
    if (getrlimit(RLIMIT_NOFILE, &Limit) != 0 || Limit.rlim_cur == RLIM_INFINITY ||
        Limit.rlim_cur > static_cast<rlim_t>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(Limit.rlim_cur);
}

} // namespace

ChildProcess::~ChildProcess() {
    bool Running;
    {
        std::lock_guard<std::mutex> Guard(Lock);
        Running = ChildPid != 0 && !Reaped;
    }
    if (Running) {
        End(std::chrono::seconds(2));
        Wait();
    }
}

int ChildProcess::Start(const std::string& Program, const std::vector<std::string>& Arguments) {
    std::vector<char*> Argv;
    Argv.push_back(const_cast<char*>(Program.c_str()));
    for (const std::string& Argument : Arguments)
        Argv.push_back(const_cast<char*>(Argument.c_str()));
    Argv.push_back(nullptr);

    // Under the lock, so that End either sees the child or keeps it from starting.
    std::lock_guard<std::mutex> Guard(Lock);
    if (Stopping)
        return ECANCELED;
    if (ChildPid != 0)
        return EBUSY;
    int Report[2];
    if (pipe2(Report, O_CLOEXEC) != 0)
        return errno;
    const pid_t Parent = getpid();
    const int Limit = DescriptorLimit();
    // No handler of ours may run in the child: it gets every signal blocked
    // until just before its exec.
    sigset_t All, Before;
    sigfillset(&All);
    pthread_sigmask(SIG_SETMASK, &All, &Before);
    const pid_t Started = fork();
    if (Started == 0) {
        close(Report[0]);
        BecomeChild(Program.c_str(), Argv.data(), Parent, Report[1], Limit);
    }
    const int ForkError = errno;
    pthread_sigmask(SIG_SETMASK, &Before, nullptr);
    close(Report[1]);
    if (Started < 0) {
        close(Report[0]);
        return ForkError;
    }
    int Error = 0;
    const ssize_t Got = ReadStartReport(Report[0], Error);
    const int ReadError = errno;
    close(Report[0]);
    if (Got == 0 && HasExeced(Started)) {
        ChildPid = Started;
        return 0;
    }
    // Not started: it said why, or died before its exec, or its report could
    // not be read (it is ended here, whatever it did).
    if (Got < 0)
        Error = ReadError;
    else if (Got != static_cast<ssize_t>(sizeof Error) || Error == 0)
        Error = EINTR;
    kill(Started, SIGKILL);
    while (waitpid(Started, nullptr, 0) < 0 && errno == EINTR) {
    }
    return Error;
}

pid_t ChildProcess::Pid() const {
    std::lock_guard<std::mutex> Guard(Lock);
    return ChildPid;
}

ChildProcess::Outcome ChildProcess::Wait() {
    const pid_t Waited = Pid();
    Outcome Result;
    if (Waited == 0) {
        Result.Failed = true;
        Result.Error = ECHILD;
        return Result;
    }
    // Wait without reaping, so the pid stays ours while others may signal it...
    siginfo_t Info{};
    while (waitid(P_PID, static_cast<id_t>(Waited), &Info, WEXITED | WNOWAIT) != 0) {
        if (errno != EINTR) {
            Result.Failed = true;
            Result.Error = errno;
            break;
        }
    }
    // ...then reap it under the lock they take.
    std::lock_guard<std::mutex> Guard(Lock);
    if (!Result.Failed && !Reaped) {
        pid_t Reaping;
        while ((Reaping = waitpid(Waited, &Result.Status, 0)) < 0 && errno == EINTR) {
        }
        if (Reaping < 0) {
            Result.Failed = true;
            Result.Error = errno;
        }
    }
    // After a failed wait (someone else reaped it) the pid is not ours either.
    Reaped = true;
    Changed.notify_all();
    return Result;
}

bool ChildProcess::EndedLocked() const {
    if (ChildPid == 0 || Reaped)
        return true;
    siginfo_t Info{};
    if (waitid(P_PID, static_cast<id_t>(ChildPid), &Info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD; // reaped by the system (SIGCHLD ignored): no longer ours
    return Info.si_pid != 0;
}

bool ChildProcess::WaitEnded(std::chrono::milliseconds Limit) {
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    std::unique_lock<std::mutex> Guard(Lock);
    // The waiting thread announces the end; without one, look every few ms.
    while (!EndedLocked()) {
        const auto Now = std::chrono::steady_clock::now();
        if (Now >= Deadline)
            return false;
        Changed.wait_until(Guard, std::min(Deadline, Now + std::chrono::milliseconds(10)));
    }
    return true;
}

void ChildProcess::SignalLocked(int Signal) const {
    // A child that moved to another group is signalled on its own as well: its
    // old group may still hold what it started, but no longer the child.
    const bool LeadsItsGroup = getpgid(ChildPid) == ChildPid;
    kill(-ChildPid, Signal);
    if (!LeadsItsGroup)
        kill(ChildPid, Signal);
}

void ChildProcess::End(std::chrono::milliseconds Grace) {
    {
        std::lock_guard<std::mutex> Guard(Lock);
        Stopping = true;
        if (EndedLocked())
            return;
        SignalLocked(SIGTERM);
    }
    if (WaitEnded(Grace))
        return;
    std::lock_guard<std::mutex> Guard(Lock);
    if (!EndedLocked())
        SignalLocked(SIGKILL);
}

std::string QuotedCommandLine(const std::string& Program, const std::vector<std::string>& Arguments) {
    std::string Line;
    Line.reserve(8192);
    Line += '"' + Program + "\" ";
    for (size_t i = 0; i < Arguments.size(); ++i) {
        if (i > 0)
            Line += ' ';
        Line += '"' + Arguments[i] + '"';
    }
    return Line;
}
