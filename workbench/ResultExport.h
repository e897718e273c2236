#pragma once
// The export of a result list: its report (headings and cells) and the export window over it.

#include "engine/ExportReport.h"

class QTableView;
class Session;
class UiYield;

namespace ModuleCommon {
// The report of a list without showing anything: the cells of a result list as they are, those
// of any other list's model copied as text.
ExportReport BuildReport(const QTableView& list, UiYield* yield = nullptr);
// Builds the report of the list (its headings and every row), then shows the export window
// modally over the list's window. Catches its own failures and reports them with
// "Error in MakeReport".
void MakeReport(QTableView* list, Session& session);
}  // namespace ModuleCommon
