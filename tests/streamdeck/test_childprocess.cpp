// The process layer: children started from an argument list in a group of
// their own, waited for through signals, and ended politely or by force.
#include "core/childprocess.h"
#include "scoped_signal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ReadFile(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

bool Eventually(const std::function<bool()>& Condition) {
    const auto Deadline = std::chrono::steady_clock::now() + 10s;
    while (!Condition()) {
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

bool ProcessGone(pid_t Pid) {
    return kill(Pid, 0) != 0 && errno == ESRCH;
}

class ChildProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        char Template[] = "/tmp/childprocess-XXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        Scratch = Template;
    }
    void TearDown() override { fs::remove_all(Scratch); }

    // Starts a shell running Script, with Arguments as $0, $1...
    void StartShell(ChildProcess& Child, const std::string& Script, std::vector<std::string> Arguments = {}) {
        Arguments.insert(Arguments.begin(), {"-c", Script});
        ASSERT_EQ(Child.Start("/bin/sh", Arguments), 0);
    }

    fs::path Scratch;
};

} // namespace

TEST_F(ChildProcessTest, ProgramAndArgumentsArriveAsGivenWhateverTheyHold) {
    // Folder names that a shell would split, expand or run.
    const char* const Names[] = {
        "it's \"quoted\"",  "$(touch pwned)",        "a; touch pwned; b",
        "blanks  and\ttab", "back\\slash & ünïcødé", "`touch pwned`",
    };
    for (const char* Name : Names) {
        SCOPED_TRACE(Name);
        const fs::path Folder = Scratch / Name;
        fs::create_directory(Folder);
        const fs::path Program = Folder / "report";
        std::ofstream(Program) << "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > \"$1\"\n";
        fs::permissions(Program, fs::perms::owner_all);
        const fs::path Report = Scratch / "report.bin";

        const std::vector<std::string> Arguments = {Report.string(), (Folder / "script.pyc").string(), "", "two words"};
        ChildProcess Child;
        ASSERT_EQ(Child.Start(Program.string(), Arguments), 0);
        const ChildProcess::Outcome Ended = Child.Wait();
        ASSERT_FALSE(Ended.Failed);
        EXPECT_TRUE(WIFEXITED(Ended.Status) && WEXITSTATUS(Ended.Status) == 0);

        std::string Expected = Program.string() + '\0';
        for (const std::string& Argument : Arguments)
            Expected += Argument + '\0';
        EXPECT_EQ(ReadFile(Report), Expected);
        EXPECT_FALSE(fs::exists("pwned"));
        EXPECT_FALSE(fs::exists(Scratch / "pwned"));
    }
}

TEST_F(ChildProcessTest, ChildHasItsOwnGroupQuietInputAndNoDescriptorOfOurs) {
    // Descriptors a careless parent leaves inheritable: a file and a pipe.
    const int File = open((Scratch / "ours").c_str(), O_WRONLY | O_CREAT, 0600);
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    ASSERT_EQ(dup2(File, 50), 50);
    ASSERT_EQ(dup2(Pipe[1], 51), 51);

    const fs::path Report = Scratch / "report";
    ChildProcess Child;
    StartShell(Child,
               "readlink /proc/$$/fd/0 > \"$0.tmp\"\n"
               "for fd in 50 51; do if [ -e /proc/$$/fd/$fd ]; then echo \"open $fd\" >> \"$0.tmp\"; fi; done\n"
               "mv \"$0.tmp\" \"$0\"\n"
               "exec sleep 30\n",
               {Report.string()});
    for (int Fd : {File, Pipe[0], Pipe[1], 50, 51})
        close(Fd);

    ASSERT_TRUE(Eventually([&] { return fs::exists(Report); }));
    EXPECT_EQ(ReadFile(Report), "/dev/null\n");
    EXPECT_EQ(getpgid(Child.Pid()), Child.Pid());
    EXPECT_NE(getpgid(Child.Pid()), getpgrp());
    Child.End(5s);
    EXPECT_EQ(WTERMSIG(Child.Wait().Status), SIGTERM);
}

namespace {
std::atomic<int> SignalsCaught{0};
void CountSignal(int) {
    ++SignalsCaught;
}
} // namespace

TEST_F(ChildProcessTest, WaitGoesOnThroughSignals) {
    const ScopedSignal Counting(SIGUSR1, CountSignal);

    ChildProcess Child;
    StartShell(Child, "sleep 0.5; exit 7");
    std::atomic<bool> Done{false};
    ChildProcess::Outcome Ended;
    std::thread Waiter([&] {
        Ended = Child.Wait();
        Done = true;
    });
    while (!Done) {
        pthread_kill(Waiter.native_handle(), SIGUSR1);
        std::this_thread::sleep_for(5ms);
    }
    Waiter.join();

    EXPECT_GT(SignalsCaught.load(), 0);
    ASSERT_FALSE(Ended.Failed) << Ended.Error;
    EXPECT_TRUE(WIFEXITED(Ended.Status));
    EXPECT_EQ(WEXITSTATUS(Ended.Status), 7);
}

TEST_F(ChildProcessTest, EndingAsksFirstAndForcesAfterTheGrace) {
    struct Case {
        const char* Name;
        const char* Script; // writes "$0" when ready, then leaves its pid of a grandchild in "$0.grandchild"
        int Signal;
    };
    const Case Cases[] = {
        // The grandchild is in the child's group: it goes too.
        {"leaves on SIGTERM", "sleep 30 & echo $! > \"$0.grandchild\"; touch \"$0\"; wait", SIGTERM},
        {"ignores SIGTERM", "trap '' TERM; sleep 30 & echo $! > \"$0.grandchild\"; touch \"$0\"; wait", SIGKILL},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const fs::path Ready = Scratch / C.Name;
        ChildProcess Child;
        StartShell(Child, C.Script, {Ready.string()});
        ASSERT_TRUE(Eventually([&] { return fs::exists(Ready); }));
        const pid_t Grandchild = std::atoi(ReadFile(Ready.string() + ".grandchild").c_str());
        ASSERT_GT(Grandchild, 0);

        Child.End(300ms);
        const ChildProcess::Outcome Ended = Child.Wait();
        ASSERT_FALSE(Ended.Failed);
        ASSERT_TRUE(WIFSIGNALED(Ended.Status));
        EXPECT_EQ(WTERMSIG(Ended.Status), C.Signal);
        EXPECT_TRUE(Eventually([&] { return ProcessGone(Grandchild); }));
        // Once reaped, the pid is no longer ours to signal.
        Child.End(0ms);
        EXPECT_TRUE(Child.WaitEnded(0ms));
    }
}

TEST_F(ChildProcessTest, EndingReachesAChildThatLeftItsGroup) {
    // The child moves into our group and leaves what it started in its own,
    // so its old group still has a member (an unreaped grandchild).
    const fs::path Ready = Scratch / "ready";
    ChildProcess Child;
    ASSERT_EQ(Child.Start(TAMSEL_TEST_PYTHON, {"-c",
                                               "import os, subprocess, sys, time\n"
                                               "subprocess.Popen(['sleep', '30'])\n"
                                               "os.setpgid(0, int(sys.argv[1]))\n"
                                               "open(sys.argv[2], 'w').close()\n"
                                               "time.sleep(30)\n",
                                               std::to_string(getpgrp()), Ready.string()}),
              0);
    ASSERT_TRUE(Eventually([&] { return fs::exists(Ready); }));
    ASSERT_EQ(getpgid(Child.Pid()), getpgrp());

    Child.End(300ms);
    const bool Ended = Child.WaitEnded(5s);
    if (!Ended)
        kill(Child.Pid(), SIGKILL); // lets the test end
    EXPECT_TRUE(Ended);
    EXPECT_EQ(WTERMSIG(Child.Wait().Status), SIGTERM);
}

namespace {

// A system call a sandbox filters, and what the filter answers it with.
struct Filtered {
    long Syscall;
    uint32_t Action; // SECCOMP_RET_...
};

// Runs Body in a process of its own, in a sandbox answering the Filtered
// calls as listed (inherited by every child it starts), and returns what Body
// returned. "no sandbox: ..." when the filter cannot be installed here.
std::string InSandbox(const std::vector<Filtered>& Filters, const std::function<std::string()>& Body) {
    int Pipe[2];
    if (pipe(Pipe) != 0)
        return "no pipe";
    const pid_t Sandboxed = fork();
    if (Sandboxed < 0)
        return "no fork";
    if (Sandboxed == 0) {
        close(Pipe[0]);
#if defined(__x86_64__)
        constexpr uint32_t Arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
        constexpr uint32_t Arch = AUDIT_ARCH_AARCH64;
#endif
        std::vector<sock_filter> Program = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Arch, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        };
        for (const Filtered& F : Filters) {
            Program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(F.Syscall), 0, 1));
            Program.push_back(BPF_STMT(BPF_RET | BPF_K, F.Action));
        }
        Program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        const sock_fprog Filter{static_cast<unsigned short>(Program.size()), Program.data()};
        std::string Result;
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &Filter) != 0)
            Result = std::string("no sandbox: ") + std::strerror(errno);
        else
            Result = Body();
        const bool Sent = write(Pipe[1], Result.data(), Result.size()) == static_cast<ssize_t>(Result.size());
        _exit(Sent ? 0 : 1);
    }
    close(Pipe[1]);
    std::string Result;
    char Buffer[256];
    for (ssize_t Got; (Got = read(Pipe[0], Buffer, sizeof Buffer)) != 0;)
        if (Got > 0)
            Result.append(Buffer, static_cast<size_t>(Got));
        else if (errno != EINTR)
            break;
    close(Pipe[0]);
    int Status = 0;
    waitpid(Sandboxed, &Status, 0);
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
        Result += " (the sandboxed process ended badly: status " + std::to_string(Status) + ")";
    return Result;
}

std::string ErrorText(int Error) {
    return Error == 0 ? "started" : std::strerror(Error);
}

} // namespace

// Kernels before 5.9 have no close_range, and sandboxes may filter it: the
// child closes our descriptors another way, from the kernel's list of them or,
// without that list, one by one.
TEST_F(ChildProcessTest, WithoutCloseRangeTheChildStillInheritsNoDescriptorOfOurs) {
    const struct {
        const char* Name;
        std::vector<Filtered> Filters;
    } Cases[] = {
        {"close_range missing", {{SYS_close_range, SECCOMP_RET_ERRNO | ENOSYS}}},
        {"close_range refused", {{SYS_close_range, SECCOMP_RET_ERRNO | EPERM}}},
        {"no descriptor list either",
         {{SYS_close_range, SECCOMP_RET_ERRNO | ENOSYS}, {SYS_getdents64, SECCOMP_RET_ERRNO | ENOSYS}}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const fs::path Report = Scratch / C.Name;
        const std::string Result = InSandbox(C.Filters, [&] {
            // Inheritable descriptors a careless parent leaves: a file and a pipe.
            const int File = open((Scratch / "ours").c_str(), O_WRONLY | O_CREAT, 0600);
            int Pipe[2];
            if (File < 0 || pipe(Pipe) != 0 || dup2(File, 50) != 50 || dup2(Pipe[1], 51) != 51)
                return std::string("no descriptors");
            ChildProcess Child;
            const int Error =
                Child.Start("/bin/sh", {"-c",
                                        "readlink /proc/$$/fd/0 > \"$0.tmp\"\n"
                                        "for fd in 50 51; do if [ -e /proc/$$/fd/$fd ]; then echo \"open $fd\" >> "
                                        "\"$0.tmp\"; fi; done\n"
                                        "mv \"$0.tmp\" \"$0\"\n",
                                        Report.string()});
            if (Error == 0)
                Child.Wait();
            return ErrorText(Error);
        });
        if (Result.rfind("no sandbox", 0) == 0)
            GTEST_SKIP() << Result;
        EXPECT_EQ(Result, "started");
        EXPECT_EQ(ReadFile(Report), "/dev/null\n");
    }
}

// A child that dies before its exec (here a sandbox kills it there) closes
// the report pipe without a word, as an exec does: it is not started.
TEST_F(ChildProcessTest, AChildThatDiesBeforeItsExecIsNotStarted) {
    const std::string Result = InSandbox({{SYS_execve, SECCOMP_RET_KILL_PROCESS}}, [] {
        ChildProcess Child;
        const int Error = Child.Start("/bin/true", {});
        const bool NoChildLeft = waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
        return ErrorText(Error) + ", pid " + std::to_string(Child.Pid()) + (NoChildLeft ? ", reaped" : ", left");
    });
    if (Result.rfind("no sandbox", 0) == 0)
        GTEST_SKIP() << Result;
    EXPECT_EQ(Result, ErrorText(EINTR) + ", pid 0, reaped");
}

namespace {
pid_t SignalledStarter = 0;
int HandlerRanInAChild = -1;
void NoteWhereItRuns(int) {
    if (getpid() != SignalledStarter) [[maybe_unused]]
        ssize_t Written = write(HandlerRanInAChild, "!", 1);
}
} // namespace

// Signals keep coming while children are started: none reaches a handler of
// ours in a child before that child has its own dispositions.
TEST_F(ChildProcessTest, OurSignalHandlersNeverRunInAChild) {
    int Marks[2];
    ASSERT_EQ(pipe2(Marks, O_CLOEXEC), 0);
    const std::string Result = InSandbox({}, [&] {
        setpgid(0, 0); // the signals below go to this group: this process and the children it starts
        SignalledStarter = getpid();
        HandlerRanInAChild = Marks[1];
        struct sigaction Handler {};
        Handler.sa_handler = NoteWhereItRuns;
        Handler.sa_flags = SA_RESTART;
        sigaction(SIGUSR1, &Handler, nullptr);
        std::atomic<bool> Stop{false};
        std::thread Sender([&] {
            while (!Stop)
                kill(0, SIGUSR1);
        });
        for (int Round = 0; Round < 200; ++Round) {
            ChildProcess Child;
            if (Child.Start("/bin/true", {}) == 0)
                Child.Wait();
        }
        Stop = true;
        Sender.join();
        return std::string("done");
    });
    close(Marks[1]);
    EXPECT_EQ(Result, "done");
    char Mark;
    EXPECT_EQ(read(Marks[0], &Mark, 1), 0) << "a handler of ours ran in a child";
    close(Marks[0]);
}

TEST_F(ChildProcessTest, EndedBeforeStartingItNeverStarts) {
    ChildProcess Child;
    Child.End(0ms);
    EXPECT_EQ(Child.Start("/bin/sleep", {"30"}), ECANCELED);
    EXPECT_EQ(Child.Pid(), 0);
    EXPECT_TRUE(Child.WaitEnded(0ms));
}

TEST_F(ChildProcessTest, StartFailuresSayWhy) {
    const fs::path NotExecutable = Scratch / "plain";
    std::ofstream(NotExecutable) << "#!/bin/sh\n";
    const std::pair<std::string, int> Cases[] = {
        {(Scratch / "missing").string(), ENOENT},
        {NotExecutable.string(), EACCES},
    };
    for (const auto& [Program, Error] : Cases) {
        ChildProcess Child;
        EXPECT_EQ(Child.Start(Program, {}), Error) << Program;
        EXPECT_EQ(Child.Pid(), 0);
    }
    ChildProcess Twice;
    ASSERT_EQ(Twice.Start("/bin/true", {}), 0);
    EXPECT_EQ(Twice.Start("/bin/true", {}), EBUSY);
    EXPECT_FALSE(Twice.Wait().Failed);
}

TEST_F(ChildProcessTest, WaitFailsWhenTheChildWasReapedElsewhere) {
    // With SIGCHLD ignored the system reaps children itself.
    const ScopedSignal Ignored(SIGCHLD, SIG_IGN);
    ChildProcess Child;
    ASSERT_EQ(Child.Start("/bin/true", {}), 0);
    const ChildProcess::Outcome Ended = Child.Wait();
    EXPECT_TRUE(Ended.Failed);
    EXPECT_EQ(Ended.Error, ECHILD);
    EXPECT_TRUE(Child.WaitEnded(0ms));
}

TEST_F(ChildProcessTest, AChildReapedElsewhereHasEndedAndIsNotSignalled) {
    // With SIGCHLD ignored the system reaps the child as it exits; no one waits.
    const ScopedSignal Ignored(SIGCHLD, SIG_IGN);
    ChildProcess Child;
    ASSERT_EQ(Child.Start("/bin/true", {}), 0);
    ASSERT_TRUE(Eventually([&] { return ProcessGone(Child.Pid()); }));

    EXPECT_TRUE(Child.WaitEnded(0ms));
    // Its pid may be another process's by now: ending it returns at once.
    const auto Before = std::chrono::steady_clock::now();
    Child.End(10s);
    EXPECT_LT(std::chrono::steady_clock::now() - Before, 5s);
}

TEST_F(ChildProcessTest, DestroyingEndsAndReapsARunningChild) {
    pid_t Pid;
    {
        ChildProcess Child;
        ASSERT_EQ(Child.Start("/bin/sleep", {"30"}), 0);
        Pid = Child.Pid();
    }
    EXPECT_TRUE(ProcessGone(Pid));
}

// A program killed outright cannot end its child itself: the child is sent
// SIGTERM when the program that started it dies.
TEST_F(ChildProcessTest, AChildIsSentSigtermWhenItsStarterDies) {
    // Orphans come to this process, so that the child's end is seen and reaped here.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    const pid_t Starter = fork();
    ASSERT_GE(Starter, 0);
    if (Starter == 0) {
        ChildProcess Child;
        const pid_t Started = Child.Start("/bin/sleep", {"30"}) == 0 ? Child.Pid() : 0;
        [[maybe_unused]] ssize_t Written = write(Pipe[1], &Started, sizeof Started);
        for (;;)
            pause(); // until killed
    }
    close(Pipe[1]);
    pid_t Child = 0;
    ASSERT_EQ(read(Pipe[0], &Child, sizeof Child), static_cast<ssize_t>(sizeof Child));
    close(Pipe[0]);
    ASSERT_GT(Child, 0);
    kill(Starter, SIGKILL);
    ASSERT_EQ(waitpid(Starter, nullptr, 0), Starter);

    int Status = 0;
    const bool Ended = Eventually([&] { return waitpid(Child, &Status, WNOHANG) == Child; });
    if (!Ended) {
        kill(Child, SIGKILL);
        waitpid(Child, nullptr, 0);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_TRUE(Ended) << "the child outlived the program that started it";
    EXPECT_TRUE(WIFSIGNALED(Status));
    EXPECT_EQ(WTERMSIG(Status), SIGTERM);
}

TEST(QuotedCommandLine, KeepsEachItemWholeBetweenQuotes) {
    const struct {
        std::string Program;
        std::vector<std::string> Arguments;
        std::string Line;
    } Cases[] = {
        {"/opt/Tamsel Control/sd/Python3/pythonw.exe",
         {"/opt/Tamsel Control/sd/tamsel-streamdeck.pyc"},
         "\"/opt/Tamsel Control/sd/Python3/pythonw.exe\" \"/opt/Tamsel Control/sd/tamsel-streamdeck.pyc\""},
        {"/bin/prog", {"a b", "", "c"}, "\"/bin/prog\" \"a b\" \"\" \"c\""},
        {"/bin/prog", {}, "\"/bin/prog\" "},
        {"/it's \"odd\"/x", {"$(y)"}, "\"/it's \"odd\"/x\" \"$(y)\""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(QuotedCommandLine(C.Program, C.Arguments), C.Line);
}
