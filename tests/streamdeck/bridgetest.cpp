/*
 * Implements the fixture behind the Stream Deck bridge tests and the probes they use. SetUp takes
 * a machine-wide lock, redirects standard output and error into files, loads two simulated units
 * and points the add-on's report files into a scratch folder through environment variables.
 * TearDown undoes this in reverse order, replaying captured output last. PortSquatter and
 * LeaveConnectionLingering set up port conditions on loopback from outside the program. The free
 * functions read logs and ask the kernel about child processes.
 */
#include "bridgetest.h"

#include "mainwindow.h"
#include "program_shell.h"
#include "sim_network.h"

#include "TamselSim.h"

#include <QFile>
#include <QJsonDocument>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// The names SetAddon turns into TAMSEL_ADDON_ variables; SetUp and TearDown clear each one so no
// value carries over between tests.
const char* const AddonSettings[] = {"PIDFILE", "LOG", "STDERR", "PREFS", "MODE", "DELAY", "REPLY", "EXITNOW"};

std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

void FlushStreams() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

} // namespace

// Saved keeps the real descriptor at number 10 or above, close-on-exec so children never inherit
// it. Streams are flushed first so earlier buffered text goes to the real descriptor. O_APPEND
// lets every thread and child add to the end of the file.
DescriptorCapture::DescriptorCapture(int Fd, std::string Path)
    : Descriptor(Fd), File(std::move(Path)), Saved(fcntl(Fd, F_DUPFD_CLOEXEC, 10)) {
    FlushStreams();
    const int Target = open(File.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    dup2(Target, Descriptor);
    close(Target);
}

// Flushes so buffered text reaches the file, restores the real descriptor, then replays the whole
// file onto it.
DescriptorCapture::~DescriptorCapture() {
    FlushStreams();
    dup2(Saved, Descriptor);
    close(Saved);
    const std::string Caught = ReadFile(File);
    if (write(Descriptor, Caught.data(), Caught.size()) < 0)
        std::perror("replaying captured output");
}

// Flushing first also picks up text still buffered in cout or stdio.
std::string DescriptorCapture::Text() const {
    FlushStreams();
    return ReadFile(File);
}

void BridgeTest::SetUp() {
    // ctest's resource lock covers one run only; other builds' runs wait here,
    // so no add-on answers another run's bridge.
    PortLock = open("/tmp/tamsel-streamdeck-port-9705.lock", O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(PortLock, 0) << std::strerror(errno);
    ASSERT_EQ(flock(PortLock, LOCK_EX), 0) << std::strerror(errno);
    ASSERT_TRUE(Scratch.isValid());
    Stdout = std::make_unique<DescriptorCapture>(STDOUT_FILENO, Scratch.filePath("stdout").toStdString());
    Stderr = std::make_unique<DescriptorCapture>(STDERR_FILENO, Scratch.filePath("stderr").toStdString());

    SimNetwork::UnitDef First, Second;
    First.GUID = "bridge-unit-first";
    First.IP = FirstHost;
    First.Nickname = "First";
    Second.GUID = "bridge-unit-second";
    Second.IP = SecondHost;
    std::string Error;
    ASSERT_TRUE(SimNetwork::Load({First, Second}, Error)) << Error;
    TamselSim::SetManualClock(true);

    // Clears every setting first, so values inherited from the environment reach no add-on; then
    // points the four report settings into Scratch.
    for (const char* Name : AddonSettings)
        SetAddon(Name, "");
    SetAddon("PIDFILE", Scratch.filePath("addon.pid").toUtf8().constData());
    SetAddon("LOG", Scratch.filePath("requests.jsonl").toUtf8().constData());
    SetAddon("STDERR", Scratch.filePath("addon.stderr").toUtf8().constData());
    SetAddon("PREFS", Scratch.filePath("prefs.json").toUtf8().constData());
}

void BridgeTest::TearDown() {
    // The bridge goes first, ending its add-on, before the windows go and before NoChildLeft
    // checks for children.
    StreamdeckInterface::Instance.reset();
    QObject::disconnect(QuitHandler);
    Shell.reset();
    RunDeferredDeletes();
    EXPECT_TRUE(NoChildLeft());
    for (const char* Name : AddonSettings)
        SetAddon(Name, "");
    // The captures are reset last, so everything logged while tearing down is replayed too.
    Stderr.reset();
    Stdout.reset();
    if (PortLock >= 0)
        close(PortLock);
}

void BridgeTest::SetAddon(const char* Name, const char* Value) {
    const std::string Variable = std::string("TAMSEL_ADDON_") + Name;
    // An empty value unsets the variable instead: SetAddon("MODE", "") removes TAMSEL_ADDON_MODE.
    if (*Value)
        setenv(Variable.c_str(), Value, 1);
    else
        unsetenv(Variable.c_str());
}

void BridgeTest::StartProgram() {
    StreamdeckInterface::Init();
    // The old shell is destroyed before the new one is built, so two shells never exist at once.
    Shell.reset();
    Shell = std::make_unique<ProgramShell>();
    // Only one about-to-quit connection exists at any time.
    QObject::disconnect(QuitHandler);
    QuitHandler = StreamdeckInterface::ConnectQuitHandler(*QCoreApplication::instance());
}

void BridgeTest::OpenBothUnits() {
    ASSERT_NE(Shell->OpenUnitView(FirstHost), nullptr);
    ASSERT_NE(Shell->OpenUnitView(SecondHost), nullptr);
    ASSERT_EQ(Tabs()->currentIndex(), 0);
}

void BridgeTest::Quit() {
    Action("actionQuit")->trigger();
    EXPECT_EQ(RunEventLoopGuarded(), 0);
}

void BridgeTest::ExpectBridgeKeptUntilDestroyed(pid_t Addon) {
    Quit();
    ASSERT_TRUE(StreamdeckInterface::Instance);
    EXPECT_NE(LogLine(Output(), "Command exitnow failed"), "");
    EXPECT_TRUE(StreamdeckInterface::Instance->ProcessRunning);

    StreamdeckInterface::Instance.reset();
    EXPECT_TRUE(ProcessGone(Addon));
    const std::string Out = Output();
    EXPECT_NE(LogLine(Out, "Ending StreamDeck subprocess"), "");
    EXPECT_NE(LogLine(Out, EndedBy(Addon, SIGTERM)), "") << Out;
}

bool BridgeTest::WaitForAddonConnected() const {
    return WaitFor(
        [] {
            const auto& Bridge = StreamdeckInterface::Instance;
            return Bridge && Bridge->Connection && Bridge->Connection->IsConnected();
        },
        20000);
}

bool BridgeTest::WaitUntilNotRunning() const {
    // Expects the bridge to exist; Instance is not checked here.
    return WaitFor([] { return !StreamdeckInterface::Instance->ProcessRunning; }, 20000);
}

pid_t BridgeTest::AddonPid() const {
    pid_t Pid = 0;
    WaitFor(
        [&] {
            // A missing or still empty file reads as 0, so the wait goes on until a positive pid
            // is there.
            Pid = std::atoi(ReadFile(Scratch.filePath("addon.pid").toStdString()).c_str());
            return Pid > 0;
        },
        20000);
    return Pid;
}

std::vector<QJsonObject> BridgeTest::Requests() const {
    std::vector<QJsonObject> Found;
    QFile Log(Scratch.filePath("requests.jsonl"));
    if (!Log.open(QIODevice::ReadOnly))
        return Found;
    // Each line is parsed separately; a line that is not a JSON object yields an empty object.
    while (!Log.atEnd())
        Found.push_back(QJsonDocument::fromJson(Log.readLine()).object());
    return Found;
}

std::string BridgeTest::AddonErrors() const {
    std::istringstream Lines(ReadFile(Scratch.filePath("addon.stderr").toStdString()));
    std::string Kept, Line;
    while (std::getline(Lines, Line))
        if (Line.rfind("This plugin does not support ", 0) != 0)
            Kept += Line + "\n";
    return Kept;
}

QAction* BridgeTest::Action(const char* Name) const {
    return Shell->Window->findChild<QAction*>(Name);
}

QTabWidget* BridgeTest::Tabs() const {
    return Shell->Window->findChild<QTabWidget*>("TamselTabs");
}

std::string BridgeTest::SdFolder() {
    return QCoreApplication::applicationDirPath().toStdString() + "/sd";
}

namespace {

sockaddr_in Loopback(uint16_t Port) {
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(Port);
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return Address;
}

int ListenOnLoopback(uint16_t Port) {
    const int Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int On = 1;
    const sockaddr_in At = Loopback(Port);
    if (Fd < 0 || setsockopt(Fd, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On) != 0 ||
        bind(Fd, reinterpret_cast<const sockaddr*>(&At), sizeof At) != 0 || listen(Fd, 4) != 0) {
        // errno is saved across close, so the caller sees the error of the call that failed.
        const int Error = errno;
        if (Fd >= 0)
            close(Fd);
        errno = Error;
        return -1;
    }
    return Fd;
}

} // namespace

PortSquatter::PortSquatter(uint16_t Port) {
    int Report[2];
    // The child reports its errno, 0 when listening, through this pipe.
    if (pipe2(Report, O_CLOEXEC) != 0) {
        Failure = errno;
        return;
    }
    Pid = fork();
    if (Pid == 0) {
        // Only calls that are safe after a fork here: this process has threads.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int Error = ListenOnLoopback(Port) < 0 ? errno : 0;
        if (write(Report[1], &Error, sizeof Error) != static_cast<ssize_t>(sizeof Error) || Error != 0)
            _exit(1);
        // The child keeps the port until the destructor kills it.
        for (;;)
            pause();
    }
    // Closing our write end first makes read return 0 when the child exits without writing, which
    // is reported as ECHILD.
    close(Report[1]);
    if (Pid < 0 || read(Report[0], &Failure, sizeof Failure) != static_cast<ssize_t>(sizeof Failure))
        Failure = Pid < 0 ? errno : ECHILD;
    close(Report[0]);
}

PortSquatter::~PortSquatter() {
    if (Pid > 0) {
        kill(Pid, SIGKILL);
        // Reaping the child keeps NoChildLeft true afterwards.
        waitpid(Pid, nullptr, 0);
    }
}

bool LeaveConnectionLingering(uint16_t Port) {
    const int Listener = ListenOnLoopback(Port);
    const int Client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in At = Loopback(Port);
    bool Lingering = false;
    if (Listener >= 0 && Client >= 0 && connect(Client, reinterpret_cast<const sockaddr*>(&At), sizeof At) == 0) {
        // Our side closes first, so it is ours that waits out TIME-WAIT on Port.
        const int Accepted = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        // The accepted socket's local port is Port, so closing it first puts Port's side into
        // TIME-WAIT.
        close(Accepted);
        char Byte;
        // read returning 0 shows the client saw that close; true only then and when accept worked.
        Lingering = Accepted >= 0 && read(Client, &Byte, 1) == 0;
    }
    for (int Fd : {Client, Listener})
        if (Fd >= 0)
            close(Fd);
    return Lingering;
}

std::string LogLine(const std::string& Output, const std::string& Message) {
    std::istringstream Lines(Output);
    std::string Line;
    while (std::getline(Lines, Line))
        if (Line.size() >= Message.size() && Line.compare(Line.size() - Message.size(), Message.size(), Message) == 0)
            return Line;
    return "";
}

std::string Exited(pid_t Pid, int Status) {
    return "Process " + std::to_string(Pid) + " exited with status " + std::to_string(Status);
}

std::string EndedBy(pid_t Pid, int Signal) {
    return "Process " + std::to_string(Pid) + " ended by signal " + std::to_string(Signal);
}

int Occurrences(const std::string& Text, const std::string& Part) {
    int Count = 0;
    // Counts matches that do not overlap: "aa" in "aaaa" counts 2.
    for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + Part.size()))
        ++Count;
    return Count;
}

bool ProcessGone(pid_t Pid) {
    // Signal 0 only tests whether the pid exists; a zombie still does, so a child counts as gone
    // only once reaped.
    return kill(Pid, 0) != 0 && errno == ESRCH;
}

bool NoChildLeft() {
    siginfo_t Info{};
    // WNOWAIT leaves any ended child waitable and WNOHANG returns at once; only ECHILD, meaning no
    // children at all, gives true.
    return waitid(P_ALL, 0, &Info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
}
