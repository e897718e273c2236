/*
 * Turns the report's headings and rows into UTF-8 lines joined by the separator's low byte. Both
 * text() and writeTo() emit the heading line and then each row through appendLine, which hands
 * every cell to appendField; text() keeps everything in one buffer, while writeTo() passes the
 * buffer to the device whenever it reaches 1 MiB.
 */
#include "engine/ExportReport.h"

#include "engine/UiYield.h"

#include <QIODevice>

namespace ExportFormat {

// Quoting is settled by the first such byte, so the scan stops there; with ',' the field a"b comes
// out as "a""b".
void appendField(QByteArray& buffer, std::string_view utf8, char separator) {
    bool quote = false;
    for (char c : utf8) {
        if (c == separator || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        buffer.append(utf8.data(), static_cast<qsizetype>(utf8.size()));
        return;
    }
    buffer.append('"');
    for (char c : utf8) {
        if (c == '"') buffer.append('"');
        buffer.append(c);
    }
    buffer.append('"');
}

}  // namespace ExportFormat

ExportReport::ExportReport(QStringList headings, std::shared_ptr<const RecordSet> rows)
    : headings_(std::move(headings)), rows_(std::move(rows)) {
    if (headings_.isEmpty()) headings_.append(QString());
}

void ExportReport::appendLine(QByteArray& buffer, qint64 row, char separator) const {
    const int columns = static_cast<int>(headings_.size());
    const qsizetype lineStart = buffer.size();
    for (int c = 0; c < columns; ++c) {
        if (c > 0) buffer.append(separator);
        if (row < 0) {
            const QByteArray heading = headings_.at(c).toUtf8();
            ExportFormat::appendField(buffer, std::string_view(heading.constData(), heading.size()), separator);
        } else if (c < rows_->fieldCount()) {
            ExportFormat::appendField(buffer, rows_->rawValue(row, c), separator);
        }
    }
    // A CSV reader takes an empty line for no record at all: a line whose one field is empty is
    // written as "" so that the row is read back. Tab text keeps the empty line.
    if (separator == ',' && columns == 1 && buffer.size() == lineStart) buffer.append("\"\"", 2);
    buffer.append("\r\n", 2);
}

QString ExportReport::text(QChar separator, UiYield* yield) const {
    // Only a default-built report has no headings; it yields no text at all, not even a heading
    // line.
    if (headings_.isEmpty()) return QString();
    const char sep = static_cast<char>(separator.unicode());
    QByteArray buffer;
    if (rows_) buffer.reserve(static_cast<qsizetype>(rows_->byteSize() / 2));
    appendLine(buffer, -1, sep);
    for (qint64 r = 0; r < rowCount(); ++r) {
        appendLine(buffer, r, sep);
        if (yield) yield->sometimes();
    }
    return QString::fromUtf8(buffer);
}

bool ExportReport::writeTo(QIODevice& out, QChar separator, UiYield* yield) const {
    if (headings_.isEmpty()) return true;
    // Chunks of 1 MiB (1,048,576 bytes); the extra 4096 reserved give slack for the line that
    // takes the buffer past that size.
    constexpr qsizetype kChunk = 1 << 20;
    const char sep = static_cast<char>(separator.unicode());
    QByteArray buffer;
    buffer.reserve(kChunk + 4096);
    auto flush = [&]() {
        if (buffer.isEmpty()) return true;
        // A short write counts as failure; the buffer is cleared either way.
        const bool ok = out.write(buffer) == buffer.size();
        buffer.clear();
        return ok;
    };
    appendLine(buffer, -1, sep);
    for (qint64 r = 0; r < rowCount(); ++r) {
        appendLine(buffer, r, sep);
        // The first failed write ends the export, and the remaining rows are never formatted.
        if (buffer.size() >= kChunk && !flush()) return false;
        if (yield) yield->sometimes();
    }
    return flush();
}
