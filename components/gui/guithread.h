#pragma once
// The GUI thread of the Kelvane module: it owns every Qt object of the module
// (application, preferences window, poll timer) from start to end.

namespace Kelvane {

// Whether the thread has been started (it may have ended, or failed, since).
bool GuiThreadStarted();

// Throws std::runtime_error with Qt's message if the thread could not make
// its application.
void ThrowIfGuiThreadFailed();

// Starts the thread and returns once its application object and font exist.
// Called with the interpreter lock held: the thread needs the lock only after
// that point, to build the window from the preferences object. Throws
// std::runtime_error, starting nothing, when the process has a Qt application
// already (the add-on's own), and with Qt's message when Qt cannot make the
// application (no display, say): that thread then stays, idle, for the rest
// of the process.
void StartGuiThread();

// Makes the thread's event loop return and waits until the thread has deleted
// its Qt objects and ended. Call without the interpreter lock: the thread may
// be waiting for it.
void EndGuiThread();

} // namespace Kelvane
