// Shared with the add-on's preferences window, which has resources of its own:
// the program's are registered in resources.cpp.
#include "shell/appstyle.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QPalette>
#include <QTextStream>

#include <iostream>

namespace {

// The dark style sheet's accent (its selected tabs' underline), readable on
// its background (contrast 5.2:1).
const QColor DarkStyleLinkColour("#259AE9");

} // namespace

bool ApplyStyleSheet(QApplication& App, const QString& ResourcePath) {
    QFile Sheet(ResourcePath);
    if (!Sheet.exists() || !Sheet.open(QFile::ReadOnly | QFile::Text)) {
        // A plain line, not a log line: its exact text is part of the program's output.
        std::cout << "Error opening dark style sheet" << std::endl;
        return false;
    }
    QTextStream Stream(&Sheet);
    App.setStyleSheet(Stream.readAll());
    // The sheet leaves links the toolkit's blue, hardly readable on its dark
    // background: they take the sheet's own accent colour.
    QPalette Palette = App.palette();
    for (const auto Role : {QPalette::Link, QPalette::LinkVisited})
        Palette.setColor(Role, DarkStyleLinkColour);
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
