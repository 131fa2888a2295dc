#pragma once
// Unit texts in widgets that must keep the window's layout: tab titles and
// one-line labels show a long text elided, with the whole text as tool tip,
// and show every text as given (core/displaytext.h).

class QLabel;
class QString;
class QTabBar;

// Sets the title of tab Index: on one line (DisplayText::OneLine), "&" shows
// as itself, a title wider than 32 average characters is elided with the
// whole of it as the tab's tool tip, and the title as given is kept as the
// tab's data (TabTitle).
void SetTabTitle(QTabBar* Bar, int Index, const QString& Title);
// The title of tab Index as SetTabTitle was given it; the shown text when
// SetTabTitle never set it.
QString TabTitle(const QTabBar* Bar, int Index);

// Shows RichPrefix (rich text) followed by Plain in Label on one line, Plain
// elided to the label's width, with the whole of Plain as tool tip when it
// is elided. The label stops asking for the width of its text, so a long text
// never widens the window; it elides anew whenever it is resized or shown.
void ShowElided(QLabel* Label, const QString& RichPrefix, const QString& Plain);
// Shows a text of the program's own in a label that ShowElided also serves,
// and keeps the label wide enough to show it whole.
void ShowWhole(QLabel* Label, const QString& Plain);
