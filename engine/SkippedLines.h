#pragma once
// The SQL log's account of the lines of one file that were left out for one reason (by default a
// wrong number of fields): each of the first 1,000 as the pair of the reason's marker ("Skipped -
// Columns <>") and the line itself; the rest only counted, and logged once at the end as the
// marker and how many further lines were skipped. So no row disappears without a trace, and a
// badly matched file cannot flood the log.

#include "engine/SqlLog.h"

#include <QString>
#include <QStringList>
#include <string_view>

class SkippedLines {
public:
    static constexpr qint64 kLoggedInFull = 1000;
    static const QString& marker();

    explicit SkippedLines(SqlLog& log, const QString& reason = marker()) : log_(log), reason_(reason) {}
    SkippedLines(const SkippedLines&) = delete;
    SkippedLines& operator=(const SkippedLines&) = delete;

    // One more line left out (UTF-8, as read).
    void add(std::string_view line);
    // Logs the count of the lines past the first 1,000, once; nothing when there are none. Call
    // it when the file's lines have all been seen.
    void finish();

    qint64 count() const { return count_; }

    // The text that follows the marker for the lines that were only counted.
    static QString furtherLines(qint64 n);
    // How many skipped lines the log's entries account for: one per marker, or the number of a
    // marker's "further lines" entry.
    static qint64 countIn(const QStringList& logLines);

private:
    SqlLog& log_;
    QString reason_;
    qint64 count_ = 0;
    bool finished_ = false;
};
