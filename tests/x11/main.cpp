// Entry point of the tests that need a real window system (X11): drags, which the offscreen
// platform cannot make, and the X11 key scheme. Run on a virtual X server (xvfb-run). Standard
// locations are redirected and the home folder points at a temporary folder, as for the widget
// tests.
#include "support/TemporaryHome.h"
#include "workbench/App.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    // No session bus: the virtual X server has none, and libdbus, looking for one, keeps a buffer
    // it never frees.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    const QTemporaryDir home;
    if (!UseTemporaryHome(home)) return 2;
    App app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
