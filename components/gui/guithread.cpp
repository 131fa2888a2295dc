#include "guithread.h"

#include "moduledata.h"
#include "prefsdialog.h"
#include "shell/appstyle.h"

#include <QApplication>
#include <QTimer>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace Kelvane {
namespace {

// The application object's arguments. It keeps referring to the count for its
// whole life, hence static storage.
int pdfakeargc = 1;
char pdfakename[] = "TamselStreamDeck";
char* pdfakeargv[] = {pdfakename, nullptr};

// Never destroyed with the module's static storage: the thread has been
// joined by the interpreter's exit handler, or the process is ending anyway.
std::thread* Thread = nullptr;

// How the thread's start went, told by the thread to the caller waiting in
// StartGuiThread, which owns it.
struct Startup {
    enum class State { Starting, Ready, Failed };
    std::atomic<State> Now{State::Starting};
    std::string Failure; // Qt's fatal message; written before Now becomes Failed
};

// Qt's message when it could not make the application (no display, say); set
// by StartGuiThread once the thread has told it.
std::optional<std::string> StartFailure;

// The GUI thread's start while it makes its application, for the handler below.
thread_local Startup* StartingUp = nullptr;
QtMessageHandler OtherMessages = nullptr;

// Qt ends the process after a fatal message, as when the application cannot
// connect to a display. Made while the GUI thread makes its application, such
// a message goes to the caller of Init instead, and the GUI thread, which
// could neither return into Qt nor unwind through it, waits for the process to
// end. Every other message goes where it went before.
void StartupMessages(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
    if (Type != QtFatalMsg || StartingUp == nullptr) {
        OtherMessages(Type, Context, Message);
        return;
    }
    StartingUp->Failure = Message.toStdString();
    StartingUp->Now.store(Startup::State::Failed);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(24));
    }
}

// The running application object, for posting the request to quit. Guarded:
// the thread deletes the application when its loop ends.
std::mutex AppMutex;
QApplication* RunningApp = nullptr;

// Every 100 ms: follows ShowDialog. A window that comes back on screen is
// reloaded, so edits that were never saved are dropped.
void Poll(PrefsDialog& Window) {
    if (!ShowDialog.load()) {
        Window.hide();
        return;
    }
    const bool wasVisible = Window.isVisible();
    Window.show();
    if (!wasVisible) {
        Window.LoadFromPrefs();
        Window.raise();
    }
}

void ThreadFunc(Startup* Start) {
    StartingUp = Start;
    OtherMessages = qInstallMessageHandler(StartupMessages);
    auto* app = new QApplication(pdfakeargc, pdfakeargv);
    ApplyApplicationFont(*app);
    qInstallMessageHandler(OtherMessages);
    StartingUp = nullptr;
    {
        std::lock_guard<std::mutex> lock(AppMutex);
        RunningApp = app;
    }
    Start->Now.store(Startup::State::Ready); // Start dies with InitGUI's call: not touched again
    ApplyStyleSheet(*app, ":qdarkstyle/style.qss");

    auto* window = new PrefsDialog();
    window->LoadFromPrefs();
    auto* poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, [window] { Poll(*window); });
    poll->start(100);

    app->exec();

    delete poll;
    delete window;
    {
        std::lock_guard<std::mutex> lock(AppMutex);
        RunningApp = nullptr;
    }
    delete app;
}

} // namespace

bool GuiThreadStarted() {
    return Thread != nullptr;
}

void ThrowIfGuiThreadFailed() {
    if (StartFailure) {
        throw std::runtime_error(*StartFailure);
    }
}

void StartGuiThread() {
    // The thread's application would be a second one: Qt has one per process.
    if (QCoreApplication::instance() != nullptr) {
        throw std::runtime_error("a Qt application already exists in this process");
    }
    Startup start;
    Thread = new std::thread(ThreadFunc, &start);
    while (start.Now.load() == Startup::State::Starting) {
        std::this_thread::yield();
    }
    if (start.Now.load() == Startup::State::Failed) {
        StartFailure = start.Failure;
        ThrowIfGuiThreadFailed();
    }
}

void EndGuiThread() {
    // A thread that could not make its application never ends.
    if (Thread == nullptr || !Thread->joinable() || StartFailure) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(AppMutex);
        if (RunningApp != nullptr) {
            QMetaObject::invokeMethod(
                RunningApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        }
    }
    Thread->join();
}

} // namespace Kelvane
