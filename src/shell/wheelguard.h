#pragma once
// Settings that a passing wheel must not change. Qt's boxes and sliders take
// every wheel notch over them, with or without the keyboard focus: a hand
// scrolling past a preset's live values, a pane's sizing or the builder's
// choices would change them unseen. A guarded control takes the wheel only
// while it has the keyboard focus (a click or Tab gives it, the wheel does
// not); otherwise the wheel goes on to its parent, which may scroll.

class QWidget;

void GuardAgainstWheel(QWidget* Control);
// Guards every combo box, spin box and slider of Root, Root included (not
// its scroll bars, whose wheel scrolls).
void GuardSettingsAgainstWheel(QWidget* Root);
