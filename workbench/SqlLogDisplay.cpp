#include "workbench/SqlLogDisplay.h"

#include "ui/PlainText.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace {
constexpr qint64 kSliceNs = 20'000'000;  // time one slice may take on the user-interface thread
constexpr qsizetype kSmallestBatch = 64;
constexpr qsizetype kLargestBatch = 50000;

// A line as the area shows it: a line of megabytes (SQLite's words about a name that long) by its
// beginning and length, which the area lays out at once; the log keeps the whole line.
QString shownLine(const QString& line) { return ShownText(line); }
}  // namespace

SqlLogDisplay::SqlLogDisplay(QPlainTextEdit* area, const SqlLog& log, QObject* parent)
    : QObject(parent), area_(area), log_(log) {
    more_.setSingleShot(true);
    more_.setInterval(0);
    connect(&more_, &QTimer::timeout, this, [this] {
        addSlice(kSliceNs);
        if (!upToDate()) more_.start();
    });
    if (area_) {
        // The log area keeps no undo history: its text comes from the log alone.
        area_->document()->setUndoRedoEnabled(false);
        connect(area_->document(), &QTextDocument::contentsChange, this, [this] {
            if (!writing_) changedElsewhere_ = true;
        });
    }
}

bool SqlLogDisplay::upToDate() const { return !area_ || (!changedElsewhere_ && log_.shownAt(place_)); }

void SqlLogDisplay::update() {
    addSlice(kSliceNs);
    if (!upToDate()) more_.start();
}

void SqlLogDisplay::finish() {
    more_.stop();
    while (!upToDate()) addSlice(kSliceNs);
}

void SqlLogDisplay::append(const QString& text, bool restart) {
    writing_ = true;
    if (restart) area_->clear();
    if (!text.isEmpty()) {
        QTextCursor end(area_->document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
    }
    writing_ = false;
}

void SqlLogDisplay::addSlice(qint64 budgetNs) {
    if (!area_) return;
    if (changedElsewhere_) {
        changedElsewhere_ = false;
        place_ = SqlLogPlace{};  // starts again from the first line
    }
    QElapsedTimer clock;
    clock.start();
    bool added = false;
    do {
        QElapsedTimer one;
        one.start();
        bool restart = false;
        const QString text = log_.textAfter(place_, &restart, batch_, shownLine);
        append(text, restart);
        added = added || restart || !text.isEmpty();
        // Batches of about 5 ms: large enough to cost little per line, small enough to stop in time.
        const qint64 took = one.nsecsElapsed();
        if (took < 2'000'000 && batch_ < kLargestBatch) batch_ *= 2;
        else if (took > 8'000'000 && batch_ > kSmallestBatch) batch_ /= 2;
    } while (!log_.shownAt(place_) && clock.nsecsElapsed() < budgetNs);
    if (added) {
        if (QScrollBar* bar = area_->verticalScrollBar()) bar->setValue(bar->maximum());
    }
}
