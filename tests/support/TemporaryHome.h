#pragma once
// What the widget test programs do before their application object is made: the home folder points
// at a temporary folder and the standard locations are redirected, so that no test touches the real
// home folder (Documents included).

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtGlobal>

// Points HOME at `home` and redirects the standard locations; false when `home` could not be made.
inline bool UseTemporaryHome(const QTemporaryDir& home) {
    if (!home.isValid()) return false;
    qputenv("HOME", home.path().toLocal8Bit());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR"})
        qunsetenv(name);
    QStandardPaths::setTestModeEnabled(true);
    return true;
}
