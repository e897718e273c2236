#pragma once
// Keeps the SQL log area of the "Info" page showing the session's SQL log: the lines joined by
// CR LF, each shown by ShownText (a line of megabytes by its beginning and length; the log itself
// keeps the whole line). New lines are added at the end of the area, never by setting its whole text again; many
// lines (a file with a million lines of the wrong field count logs two million) are added in
// slices of about 20 ms from the event loop, so the window keeps answering meanwhile. When the
// area's text was changed by anything else, or the log was cleared, the area is emptied and
// filled from the log's first line.

#include "engine/SqlLog.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QPlainTextEdit;

class SqlLogDisplay : public QObject {
    Q_OBJECT
public:
    SqlLogDisplay(QPlainTextEdit* area, const SqlLog& log, QObject* parent = nullptr);

    // Adds the lines the area lacks: a slice now, the rest from the event loop.
    void update();
    // True when the area shows every line of the log.
    bool upToDate() const;
    // Adds every line the area lacks at once (for callers that must read the whole text now).
    void finish();

private:
    // Adds lines until the area is up to date or the time budget is spent.
    void addSlice(qint64 budgetNs);
    void append(const QString& text, bool restart);

    QPointer<QPlainTextEdit> area_;
    const SqlLog& log_;
    SqlLogPlace place_;
    QTimer more_;
    qsizetype batch_ = 1000;  // lines per append, adjusted to the time an append takes
    bool writing_ = false;
    bool changedElsewhere_ = false;
};
