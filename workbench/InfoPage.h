#pragma once
// The lists of the "Info" page: their set-up when the window opens, and the row and line formats
// that the file activity list, the performance list and the SQL log share.

#include "engine/EngineHost.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

class QLabel;
class QTreeWidget;
class SQLiteDatabase;
struct SqlInfoRow;

namespace InfoPage {
// Headers "Filename", "Type", "Created", "Modified", "Path". Each row added later is scrolled
// into view.
void ListboxFileUse_Open(QTreeWidget* list);
// Headers "Table Name", "Field Name", "Field ID", "Random Value".
void ListboxSQLinfo_Open(QTreeWidget* list);
// Headers "Begin Query", "End Query", "Displayed", "Elapsed". Each row added later is scrolled
// into view.
void ListboxPerf_Open(QTreeWidget* list);
// Empties a label's text (the row count, the spotlight and the saved state).
void LabelRecordCount_Open(QLabel* label);

// Appends a file activity row at the end of the list; its name and path shown by ShownText.
void AddFileActivityRow(QTreeWidget* list, const FileActivityRow& row);

// Date and time as "yyyy-MM-dd HH:mm:ss".
QString SqlDateTime(const QDateTime& t);
// The log line of a failed query: time, ":  (", code, ")  ", message.
QString QueryErrorLine(const QDateTime& t, int code, const QString& message);
}  // namespace InfoPage

namespace ModuleCommon {
// Empties the table and field overview and fills it anew with the rows (see SqlInfoRows), every
// name and value shown by ShownText.
void ShowSQLinfo(QTreeWidget* list, const std::vector<SqlInfoRow>& rows);
// The same with the rows read from the database now.
void UpdateSQLinfo(QTreeWidget* list, SQLiteDatabase* db);
}  // namespace ModuleCommon
