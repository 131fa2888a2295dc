#pragma once
// The bridge to the Stream Deck add-on, a Python program installed (when at
// all) in "sd" beside the program with its own interpreter. The bridge starts
// it as a child process on a worker thread and sends it commands as task
// messages on port 9705: show or hide its preferences window ("togglegui"),
// follow a unit ("ch_ip" with the unit's address) and exit ("exitnow"). The
// add-on answers each with one boolean.
//
// Threads: the GUI thread makes the bridge, sends every command and ends it;
// the worker thread starts the add-on and waits for it. They share only
// ProcessRunning (and the child process, which locks itself).

#include "core/childprocess.h"

#include "HRLP.h"

#include <QMetaObject>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class QCoreApplication;

class StreamdeckInterface {
public:
    // The one bridge, made by Init; Terminate clears it.
    static std::unique_ptr<StreamdeckInterface> Instance;
    // Makes a new bridge, which starts the add-on when it is installed. An
    // earlier bridge is destroyed first, so its add-on has ended and its port
    // is free before the new one listens.
    static void Init();
    // On App's about-to-quit notification, Terminate on the bridge when there
    // is one.
    static QMetaObject::Connection ConnectQuitHandler(QCoreApplication& App);

    // An add-on still running (a Terminate that failed, or none at all) is
    // ended with SIGTERM, then SIGKILL; then the worker is joined and the
    // connection dropped.
    ~StreamdeckInterface();
    StreamdeckInterface(const StreamdeckInterface&) = delete;
    StreamdeckInterface& operator=(const StreamdeckInterface&) = delete;

    // Shows or hides the add-on's preferences window. False without sending
    // when the add-on is absent or not running, and when it does not confirm.
    bool ToggleGUI();
    // Tells the add-on to work with the unit at IP; false as for ToggleGUI.
    bool SetTargetIP(const std::string& IP);
    // Tells the add-on to exit, waits for it and destroys the bridge (this
    // object), clearing Instance; true then. When the running add-on does not
    // confirm, returns false and the bridge stays.
    bool Terminate();
    // Sends Command with an optional Argument and waits for the answer (up to
    // the task time-out); true when the add-on answered one boolean true.
    // False without sending when the add-on is not running.
    bool SendRequest(const std::string& Command, const std::string* Argument);

    // Listens on port 9705 when the add-on is present; null otherwise.
    std::unique_ptr<HRLP::Connection> Connection;
    // Starts the add-on and waits for it; null when the add-on is absent.
    std::unique_ptr<std::thread> ProcessThread;
    // Whether the add-on's script exists; set once by the constructor.
    bool AddonPresent = false;
    // True while the worker runs the add-on's process; written by the worker only.
    std::atomic<bool> ProcessRunning{false};

private:
    StreamdeckInterface();
    bool Running() const { return AddonPresent && ProcessRunning; }
    // After "exitnow" failed: whether the add-on has ended (or, having dropped
    // a connection it had, ends within the exit wait) rather than refused.
    bool EndedInsteadOfAnswering(bool WasConnected);
    // The add-on only answers: whatever else it sent (plain messages, task
    // requests) is dropped rather than left to fill the connection's queues.
    void DropUnrequested();
    // Joins a started worker, then drops it and the connection.
    void StopWorker();

    ChildProcess Process;
};
