#pragma once

class QApplication;
class QFont;
class QString;

// The compiled-in resources of the program (icons and dark style sheet).
// Resources of a static library must be registered once by the program.
void InitTamselResources();

// Makes the style sheet at ResourcePath the application's style sheet. When the
// resource does not exist, writes "Error opening dark style sheet" to standard
// output and leaves the toolkit's own style; returns whether it was applied.
// Links take a colour of the sheet that is readable on its background.
bool ApplyStyleSheet(QApplication& App, const QString& ResourcePath);

// The program's font of that size: default family, antialiasing preferred.
QFont ProgramFont(int PointSize);

// The application font: ProgramFont(10).
void ApplyApplicationFont(QApplication& App);
