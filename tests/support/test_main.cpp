#include "main/startup.h"
#include "platform/forms.h"
#include "platform/webbrowser.h"

#include <QApplication>
#include <QLocale>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // As the program does: the engine posts without OpenGL, and the tests see
    // the program's own handling of a file-size limit.
    PrepareApplication();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    InitApplication();
#ifndef TARNFLY_TEST_ENGINE
    // Only the end-to-end binary starts the browser engine (it needs its
    // sandbox settings); here page loads are recorded, not performed.
    TWebBrowser::SetEngineEnabled(false);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
