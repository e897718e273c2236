#pragma once
// The export report of the result list: its headings and rows, kept as cells until the export
// window turns them into text with the chosen separator. Keeping cells (not a text with markers)
// lets a failed save be retried with the other separator, keeps a cell that happens to hold the
// marker text whole, and lets a large result be written to a file without a second copy
// of it in memory.
//
// Exported text: the heading line, then one line per row; fields joined by the separator; every
// line, the last included, ends with CR LF. A field is enclosed in double quotes (inner double
// quotes doubled) only when it holds the separator, a double quote, CR or LF; every other field
// is written exactly as it stands; with the comma, a line of one field that is empty is written
// as "" (an empty line would be dropped by a CSV reader). The text is UTF-8.

#include "engine/RecordSet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QIODevice;
class UiYield;

class ExportReport {
public:
    ExportReport() = default;
    // A report of headings and rows; rows may be null (no rows). No headings at all stands for
    // one column with an empty heading, as the result list shows before any result.
    ExportReport(QStringList headings, std::shared_ptr<const RecordSet> rows);

    const QStringList& headings() const { return headings_; }
    qint64 rowCount() const { return rows_ ? rows_->recordCount() : 0; }
    bool isEmpty() const { return headings_.isEmpty(); }

    // The whole exported text with the separator (Tab or ","). Long reports yield through
    // `yield` when one is given.
    QString text(QChar separator, UiYield* yield = nullptr) const;
    // Writes the exported text, UTF-8, to the device in chunks; false when a write failed.
    bool writeTo(QIODevice& out, QChar separator, UiYield* yield = nullptr) const;

private:
    // Appends the heading line or row r (-1 for the headings) to the buffer.
    void appendLine(QByteArray& buffer, qint64 row, char separator) const;

    QStringList headings_;
    std::shared_ptr<const RecordSet> rows_;
};

namespace ExportFormat {
// One field as it goes into a line: quoted only when it holds the separator, '"', CR or LF.
void appendField(QByteArray& buffer, std::string_view utf8, char separator);
}  // namespace ExportFormat
