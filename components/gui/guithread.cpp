#include "guithread.h"

#include "moduledata.h"
#include "prefsdialog.h"
#include "shell/appstyle.h"

#include <QApplication>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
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

void ThreadFunc(std::atomic<bool>* Ready) {
    auto* app = new QApplication(pdfakeargc, pdfakeargv);
    ApplyApplicationFont(*app);
    {
        std::lock_guard<std::mutex> lock(AppMutex);
        RunningApp = app;
    }
    Ready->store(true); // Ready dies with InitGUI's call: not touched again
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

void StartGuiThread() {
    // The thread's application would be a second one: Qt has one per process.
    if (QCoreApplication::instance() != nullptr) {
        throw std::runtime_error("a Qt application already exists in this process");
    }
    std::atomic<bool> ready{false};
    Thread = new std::thread(ThreadFunc, &ready);
    while (!ready.load()) {
        std::this_thread::yield();
    }
}

void EndGuiThread() {
    if (Thread == nullptr || !Thread->joinable()) {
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
