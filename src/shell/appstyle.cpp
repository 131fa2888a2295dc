// Shared with the add-on's preferences window, which has resources of its own:
// the program's are registered in resources.cpp.
#include "shell/appstyle.h"

#include "core/log.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QPalette>
#include <QTextStream>

#include <iostream>

namespace {

// The dark style sheet's accent (its selected tabs' underline), readable on
// its background (contrast 5.2:1): links and the keyboard focus take it.
const QColor DarkStyleAccent("#259AE9");

// The sheet marks the keyboard focus in a dark blue that hardly shows on its
// background, and not at all on buttons and check boxes: the focused widget
// gets a frame in the accent colour instead. Check boxes keep a transparent
// frame otherwise, and buttons give the frame's width from their padding, so
// that nothing moves when the focus does.
const char* const FocusRules = R"(
QLineEdit:focus, QAbstractSpinBox:focus, QComboBox:focus, QTextEdit:focus, QPlainTextEdit:focus,
QTreeView:focus, QListView:focus, QTableView:focus {
  border: 1px solid %1;
}
QPushButton:focus {
  border: 1px solid %1;
  padding: 1px;
}
QCheckBox, QRadioButton {
  border: 1px solid transparent;
}
QCheckBox:focus, QRadioButton:focus {
  border: 1px solid %1;
}
QSlider::handle:horizontal:focus, QSlider::handle:vertical:focus {
  background: %1;
  border: 1px solid %1;
}
)";

} // namespace

bool ApplyStyleSheet(QApplication& App, const QString& ResourcePath) {
    QFile Sheet(ResourcePath);
    if (!Sheet.exists() || !Sheet.open(QFile::ReadOnly | QFile::Text)) {
        // A plain line, not a log line: its exact text is part of the program's output.
        Log::PlainLine(std::cout) << "Error opening dark style sheet";
        return false;
    }
    QTextStream Stream(&Sheet);
    App.setStyleSheet(Stream.readAll() + QString(FocusRules).arg(DarkStyleAccent.name()));
    // The sheet leaves links the toolkit's blue, hardly readable on its dark
    // background: they take the sheet's own accent colour.
    QPalette Palette = App.palette();
    for (const auto Role : {QPalette::Link, QPalette::LinkVisited})
        Palette.setColor(Role, DarkStyleAccent);
    App.setPalette(Palette);
    return true;
}

QFont ProgramFont(int PointSize) {
    QFont Font;
    Font.setFamily(Font.defaultFamily());
    Font.setPointSize(PointSize);
    Font.setStyleStrategy(QFont::PreferAntialias);
    return Font;
}

void ApplyApplicationFont(QApplication& App) {
    App.setFont(ProgramFont(10));
}
