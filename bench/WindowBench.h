#pragma once
// Shared pieces of the benchmarks that drive the real main window offscreen: the application they
// run in, their command line, the window readied in a folder as start-up readies it, answers to
// the modal windows that come up, and a drop of files on the window.

#include "UiGaps.h"

#include "engine/SqlNames.h"
#include "workbench/FileTypes1.h"
#include "workbench/Window1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace Bench {

// The application of a window benchmark: offscreen unless QT_QPA_PLATFORM names a platform, and
// with standard locations of its own (Qt's test mode), so that a run never touches the user's
// preferences.
class WindowApp : public QApplication {
public:
    WindowApp(int& argc, char** argv) : QApplication(offscreenUnlessTold(argc), argv) {
        QStandardPaths::setTestModeEnabled(true);
    }

private:
    static int& offscreenUnlessTold(int& argc) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }
};

// A benchmark's command line: options that take a number or a text, and flags. An option that is
// not known, or one whose value is missing, prints the usage.
class Options {
public:
    explicit Options(const char* usage) : usage_(usage) {}

    // "--name N": N as a whole number, raised to `least` when it is smaller.
    template <typename Number>
    Options& number(const char* name, Number& value, Number least = std::numeric_limits<Number>::lowest()) {
        options_.push_back({name, true, [&value, least](const QString& text) {
                                value = static_cast<Number>(std::max<qint64>(least, text.toLongLong()));
                            }});
        return *this;
    }
    // "--name TEXT".
    Options& text(const char* name, QString& value) {
        options_.push_back({name, true, [&value](const QString& text) { value = text; }});
        return *this;
    }
    // "--name" alone.
    Options& flag(const char* name, bool& set) {
        options_.push_back({name, false, [&set](const QString&) { set = true; }});
        return *this;
    }

    // Takes the arguments that follow the program's name; false, after printing the usage, when
    // one of them is not an option of the benchmark.
    bool parse(const QStringList& arguments) const {
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            const auto known = std::find_if(options_.begin(), options_.end(),
                                            [&](const Option& o) { return arguments[i] == QLatin1String(o.name); });
            if (known == options_.end() || (known->takesValue && i + 1 >= arguments.size())) {
                std::fprintf(stderr, "usage: %s\n", usage_);
                return false;
            }
            known->take(known->takesValue ? arguments[++i] : QString());
        }
        return true;
    }

private:
    struct Option {
        const char* name;
        bool takesValue;
        std::function<void(const QString&)> take;
    };
    const char* usage_;
    std::vector<Option> options_;
};

// Readies the real main window's session in `folder` as start-up does (the keyword list and a fresh
// working database), with the folder as projects root and current folder, and shows the window.
inline Session& showWindowIn(Window1& window, const QString& folder) {
    Session& session = window.session();
    session.project.ProjectFolderParent = session.project.ProjectFolderSelected = folder;
    ModuleFileProcess::ReadSQLReservedWords(session);
    ModuleLoadData::CreateDbObject(session);
    window.show();
    QCoreApplication::processEvents();
    return session;
}

// The real main window with the file types read, readied and shown in a folder: a temporary one
// of its own unless one is given.
class BenchWindow {
public:
    explicit BenchWindow(const QString& folder = QString())
        : folder_(folder.isEmpty() ? own_.emplace().path() : folder),
          window_(fileTypesRead()),
          session_(showWindowIn(window_, folder_)) {}

    Window1& window() { return window_; }
    Session& session() { return session_; }
    const QString& folder() const { return folder_; }

private:
    // The file types are read before the window is made (its menus and dialogs use them); the
    // window has no parent.
    static QWidget* fileTypesRead() {
        FileTypes1::_Initialize();
        return nullptr;
    }

    std::optional<QTemporaryDir> own_;
    QString folder_;
    Window1 window_;
    Session& session_;
};

// Answers the modal windows that come up, as a user would, the way the tests' modal driver does:
// each new one is handed to the next queued step or, with none queued, to `otherwise` (by default
// a message box gets its escape button, any other window is closed). A step runs from the event
// loop, so it may itself bring up a further modal window, which is answered in turn. Every message
// box's text is kept.
class ModalAnswers : public QObject {
public:
    using Step = std::function<void(QWidget*)>;

    ModalAnswers() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start();
    }

    // Queues the answer to the next modal window.
    ModalAnswers& then(Step step) {
        steps_.push_back(std::move(step));
        return *this;
    }

    Step otherwise = dismiss;
    QStringList messages;
    // When set, a popup (a menu) is closed once it has been up this long, as a user's Escape
    // closes it.
    int closePopupsAfterMs = -1;

    // A message box's escape button (a box without one is closed), or any other window closed.
    static void dismiss(QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->escapeButton()) box->escapeButton()->click();
        else if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
        else w->close();
    }
    // A question answered yes: the box's first button of the yes or accept role.
    static void answerYes(QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w))
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::YesRole || box->buttonRole(b) == QMessageBox::AcceptRole) {
                    b->click();
                    return;
                }
        dismiss(w);
    }

private:
    void tick() {
        closeLongPopup();
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == last_) return;
        last_ = w;
        if (auto* box = qobject_cast<QMessageBox*>(w)) messages << box->text();
        Step step = otherwise;
        if (!steps_.empty()) {
            step = std::move(steps_.front());
            steps_.pop_front();
        }
        QPointer<QWidget> target = w;
        QTimer::singleShot(0, this, [target, step] {
            if (target) step(target);
        });
    }

    void closeLongPopup() {
        QWidget* popup = closePopupsAfterMs >= 0 ? QApplication::activePopupWidget() : nullptr;
        if (popup != popup_) {
            popup_ = popup;
            popupUp_.start();
        } else if (popup && popupUp_.elapsed() >= closePopupsAfterMs) {
            popup->close();
        }
    }

    QTimer timer_;
    QPointer<QWidget> last_;
    std::deque<Step> steps_;
    QPointer<QWidget> popup_;
    QElapsedTimer popupUp_;
};

// Drops the files on the window as the window system delivers a drop: the drag's entry, then the
// drop.
inline void dropOn(QWidget* window, const QStringList& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
}

}  // namespace Bench
