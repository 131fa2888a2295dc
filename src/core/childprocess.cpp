#include "core/childprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace {

// In the child between fork and exec: only calls that are safe there. A group
// of its own (so a terminal's Ctrl+C reaches only us), a clean signal state,
// /dev/null as input, nothing open beyond the standard streams (our sockets
// and files stay ours), and SIGTERM once the thread that started it ends,
// also when this process is killed. Never returns; a failure goes to Report.
[[noreturn]] void BecomeChild(const char* Program, char* const* Argv, pid_t Parent, int Report) {
    auto Fail = [&Report] {
        const int Error = errno;
        [[maybe_unused]] ssize_t Written = write(Report, &Error, sizeof Error);
        _exit(127);
    };
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    for (int Signal = 1; Signal < NSIG; ++Signal)
        sigaction(Signal, &Default, nullptr);
    sigset_t None;
    sigemptyset(&None);
    sigprocmask(SIG_SETMASK, &None, nullptr);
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
    if (Report != STDERR_FILENO + 1 && dup2(Report, STDERR_FILENO + 1) < 0)
        Fail();
    Report = STDERR_FILENO + 1; // close-on-exec, so it goes with a successful exec
    fcntl(Report, F_SETFD, FD_CLOEXEC);
    if (close_range(STDERR_FILENO + 2, ~0U, 0) != 0)
        Fail(); // our sockets and files would leak into it
    execve(Program, Argv, environ);
    Fail();
    _exit(127);
}

// Reads what the child reported before exec: 0 when exec succeeded.
int ReadStartError(int Report) {
    int Error = 0;
    ssize_t Got;
    while ((Got = read(Report, &Error, sizeof Error)) < 0 && errno == EINTR) {
    }
    return Got == static_cast<ssize_t>(sizeof Error) ? Error : 0;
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
    const pid_t Started = fork();
    if (Started == 0) {
        close(Report[0]);
        BecomeChild(Program.c_str(), Argv.data(), Parent, Report[1]);
    }
    const int ForkError = errno;
    close(Report[1]);
    const int Error = Started < 0 ? ForkError : ReadStartError(Report[0]);
    close(Report[0]);
    if (Error != 0) {
        if (Started > 0)
            while (waitpid(Started, nullptr, 0) < 0 && errno == EINTR) {
            }
        return Error;
    }
    ChildPid = Started;
    return 0;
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
