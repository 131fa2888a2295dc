#pragma once
// Helpers shared by the widget tests.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

class QColor;
class QMenu;
class QPalette;
class QString;
class QWidget;

// Shows a QString in GoogleTest's failure messages as its text.
void PrintTo(const QString& Text, std::ostream* Out);

// The text a tool tip shows: Qt reads one that looks like markup as rich text.
QString ToolTipAsShown(const QString& ToolTip);

// WCAG's contrast ratio of two colours, 1 to 21.
double Contrast(const QColor& A, const QColor& B);

// Runs Open, which must pop up a context menu, and lets Choose act on that
// menu while it runs; the menu is closed afterwards.
void WithContextMenu(const std::function<void()>& Open, const std::function<void(QMenu&)>& Choose);

// The program's dark style sheet on the application while it exists.
class DarkStyleSheet {
public:
    DarkStyleSheet();
    ~DarkStyleSheet();
    DarkStyleSheet(const DarkStyleSheet&) = delete;
    DarkStyleSheet& operator=(const DarkStyleSheet&) = delete;

private:
    std::unique_ptr<QPalette> Before;
};

// What Action writes to standard output or standard error. Each write must end
// a line: a line written in pieces fails the test.
std::string CaptureStdout(const std::function<void()>& Action);
std::string CaptureStderr(const std::function<void()>& Action);

// Whether some part of a captured Text matches the regular expression Pattern.
bool ContainsMatch(const std::string& Text, const std::string& Pattern);

// One notch of the wheel over Control, up or down; whether Control took it.
bool Notch(QWidget* Control, bool Up);
// A notch each way over Control; whether either changed what it shows (a
// slider's or spin box's value, a list's or tab bar's current index).
bool WheelChanges(QWidget* Control);

// Runs the application's event loop until it ends (at most 5 s) and returns
// its exit code; 7 when only the guard ended it. A quit request left over from
// a window closed while no loop ran is dropped first.
int RunEventLoopGuarded();
