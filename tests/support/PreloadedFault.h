#pragma once
// Turns on one of the file-system faults of tests/preload for as long as it lives: the fault's
// environment variable names the folder where it acts, in the form the system shows it (links
// resolved, as /proc/self/fd shows an open file's path).

#include <QByteArray>
#include <QDir>
#include <QString>
#include <gtest/gtest.h>

class PreloadedFault {
public:
    PreloadedFault(const char* variable, const QString& folder) : variable_(variable) {
        const QString canonical = QDir(folder).canonicalPath();
        EXPECT_FALSE(canonical.isEmpty()) << folder.toStdString();
        qputenv(variable_, canonical.toLocal8Bit());
    }
    ~PreloadedFault() { qunsetenv(variable_); }
    PreloadedFault(const PreloadedFault&) = delete;
    PreloadedFault& operator=(const PreloadedFault&) = delete;

private:
    const char* variable_;
};
