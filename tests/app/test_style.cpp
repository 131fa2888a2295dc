/*
 * Tests the application style. ApplyStyleSheet loads a style sheet from compiled-in resources and
 * returns whether it was applied. When the sheet is missing it prints an error on standard output
 * and leaves the toolkit style. The program's icons must be compiled in, and ApplyApplicationFont
 * must give a 10-point antialiased font.
 */
#include "qt_test_helpers.h"
#include "shell/appstyle.h"

#include <QApplication>
#include <QFile>
#include <QFont>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>

namespace {

// This dereferences qApp, so a QApplication must already exist when a test runs; none is made
// here.
QApplication& App() {
    return *qApp;
}

} // namespace

TEST(Style, DarkStyleSheetIsCompiledInAndApplied) {
    // The sheet is cleared first, so the checks below see only what this call applied.
    App().setStyleSheet("");
    bool Applied = false;
    EXPECT_EQ(CaptureStdout([&] { Applied = ApplyStyleSheet(App(), ":qdarkstyle/style.qss"); }), "");
    EXPECT_TRUE(Applied);
    EXPECT_TRUE(App().styleSheet().contains("QWidget"));
    // The sheet's icons resolve inside the program.
    EXPECT_TRUE(QFile::exists(":/qss_icons/dark/rc/checkbox_checked.png"));
}

TEST(Style, MissingSheetKeepsToolkitStyleAndSaysSo) {
    App().setStyleSheet("");
    bool Applied = true;
    EXPECT_EQ(CaptureStdout([&] { Applied = ApplyStyleSheet(App(), ":qdarkstyle/missing.qss"); }),
              "Error opening dark style sheet\n");
    EXPECT_FALSE(Applied);
    EXPECT_TRUE(App().styleSheet().isEmpty());
}

TEST(Style, ProgramIconsAreCompiledIn) {
    App();
    for (const char* Name :
         {"icon", "aboutlogo", "take", "pause", "end", "next", "prev", "goto10", "goto30", "folder", "playhead",
          "trim_start", "trim_end", "addpreset", "delpreset", "clonepreset", "editpreset", "reset", "up"}) {
        EXPECT_TRUE(QFile::exists(QString(":icons/%1.png").arg(Name))) << Name;
        // Both the ":icons/" and ":/icons/" spellings of each resource path must resolve.
        EXPECT_TRUE(QFile::exists(QString(":/icons/%1.png").arg(Name))) << Name;
    }
}

TEST(Style, ApplicationFontIsTenPointAntialiased) {
    ApplyApplicationFont(App());
    EXPECT_EQ(QApplication::font().pointSize(), 10);
    // PreferAntialias is masked out, since other strategy bits may also be set.
    EXPECT_EQ(QApplication::font().styleStrategy() & QFont::PreferAntialias, QFont::PreferAntialias);
}
