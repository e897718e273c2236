// Entry point of the tests that need a real window system (X11): drags, which the offscreen
// platform cannot make, and the X11 key scheme. Run on a virtual X server (xvfb-run). Standard
// locations are redirected and the home folder points at a temporary folder, as for the widget
// tests.
#include "workbench/App.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    // No session bus: the virtual X server has none, and libdbus, looking for one, keeps a buffer
    // it never frees.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    QTemporaryDir home;
    if (!home.isValid()) return 2;
    qputenv("HOME", home.path().toLocal8Bit());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR"})
        qunsetenv(name);
    QStandardPaths::setTestModeEnabled(true);
    App app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
