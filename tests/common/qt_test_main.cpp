// Runs the area's tests inside one application object with the program's
// compiled-in resources.
#include "shell/appstyle.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int Argc, char** Argv) {
    QApplication App(Argc, Argv);
    InitTamselResources();
    ::testing::InitGoogleTest(&Argc, Argv);
    return RUN_ALL_TESTS();
}
