#pragma once
// The application object: one per run, made before any window. It carries the version data and
// the shared menu bar; the program's behaviour starts with the main window.

#include <QApplication>
#include <QPointer>
#include <QString>

class MainMenuBar;

class App : public QApplication {
    Q_OBJECT
public:
    enum class Stage { Development, Alpha, Beta, Final };

    App(int& argc, char** argv);

    // The running application object, or nullptr when the process's application object is not an
    // App.
    static App* instance();

    // Version data, set by the start-up right after construction.
    int MajorVersion = 0;
    int MinorVersion = 0;
    int BugVersion = 0;
    int NonReleaseVersion = 0;
    Stage StageCode = Stage::Development;
    QString LongVersion;
    QString ShortVersion;
    QString PackageInfo;

    // The application's menu bar: the shared MainMenuBar, which the main window installs.
    QPointer<MainMenuBar> MenuBar;

    // When set, an error that escapes an event handler is reported in a message box and the
    // program goes on; when clear it travels on as usual (the tests want to see it).
    bool ReportUnhandledErrors = false;

    bool notify(QObject* receiver, QEvent* event) override;

    // The four version numbers joined by "." ("0.100.0.9").
    QString VersionNumbers() const;
};

// Gives the application object this build's version data (0.100.0.9, beta).
void SetVersionData(App& app);

// Start-up routines, in the order _Main runs them.
void _EarlyStartup();
void _InitFileTypes();
App* _NewAppInstance(int& argc, char** argv);
void _ApplicationAddMenuHandlers();
void _LateStartup();
void _MakeDefaultView();
// The whole road from the process entry to the end of the event loop; returns the exit code.
int _Main(int& argc, char** argv);
