#pragma once
// The table and field overview of the "Info" page and the list of qualified column names that the
// query colouring uses. Both read the working database and change nothing in it.

class QTreeWidget;

namespace ModuleCommon {
// Empties the overview and lists, for every table, one row per column of one randomly chosen row:
// table name, column name, 1-based position, value (NULL, or no row at all, as empty text).
void UpdateSQLinfo(QTreeWidget* list);
// Rebuilds SQLRecordNamesList: "table.column" for every column of every table, in order.
void SQLRecordNames();
}  // namespace ModuleCommon
