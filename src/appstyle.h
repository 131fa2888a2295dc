#pragma once

class QApplication;
class QString;

// The compiled-in resources of the program (icons and dark style sheet).
// Resources of a static library must be registered once by the program.
void InitTamselResources();

// Makes the style sheet at ResourcePath the application's style sheet. When the
// resource does not exist, writes "Error opening dark style sheet" to standard
// output and leaves the toolkit's own style; returns whether it was applied.
bool ApplyStyleSheet(QApplication& App, const QString& ResourcePath);

// The application font: default family, 10 points, antialiased.
void ApplyApplicationFont(QApplication& App);
