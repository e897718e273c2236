#pragma once
// Acts on modal windows as they come up, so that a test can run code that shows them (exec())
// without blocking. Each modal window is recorded (a message box by its text, any other window
// by its title) and handed to the next queued step; with no step left a message box gets its
// escape button and any other window is closed. A step runs from the event loop, so it may
// itself open a further modal window, which the driver then handles in turn.
//
// Each showing of a window is answered once. A window whose step is still running (a file dialog
// whose accept() asks its own question, and which comes back to the top when that question closes
// while it has not yet hidden itself) is never taken for a new one, however long it takes to close.
// Only a window that stays up after its step has returned, having opened a further window during
// that step (a "replace it?" answered No), is waiting for its user again and gets the next step.
// A window hidden and shown again is a new showing.
//
// ModalGuard (one for the whole test run, made in main.cpp) fails the running test when a modal
// window blocks it with nobody to answer: no driver alive, or a window the driver acted on that
// stayed up.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <deque>
#include <utility>
#include <vector>
#include <functional>
#include <gtest/gtest.h>

class ModalDriver : public QObject {
public:
    using Step = std::function<void(QWidget*)>;

    // The newest driver acts; an older one waits until the newer one is gone.
    ModalDriver() : previous_(active_), already_(QApplication::activeModalWidget()) {
        active_ = this;
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start();
    }

    ~ModalDriver() override { active_ = previous_; }
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // Queues the action for the next modal window.
    ModalDriver& then(Step step) {
        steps_.push_back(std::move(step));
        return *this;
    }

    // Every modal window seen: a message box's text, else the window's title.
    QStringList seen;

    // How many times the driver has looked at the modal windows, while it was the one acting.
    int looks() const { return looks_; }

    // Whether the driver alive now looks after the modal window: one it has not acted on yet (it
    // will), one whose step is still running (it is being answered), or the window under test that
    // was up before it came (the test works that one). A window it acted on whose step has
    // returned and that is still up is no longer its business.
    static bool looksAfter(const QWidget* w) {
        if (!active_) return false;
        const Showing* showing = active_->showingOf(w);
        return !showing || showing->stepRunning;
    }

    // ---- Common steps ----
    static Step clickButton(const QString& caption) {
        return [caption](QWidget* w) {
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                if (b->text() == caption) {
                    b->click();
                    return;
                }
            w->close();
        };
    }
    static Step closeWindow() {
        return [](QWidget* w) { w->close(); };
    }
    // Chooses the path in a file dialog and accepts it.
    static Step chooseFile(const QString& path) {
        return [path](QWidget* w) {
            if (auto* fd = qobject_cast<QFileDialog*>(w)) {
                chooseIn(fd, path);
                static_cast<QDialog*>(fd)->accept();
            } else {
                w->close();
            }
        };
    }
    // Puts the path into a file dialog as the user's choice. A folder dialog answers the folder
    // it shows when its name field is empty.
    static void chooseIn(QFileDialog* fd, const QString& path) {
        if (fd->fileMode() == QFileDialog::Directory) {
            fd->setDirectory(path);
            if (auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
        } else {
            fd->selectFile(path);
            // The name field keeps its text while it has the focus: the choice goes in there too.
            if (auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(path);
        }
    }
    static Step cancel() {
        return [](QWidget* w) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
        };
    }

protected:
    // A window answered is forgotten once it hides: shown again, it is a new showing.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide)
            std::erase_if(answered_, [watched](const Showing& s) { return s.window == watched; });
        return QObject::eventFilter(watched, event);
    }

private:
    // A showing of a window that the driver has answered.
    struct Showing {
        QPointer<QWidget> window;
        bool stepRunning = true;     // its step is queued or running
        bool openedAnother = false;  // a further window came up during its step
    };

    const Showing* showingOf(const QWidget* w) const {
        for (const Showing& s : answered_)
            if (s.window == w) return &s;
        return nullptr;
    }
    Showing* showingOf(const QWidget* w) {
        return const_cast<Showing*>(std::as_const(*this).showingOf(w));
    }

    void tick() {
        if (active_ != this) return;
        ++looks_;
        std::erase_if(answered_, [](const Showing& s) { return s.window.isNull(); });
        QWidget* w = QApplication::activeModalWidget();
        // The modal window that was up before this driver came is the one under test, not one to
        // answer: it comes back to the top whenever a window it opened is closed. So does a window
        // whose step is still running, until that step has hidden it.
        if (!w || w == already_ || showingOf(w)) return;
        for (Showing& s : answered_)
            if (s.stepRunning) s.openedAnother = true;
        answered_.push_back(Showing{w});
        w->installEventFilter(this);
        if (auto* box = qobject_cast<QMessageBox*>(w))
            seen << box->text();
        else
            seen << w->windowTitle();
        Step step;
        if (!steps_.empty()) {
            step = std::move(steps_.front());
            steps_.pop_front();
        } else {
            step = [](QWidget* x) {
                if (auto* box = qobject_cast<QMessageBox*>(x); box && box->escapeButton())
                    box->escapeButton()->click();
                else
                    x->close();
            };
        }
        QPointer<QWidget> target = w;
        QTimer::singleShot(0, this, [this, target, step] {
            if (target) step(target);
            Showing* showing = target ? showingOf(target) : nullptr;
            if (!showing) return;  // gone or hidden: that showing is over
            showing->stepRunning = false;
            // Still up after a step during which a further window came and went (a question
            // answered No): the window waits for its user again, and the next step is its.
            if (showing->openedAnother && target->isVisible())
                std::erase_if(answered_, [&target](const Showing& s) { return s.window == target; });
        });
    }

    static inline ModalDriver* active_ = nullptr;
    ModalDriver* previous_;
    QPointer<QWidget> already_;
    QTimer timer_;
    std::vector<Showing> answered_;
    std::deque<Step> steps_;
    int looks_ = 0;
};

// Fails the running test when a modal window holds it up with nobody to answer the window, and
// closes that window so that the test goes on and ends instead of waiting in exec() forever.
//
// Only a window up while the test waits in a nested event loop (exec() of that window or of one
// above it) counts: a modal window a test shows and works directly is the test's own. A window a
// driver looks after (ModalDriver::looksAfter) is left to the driver. A window that stays up
// graceMs with nobody to answer it is taken as forgotten. The grace only ends a test that would
// hang: it is long enough for a test that works a modal window from a timer of its own
// (QTimer::singleShot(0, ...)), or a window that closes a while after its step, on a machine as
// busy as it may be.
class ModalGuard : public QObject {
public:
    static inline int graceMs = 20'000;

    ModalGuard() {
        timer_.setInterval(25);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start();
    }
    ModalGuard(const ModalGuard&) = delete;
    ModalGuard& operator=(const ModalGuard&) = delete;

private:
    // A message box by its title and text, any other window by its class and title.
    static QString describe(const QWidget* w) {
        if (const auto* box = qobject_cast<const QMessageBox*>(w))
            return QStringLiteral("message box \"%1\": %2").arg(box->windowTitle(), box->text());
        return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
    }

    void tick() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || QThread::currentThread()->loopLevel() == 0 || ModalDriver::looksAfter(w)) {
            watched_ = nullptr;
            return;
        }
        if (w != watched_) {
            watched_ = w;
            upFor_.start();
            return;
        }
        if (upFor_.elapsed() < graceMs) return;
        watched_ = nullptr;
        ADD_FAILURE() << "A modal window that nobody answers held the test up and was closed: "
                      << describe(w).toStdString();
        // Closed from the event loop, as a driver's step would be: closing may itself bring up a
        // further window, which the guard then meets in turn.
        QPointer<QWidget> target = w;
        QTimer::singleShot(0, this, [target] {
            if (!target) return;
            target->close();  // what Escape or the close box does
            if (!target || !target->isVisible()) return;
            if (auto* dialog = qobject_cast<QDialog*>(target.data()))
                dialog->reject();  // a message box without an escape button refuses close()
            else
                target->hide();
        });
    }

    QTimer timer_;
    QPointer<QWidget> watched_;
    QElapsedTimer upFor_;
};
