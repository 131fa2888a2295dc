#pragma once
// The program's bridge to the Stream Deck add-on, end to end: the bridge
// started as main() starts it, then the main window on two simulated units and
// the about-to-quit handler. The program finds the add-on beside the test
// executable (see CMakeLists.txt for the folders). The stand-in add-on reports
// to files in a scratch folder; what the program writes on standard output and
// error, from any thread, is captured at the descriptors.

#include "shelltest.h"
#include "streamdeck_interface.h"

#include <QAction>
#include <QJsonObject>
#include <QTabWidget>
#include <QTemporaryDir>

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A descriptor (standard output or error) redirected to a file while this
// lives, for every thread and child process; at the end what it caught is
// written to the real descriptor, so a failing test shows it.
class DescriptorCapture {
public:
    DescriptorCapture(int Descriptor, std::string File);
    ~DescriptorCapture();
    DescriptorCapture(const DescriptorCapture&) = delete;
    DescriptorCapture& operator=(const DescriptorCapture&) = delete;

    // Everything written so far.
    std::string Text() const;

private:
    int Descriptor;
    std::string File;
    int Saved;
};

class BridgeTest : public ::testing::Test {
protected:
    static constexpr const char* FirstHost = "127.0.0.1";
    static constexpr const char* SecondHost = "127.0.0.2";

    void SetUp() override;
    // Destroys a bridge that is left (ending its add-on) and the windows, and
    // checks that no child process is left.
    void TearDown() override;

    // Sets TAMSEL_ADDON_<Name> for add-ons started from now on.
    static void SetAddon(const char* Name, const char* Value);
    // The bridge, then the main window and the about-to-quit handler, in the
    // order main() makes them.
    void StartProgram();
    // Opens a tab for each unit; the first one's becomes the current tab.
    void OpenBothUnits();
    // Quits as the File menu does and runs the event loop until it ends, so
    // the about-to-quit handler runs.
    void Quit();

    // Quitting finds the add-on running but gets no confirmation: the bridge
    // stays until it is destroyed (for the program, after main returns),
    // which ends the add-on with SIGTERM.
    void ExpectBridgeKeptUntilDestroyed(pid_t Addon);

    bool WaitForAddonConnected() const;
    bool WaitUntilNotRunning() const;
    // The add-on's pid once it has written it; 0 when it did not in time.
    pid_t AddonPid() const;
    // The requests the add-on logged, in order.
    std::vector<QJsonObject> Requests() const;
    // The add-on's standard error, without the offscreen platform's notes.
    std::string AddonErrors() const;
    std::string Output() const { return Stdout->Text(); }
    std::string Errors() const { return Stderr->Text(); }

    QAction* Action(const char* Name) const;
    QTabWidget* Tabs() const;

    // Where the add-on is installed, as the bridge builds its paths.
    static std::string SdFolder();

    // Held for the whole test: bridge tests of every build on this machine
    // share port 9705 and take turns.
    int PortLock = -1;
    QTemporaryDir Scratch;
    std::unique_ptr<DescriptorCapture> Stdout;
    std::unique_ptr<DescriptorCapture> Stderr;
    std::unique_ptr<ProgramShell> Shell;
    QMetaObject::Connection QuitHandler;
};

// Another program listening on a loopback port, as programs do: with
// SO_REUSEADDR, so connections of earlier tests lingering there in TIME-WAIT
// do not keep it out. It goes with this object.
class PortSquatter {
public:
    explicit PortSquatter(uint16_t Port);
    ~PortSquatter();
    PortSquatter(const PortSquatter&) = delete;
    PortSquatter& operator=(const PortSquatter&) = delete;

    // 0 once it listens, else the errno value of its failure.
    int Error() const { return Failure; }

private:
    pid_t Pid = -1;
    int Failure = 0;
};

// Leaves a connection of ours on 127.0.0.1 at Port in TIME-WAIT, as an earlier
// test's add-on connection does; true once it is there.
bool LeaveConnectionLingering(uint16_t Port);

// The whole log line the program writes for Message, or "" when none.
std::string LogLine(const std::string& Output, const std::string& Message);
// The log messages of the add-on's process ending.
std::string Exited(pid_t Pid, int Status);
std::string EndedBy(pid_t Pid, int Signal);
int Occurrences(const std::string& Text, const std::string& Part);
// Whether the process has ended and been reaped.
bool ProcessGone(pid_t Pid);
// Whether this process has no child process at all, running or unreaped.
bool NoChildLeft();
