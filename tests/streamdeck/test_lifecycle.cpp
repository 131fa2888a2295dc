// Starting and ending the add-on when it never answers: a silent stand-in that
// runs until it is ended (or, stubborn, ignores SIGTERM). Needs no Python module.
#include "bridgetest.h"

#include "HRLPTesting.h"
#include "scoped_signal.h"

#include <QFile>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint16_t AddonPort = 9705;

class LifecycleTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        SetAddon("MODE", "silent");
    }
    // The bridge's add-on, once it runs.
    pid_t StartedAddon() {
        EXPECT_TRUE(WaitFor([] { return StreamdeckInterface::Instance->ProcessRunning.load(); }));
        return AddonPid();
    }
};

} // namespace

TEST_F(LifecycleTest, QuittingBeforeTheAddonConnectedKeepsTheBridgeUntilItIsDestroyed) {
    StartProgram();
    const pid_t Addon = StartedAddon();
    ASSERT_GT(Addon, 0);

    ExpectBridgeKeptUntilDestroyed(Addon);
}

TEST_F(LifecycleTest, AnAddonIgnoringSigtermIsKilled) {
    SetAddon("MODE", "stubborn");
    StreamdeckInterface::Init();
    const pid_t Addon = StartedAddon();
    ASSERT_GT(Addon, 0);
    StreamdeckInterface::Instance.reset();
    EXPECT_TRUE(ProcessGone(Addon));
    EXPECT_NE(LogLine(Output(), EndedBy(Addon, SIGKILL)), "") << Output();
}

TEST_F(LifecycleTest, InitTwiceEndsTheFirstAddonBeforeTheSecondListens) {
    StreamdeckInterface::Init();
    const pid_t First = StartedAddon();
    ASSERT_GT(First, 0);
    ASSERT_TRUE(QFile::remove(Scratch.filePath("addon.pid")));

    StreamdeckInterface::Init();
    EXPECT_TRUE(ProcessGone(First));
    ASSERT_TRUE(StreamdeckInterface::Instance->Connection);
    EXPECT_EQ(HRLP::Testing::ListeningPort(*StreamdeckInterface::Instance->Connection), 9705);
    const pid_t Second = StartedAddon();
    EXPECT_GT(Second, 0);
    EXPECT_NE(Second, First);
}

TEST_F(LifecycleTest, QuittingRightAfterStartLeavesNoAddon) {
    StartProgram();
    // Quitting may come before or after the worker has started the add-on.
    for (int Round = 0; Round < 5; ++Round) {
        SCOPED_TRACE(Round);
        if (!StreamdeckInterface::Instance)
            StreamdeckInterface::Init();
        Quit();
        StreamdeckInterface::Instance.reset();
        EXPECT_TRUE(NoChildLeft());
    }
}

TEST_F(LifecycleTest, AFailedWaitIsLoggedAndEndsTheWorker) {
    {
        // With SIGCHLD ignored the system reaps the add-on itself.
        const ScopedSignal Ignored(SIGCHLD, SIG_IGN);
        StreamdeckInterface::Init();
        const pid_t Addon = StartedAddon();
        ASSERT_GT(Addon, 0);
        kill(Addon, SIGTERM);
        EXPECT_TRUE(WaitUntilNotRunning());
    }

    EXPECT_NE(LogLine(Output(), "Got WaitForSingleObject result 4294967295"), "") << Output();
    const std::string Warning = LogLine(Errors(), "Failed to WaitForSingleObject, got error \"No child processes\".");
    EXPECT_EQ(Warning.rfind("TamselUI: WARNING: ", 0), 0u) << Errors();
}

// The one line the program writes when it cannot listen on the add-on's port:
// an error naming the port and why, and nothing else about the port.
void ExpectOneErrorForThePort(const std::string& Errors) {
    std::istringstream Lines(Errors);
    std::vector<std::string> AboutThePort;
    for (std::string Line; std::getline(Lines, Line);)
        if (Line.find("9705") != std::string::npos)
            AboutThePort.push_back(Line);
    ASSERT_EQ(AboutThePort.size(), 1u) << Errors;
    EXPECT_EQ(AboutThePort[0].rfind("TamselUI: ERROR: ", 0), 0u) << Errors;
    EXPECT_EQ(LogLine(Errors, "Cannot listen on port 9705 for the StreamDeck addon: Address already in use"),
              AboutThePort[0]);
}

// A program already on the add-on's port (of another user, it would also
// take the add-on's connection if the add-on did not refuse it): the
// program says so as an error naming the port.
TEST_F(LifecycleTest, APortTakenByAnotherProgramIsAnError) {
    // A connection of an earlier test may linger on the port: no one minds.
    ASSERT_TRUE(LeaveConnectionLingering(AddonPort));
    {
        const PortSquatter Squatter(AddonPort);
        ASSERT_EQ(Squatter.Error(), 0) << std::strerror(Squatter.Error());
        StreamdeckInterface::Init();
    }
    ExpectOneErrorForThePort(Errors());
    StreamdeckInterface::Instance.reset();
}

namespace {
std::atomic<bool> TakePortAtListen{false};
std::unique_ptr<PortSquatter> LateSquatter;

bool BoundToAddonPort(int Fd) {
    sockaddr_in Address{};
    socklen_t Size = sizeof Address;
    return getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &Size) == 0 && Address.sin_family == AF_INET &&
           ntohs(Address.sin_port) == AddonPort;
}
} // namespace

// Every listen of this test program, the messaging library's among them,
// comes here first, so a test can have another program take the port just
// after the library bound it and before it listens.
extern "C" int listen(int Fd, int Backlog) noexcept {
    static const auto Real = reinterpret_cast<int (*)(int, int)>(dlsym(RTLD_NEXT, "listen"));
    if (BoundToAddonPort(Fd) && TakePortAtListen.exchange(false))
        LateSquatter = std::make_unique<PortSquatter>(AddonPort);
    return Real(Fd, Backlog);
}

// The port is taken at the last moment, when it would have been free for any
// check made before: the program says so all the same, once.
TEST_F(LifecycleTest, APortTakenAsTheConnectionListensIsAnError) {
    TakePortAtListen = true;
    StreamdeckInterface::Init();
    ASSERT_TRUE(LateSquatter);
    EXPECT_EQ(LateSquatter->Error(), 0) << std::strerror(LateSquatter->Error());
    LateSquatter.reset();
    ExpectOneErrorForThePort(Errors());
    StreamdeckInterface::Instance.reset();
}
