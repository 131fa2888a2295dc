#include "core/childprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace {

// posix_spawn's attributes and file actions, released however Start leaves.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawnattr_init(&Attributes);
        posix_spawn_file_actions_init(&Actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&Actions);
        posix_spawnattr_destroy(&Attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // A group of its own (so a terminal's Ctrl+C reaches only us), a clean
    // signal state, /dev/null as input, and nothing open beyond the standard
    // streams: our sockets and files stay ours.
    int Prepare() {
        sigset_t None, All;
        sigemptyset(&None);
        sigfillset(&All);
        int Error = posix_spawnattr_setflags(&Attributes,
                                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        if (!Error)
            Error = posix_spawnattr_setpgroup(&Attributes, 0);
        if (!Error)
            Error = posix_spawnattr_setsigmask(&Attributes, &None);
        if (!Error)
            Error = posix_spawnattr_setsigdefault(&Attributes, &All);
        if (!Error)
            Error = posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (!Error)
            Error = posix_spawn_file_actions_addclosefrom_np(&Actions, STDERR_FILENO + 1);
        return Error;
    }

    posix_spawnattr_t Attributes;
    posix_spawn_file_actions_t Actions;
};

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

    SpawnSetup Setup;
    if (const int Error = Setup.Prepare())
        return Error;
    // Under the lock, so that End either sees the child or keeps it from starting.
    std::lock_guard<std::mutex> Guard(Lock);
    if (Stopping)
        return ECANCELED;
    if (ChildPid != 0)
        return EBUSY;
    pid_t Started = 0;
    if (const int Error =
            posix_spawn(&Started, Program.c_str(), &Setup.Actions, &Setup.Attributes, Argv.data(), environ))
        return Error;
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
