#pragma once
// One child program, started from an argument list (never through a shell) in
// a process group of its own. It reads standard input from /dev/null, writes to
// our standard output and error, and inherits no other descriptor of ours. It
// is sent SIGTERM when the thread that started it ends, so when this process
// dies, by a signal too: start it from a thread that outlives it (the one
// that waits for it, or the main thread).
//
// One thread waits for the child; any thread may end it. The child is reaped
// only under the lock that signalling takes, so a signal never reaches a pid
// that has been reaped (and perhaps given to another process).

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class ChildProcess {
public:
    // How waiting for the child ended.
    struct Outcome {
        bool Failed = false; // the wait itself failed; Error says why
        int Error = 0;       // errno value
        int Status = 0;      // wait status (WIFEXITED and friends) when the wait succeeded
    };

    ChildProcess() = default;
    // A child still running is ended and reaped first.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts Program (a path, not looked up in PATH) with Arguments after it.
    // 0 on success, otherwise the errno value of the failure; ECANCELED once
    // End was called, EBUSY when a child was started already, EINTR when the
    // child died (was killed) before it could run Program.
    int Start(const std::string& Program, const std::vector<std::string>& Arguments);
    // The child's pid (also its process group); 0 before a successful Start.
    pid_t Pid() const;

    // Blocks until the child ends, then reaps it. A signal arriving meanwhile
    // does not end the wait.
    Outcome Wait();
    // Waits up to Limit for the child to end; true when it has ended, or when
    // no child was started.
    bool WaitEnded(std::chrono::milliseconds Limit);
    // Ends the child: SIGTERM to its process group, then SIGKILL when it is
    // still there after Grace. Does nothing to a child that has ended; a child
    // not yet started will not be started. Returns once the child has ended or
    // has been sent SIGKILL.
    void End(std::chrono::milliseconds Grace);

private:
    // With Lock held: whether the child has ended (reaped, or a zombie).
    bool EndedLocked() const;
    // With Lock held: sends Signal to the child's group, and to the child
    // itself when it has left that group.
    void SignalLocked(int Signal) const;

    mutable std::mutex Lock;
    std::condition_variable Changed;
    pid_t ChildPid = 0;
    bool Stopping = false;
    bool Reaped = false;
};

// The command line of Program and Arguments as a reader sees it: every item
// between double quotes, separated by one blank. Quotes inside an item are not
// escaped; the line is for logs, not for running.
std::string QuotedCommandLine(const std::string& Program, const std::vector<std::string>& Arguments);
