#include "shell/appstyle.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QTextStream>

#include <iostream>

void InitTamselResources() {
    Q_INIT_RESOURCE(icons);
    Q_INIT_RESOURCE(darkstyle);
}

bool ApplyStyleSheet(QApplication& App, const QString& ResourcePath) {
    QFile Sheet(ResourcePath);
    if (!Sheet.exists() || !Sheet.open(QFile::ReadOnly | QFile::Text)) {
        // A plain line, not a log line: its exact text is part of the program's output.
        std::cout << "Error opening dark style sheet" << std::endl;
        return false;
    }
    QTextStream Stream(&Sheet);
    App.setStyleSheet(Stream.readAll());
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
