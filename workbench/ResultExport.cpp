/*
 * Builds the export report of a table view and shows the export window over it. BuildReport takes
 * a ResultListModel's record set directly and copies any other model's headings and display text,
 * row by row, into a new record set. MakeReport hands the report and its row count to WindowExport
 * and runs that window modally.
 */
#include "workbench/ResultExport.h"

#include "dialogs/WindowExport.h"
#include "engine/Session.h"
#include "workbench/ResultListModel.h"

#include <QAbstractItemModel>
#include <QTableView>

namespace ModuleCommon {

namespace {
// Copies a model's headings and displayed cells.
ExportReport fromModel(const QAbstractItemModel& model, UiYield* yield) {
    const int columns = model.columnCount();
    const int rows = model.rowCount();
    QStringList headings;
    for (int c = 0; c < columns; ++c) headings << model.headerData(c, Qt::Horizontal).toString();
    RecordSetBuilder cells(headings);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QByteArray text = model.data(model.index(r, c)).toString().toUtf8();
            cells.appendCell(text.constData(), static_cast<size_t>(text.size()), false);
        }
        cells.finishRow();
        // Called once per finished row; a null yield skips it.
        if (yield) yield->sometimes();
    }
    return ExportReport(headings, cells.finish());
}
}  // namespace

ExportReport BuildReport(const QTableView& list, UiYield* yield) {
    const QAbstractItemModel* model = list.model();
    // A view with no model gives a report with no headings and a null record set.
    if (!model) return ExportReport({}, nullptr);
    if (const auto* results = qobject_cast<const ResultListModel*>(model)) {
        const auto& records = results->records();
        // A result list holding no records gives empty headings with its null records.
        return ExportReport(records ? records->columnNames() : QStringList(), records);
    }
    return fromModel(*model, yield);
}

void MakeReport(QTableView* list, Session& session) {
    try {
        ExportReport report = BuildReport(*list, &session.yield);
        WindowExport window(session, list->window());
        // The row count is read before the report is moved into the window.
        window.ExportDataItems = report.rowCount();
        window.ExportData = std::move(report);
        window.exec();
    } catch (...) {
        session.host().messageBox(QStringLiteral("Error in MakeReport"));
    }
}

}  // namespace ModuleCommon
