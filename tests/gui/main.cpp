// Entry point of the widget tests: one application object (offscreen platform) for every test.
// Standard locations are redirected, and the home folder points at a temporary folder, so that
// no test touches the real home folder (Documents included). A modal window left unanswered fails
// the running test (ModalGuard, gui/ModalDriver.h).
#include "gui/ModalDriver.h"
#include "support/TemporaryHome.h"
#include "workbench/App.h"

#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
#define OSTREL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OSTREL_THREAD_SANITIZER 1
#endif
#endif

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    const QTemporaryDir home;
    if (!UseTemporaryHome(home)) return 2;
    App app(argc, argv);
#ifdef OSTREL_THREAD_SANITIZER
    // Painting fills large areas on Qt's global thread pool. Qt hands work between its pool threads
    // through its own futex-based locks, which ThreadSanitizer cannot see; one pool thread keeps
    // those hand-overs (Qt's own, never the program's) out of the thread-sanitizer run.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    // A modal window that nobody answers fails its test at once instead of holding it up until
    // the test runner's time limit.
    ModalGuard modalGuard;
    return RUN_ALL_TESTS();
}
