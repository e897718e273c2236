/*
 * Turns a table view's contents into separated text: a heading line, then one line per row, each
 * ended by CR LF. An ExportReport holds the headings and a shared row set. BuildReport shares a
 * ResultListModel's records as they are, and fromModel copies any other model's shown text into a
 * new set. appendLine formats one line for both text(), which builds the whole report in memory,
 * and writeTo(), which writes it to a device in 1 MiB chunks. MakeReport puts the built report
 * into ExportData before the export window opens.
 */
#include "workbench/ExportReport.h"

#include "dialogs/WindowExport.h"
#include "engine/ModuleState.h"
#include "workbench/ResultListModel.h"

#include <QAbstractItemModel>
#include <QIODevice>
#include <QTableView>

namespace ExportFormat {

void appendField(QByteArray& buffer, std::string_view utf8, char separator) {
    bool quote = false;
    for (char c : utf8) {
        // A field is quoted only when it holds the separator, a double quote, CR or LF; inside the
        // quotes each quote is doubled, so a"b with ',' becomes "a""b".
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
    // An empty heading list gets one empty heading, so every report has at least one column; with
    // no columns the heading line is just CR LF.
    if (headings_.isEmpty()) headings_.append(QString());
}

ExportReport ExportReport::fromModel(const QAbstractItemModel& model) {
    const int columns = model.columnCount();
    const int rows = model.rowCount();
    QStringList headings;
    for (int c = 0; c < columns; ++c) headings << model.headerData(c, Qt::Horizontal).toString();
    auto cells = std::make_shared<RecordSet>(headings);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QByteArray text = model.data(model.index(r, c)).toString().toUtf8();
            cells->appendCell(text.constData(), static_cast<size_t>(text.size()), false);
        }
        cells->finishRow();
        Engine::yieldSometimes();
    }
    return ExportReport(headings, std::move(cells));
}

void ExportReport::appendLine(QByteArray& buffer, qint64 row, char separator) const {
    const int columns = static_cast<int>(headings_.size());
    for (int c = 0; c < columns; ++c) {
        if (c > 0) buffer.append(separator);
        if (row < 0) {
            const QByteArray heading = headings_.at(c).toUtf8();
            ExportFormat::appendField(buffer, std::string_view(heading.constData(), heading.size()), separator);
        } else if (c < rows_->fieldCount()) {
            ExportFormat::appendField(buffer, rows_->rawValue(row, c), separator);
        }
    }
    buffer.append("\r\n", 2);
}

QString ExportReport::text(QChar separator) const {
    if (headings_.isEmpty()) return QString();
    const char sep = static_cast<char>(separator.unicode());
    QByteArray buffer;
    if (rows_) buffer.reserve(static_cast<qsizetype>(rows_->byteSize() / 2));
    appendLine(buffer, -1, sep);
    for (qint64 r = 0; r < rowCount(); ++r) {
        appendLine(buffer, r, sep);
        Engine::yieldSometimes();
    }
    return QString::fromUtf8(buffer);
}

bool ExportReport::writeTo(QIODevice& out, QChar separator) const {
    if (headings_.isEmpty()) return true;
    constexpr qsizetype kChunk = 1 << 20;
    const char sep = static_cast<char>(separator.unicode());
    QByteArray buffer;
    buffer.reserve(kChunk + 4096);
    // Writes and empties the buffer; it gives false on a short write, and what was written before
    // stays on the device.
    auto flush = [&]() {
        if (buffer.isEmpty()) return true;
        const bool ok = out.write(buffer) == buffer.size();
        buffer.clear();
        return ok;
    };
    appendLine(buffer, -1, sep);
    for (qint64 r = 0; r < rowCount(); ++r) {
        appendLine(buffer, r, sep);
        if (buffer.size() >= kChunk && !flush()) return false;
        Engine::yieldSometimes();
    }
    return flush();
}

namespace ModuleCommon {

ExportReport BuildReport(const QTableView& list) {
    const QAbstractItemModel* model = list.model();
    // Without a model the report has one empty heading and no row set.
    if (!model) return ExportReport({}, nullptr);
    if (const auto* results = qobject_cast<const ResultListModel*>(model)) {
        const auto& records = results->records();
        return ExportReport(records ? records->columnNames() : QStringList(), records);
    }
    return ExportReport::fromModel(*model);
}

void MakeReport(QTableView* list) {
    try {
        // ExportData is emptied first, so a build that throws leaves no earlier report behind.
        ExportData = ExportReport();
        ExportReport report = BuildReport(*list);
        ExportDataItems = report.rowCount();
        ExportData = std::move(report);
        WindowExport window(list->window());
        window.exec();
    } catch (...) {
        Engine::host().messageBox(QStringLiteral("Error in MakeReport"));
    }
}

}  // namespace ModuleCommon
