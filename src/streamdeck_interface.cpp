#include "streamdeck_interface.h"

#include "core/log.h"
#include "core/portprobe.h"

#include <QCoreApplication>
#include <QObject>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <vector>

std::unique_ptr<StreamdeckInterface> StreamdeckInterface::Instance;

namespace {

constexpr uint16_t AddonPort = 9705;
// Longest wait for one answer of the add-on, during which the GUI is blocked.
constexpr int64_t TaskTimeoutSecs = 5;
// How long an add-on that confirmed "exitnow" may take to exit.
constexpr std::chrono::seconds ExitWait(5);
// From SIGTERM to SIGKILL when the add-on has to be ended.
constexpr std::chrono::seconds EndGrace(2);

// The numbers the wait result is logged with: the process ended, or the wait failed.
constexpr unsigned long WaitEnded = 0;
constexpr unsigned long WaitFailed = 0xFFFFFFFF;

std::string ErrorText(int Error) {
    return std::system_category().message(Error);
}

// Runs Program with Arguments as Process and waits until it ends.
void ExecuteBinary(ChildProcess& Process, const std::string& Program, const std::vector<std::string>& Arguments) {
    const std::string SuperArgument = QuotedCommandLine(Program, Arguments);
    TLOG_DEBUG << "Final value of SuperArgument: " << SuperArgument;

    const int StartError = Process.Start(Program, Arguments);
    TLOG_DEBUG << "Call to CreateProcess() " << (StartError == 0 ? "succeeded" : "failed");
    if (StartError != 0) {
        TLOG_DEBUG << "Could not start " << Program << ": " << ErrorText(StartError);
        return;
    }

    const ChildProcess::Outcome Ended = Process.Wait();
    TLOG_DEBUG << "Got WaitForSingleObject result " << (Ended.Failed ? WaitFailed : WaitEnded);
    if (Ended.Failed) {
        TLOG_WARNING << "Failed to WaitForSingleObject, got error \"" << ErrorText(Ended.Error) << "\".";
    } else if (WIFEXITED(Ended.Status)) {
        TLOG_DEBUG << "Process " << Process.Pid() << " exited with status " << WEXITSTATUS(Ended.Status);
    } else if (WIFSIGNALED(Ended.Status)) {
        TLOG_DEBUG << "Process " << Process.Pid() << " ended by signal " << WTERMSIG(Ended.Status);
    }
}

} // namespace

void StreamdeckInterface::Init() {
    Instance.reset();
    Instance.reset(new StreamdeckInterface());
}

QMetaObject::Connection StreamdeckInterface::ConnectQuitHandler(QCoreApplication& App) {
    return QObject::connect(&App, &QCoreApplication::aboutToQuit, &App, [] {
        if (Instance)
            Instance->Terminate();
    });
}

StreamdeckInterface::StreamdeckInterface() {
    const std::string Folder = QCoreApplication::applicationDirPath().toUtf8().toStdString();
    const std::string Interpreter = Folder + "/sd/Python3/pythonw.exe";
    const std::string Script = Folder + "/sd/tamsel-streamdeck.pyc";

    struct stat ScriptStatus;
    if (stat(Script.c_str(), &ScriptStatus) != 0) {
        TLOG_DEBUG << "StreamDeck addon not available at path \"" << Script << "\", not launching.";
        return;
    }
    AddonPresent = true;
    Connection = std::make_unique<HRLP::Connection>(AddonPort);
    // Another program on the port would keep the add-on from ever reaching
    // us. The connection does not say whether it got the port: the system does.
    if (!ThisProcessListensOnLoopback(AddonPort)) {
        const int Error = LoopbackBindError(AddonPort);
        // A port free again by now was taken when the connection listened.
        TLOG_ERROR << "Cannot listen on port " << AddonPort
                   << " for the StreamDeck addon: " << ErrorText(Error != 0 ? Error : EADDRINUSE);
    }
    Connection->SetTaskTimeoutSecs(TaskTimeoutSecs);
    ProcessThread = std::make_unique<std::thread>([this, Interpreter, Script] {
        ProcessRunning = true;
        ExecuteBinary(Process, Interpreter, {Script});
        ProcessRunning = false;
    });
}

StreamdeckInterface::~StreamdeckInterface() {
    if (ProcessThread && Running())
        TLOG_DEBUG << "Ending StreamDeck subprocess";
    // Also keeps an add-on that is still starting from starting.
    Process.End(EndGrace);
    StopWorker();
}

void StreamdeckInterface::StopWorker() {
    if (ProcessThread)
        ProcessThread->join();
    ProcessThread.reset();
    Connection.reset();
}

bool StreamdeckInterface::ToggleGUI() {
    if (!Running())
        return false;
    TLOG_DEBUG << "Toggling StreamDeck GUI";
    return SendRequest("togglegui", nullptr);
}

bool StreamdeckInterface::SetTargetIP(const std::string& IP) {
    if (!Running())
        return false;
    TLOG_DEBUG << "Retargeting StreamDeck subprocess to IP " << IP;
    return SendRequest("ch_ip", &IP);
}

bool StreamdeckInterface::SendRequest(const std::string& Command, const std::string* Argument) {
    if (!ProcessRunning || !Connection) {
        TLOG_DEBUG << "Not sending command " << Command << ", process not running";
        return false;
    }
    static std::atomic<uint32_t> Counter{0};
    uint32_t TaskID = ++Counter;
    if (TaskID == 0) // after a wrap: 0 marks a message that is no task
        TaskID = ++Counter;
    const std::unique_ptr<HRLP::Message> Request(HRLP::Message::NewTask(TaskID));
    Request->Push_String(Command);
    if (Argument)
        Request->Push_String(*Argument);

    const std::unique_ptr<HRLP::Message> Reply(Connection->ExecTask(Request.get()));
    DropUnrequested();
    const bool Succeeded = Reply && Reply->VerifyTypes("b") && Reply->Pop_Bool();
    TLOG_DEBUG << "Command " << Command << " " << (Succeeded ? "succeeded" : "failed");
    return Succeeded;
}

void StreamdeckInterface::DropUnrequested() {
    while (std::unique_ptr<HRLP::Message>(Connection->Recv(false))) {
    }
    while (std::unique_ptr<HRLP::Message>(Connection->PopNextTaskRequest())) {
    }
}

bool StreamdeckInterface::EndedInsteadOfAnswering(bool WasConnected) {
    if (!ProcessRunning)
        return true;
    // An add-on that exits drops its connection first; its process ends once
    // its interpreter has shut down.
    return WasConnected && !Connection->IsConnected() && Process.WaitEnded(ExitWait);
}

bool StreamdeckInterface::Terminate() {
    bool Confirmed = false;
    if (Running()) {
        TLOG_DEBUG << "Asking StreamDeck subprocess to terminate";
        const bool WasConnected = Connection->IsConnected();
        Confirmed = SendRequest("exitnow", nullptr);
        // A command also fails when the add-on ended meanwhile: nothing is left to ask then.
        if (!Confirmed && !EndedInsteadOfAnswering(WasConnected))
            return false;
    }
    if (Confirmed) {
        if (!Process.WaitEnded(ExitWait)) {
            TLOG_WARNING << "StreamDeck subprocess confirmed exitnow but did not exit within " << ExitWait.count()
                         << " s, ending it";
            Process.End(EndGrace);
        }
    } else {
        TLOG_DEBUG << "StreamDeck subprocess is not running, not attempting to stop.";
        // A worker that had not yet started the add-on must not start it now.
        Process.End(EndGrace);
    }
    StopWorker();
    // Destroys this bridge.
    Instance.reset();
    return true;
}
