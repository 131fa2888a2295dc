#pragma once
// Helpers shared by the widget tests.

#include <functional>
#include <iosfwd>
#include <string>

class QMenu;

// Runs Open, which must pop up a context menu, and lets Choose act on that
// menu while it runs; the menu is closed afterwards.
void WithContextMenu(const std::function<void()>& Open, const std::function<void(QMenu&)>& Choose);

// What Action writes to standard output or standard error.
std::string CaptureStdout(const std::function<void()>& Action);
std::string CaptureStderr(const std::function<void()>& Action);
