#include "workbench/App.h"

#include "ui/AppInfo.h"
#include "ui/PlainText.h"
#include "workbench/FileTypes1.h"
#include "workbench/MainMenuBar.h"
#include "workbench/Window1.h"

#include <QTimer>
#include <exception>

namespace {
// The box QMessageBox::critical() shows (OK, the default button), its text shown as it stands: an
// error's words may quote a file name or a value.
void reportUnexpectedError(QWidget* parent, const QString& text) {
    PlainMessageBox box(QMessageBox::Critical, QStringLiteral("Ostrel"), text, QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}
}  // namespace

App::App(int& argc, char** argv) : QApplication(argc, argv) {}

App* App::instance() { return qobject_cast<App*>(QCoreApplication::instance()); }

bool App::notify(QObject* receiver, QEvent* event) {
    if (!ReportUnhandledErrors) return QApplication::notify(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportUnexpectedError(activeWindow(),
                              QStringLiteral("An unexpected error occurred:\n") + QString::fromUtf8(e.what()));
    } catch (...) {
        reportUnexpectedError(activeWindow(), QStringLiteral("An unexpected error occurred."));
    }
    return false;
}

QString App::VersionNumbers() const {
    return QStringLiteral("%1.%2.%3.%4").arg(MajorVersion).arg(MinorVersion).arg(BugVersion).arg(NonReleaseVersion);
}

void _EarlyStartup() {
    // High-DPI scaling is always on in Qt 6; pass fractional scale factors through unrounded so
    // the window looks right at 125 % and 150 %. Dark mode follows the system's colour scheme.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    _InitFileTypes();
}

void _InitFileTypes() { FileTypes1::_Initialize(); }

void SetVersionData(App& app) {
    app.MajorVersion = 0;
    app.MinorVersion = 100;
    app.BugVersion = 0;
    app.NonReleaseVersion = 9;
    app.StageCode = App::Stage::Beta;
    app.LongVersion = AppInfo::MakerName;
    app.ShortVersion.clear();
    app.PackageInfo.clear();
}

App* _NewAppInstance(int& argc, char** argv) {
    auto* app = new App(argc, argv);
    SetVersionData(*app);
    QCoreApplication::setApplicationName(QStringLiteral("Ostrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.100.0.9"));
    QCoreApplication::setOrganizationName(AppInfo::MakerName);
    app->MenuBar = MainMenuBar::instance();
    return app;
}

void _ApplicationAddMenuHandlers() {
    // Every menu command belongs to the main window.
}

void _LateStartup() { _MakeDefaultView(); }

void _MakeDefaultView() { Window1::instance(); }

int _Main(int& argc, char** argv) {
    _EarlyStartup();
    App* app = _NewAppInstance(argc, argv);
    app->ReportUnhandledErrors = true;
    _ApplicationAddMenuHandlers();
    // The main window is made once the event loop runs, so that its opening (which may show the
    // projects-root window) happens inside a running application.
    QTimer::singleShot(0, app, &_LateStartup);
    const int code = app->exec();
    delete app;
    return code;
}
