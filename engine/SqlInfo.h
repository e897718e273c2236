#pragma once
// The table and field overview of the "Info" page and the list of qualified column names that the
// query colouring uses. Both read the working database and change nothing in it.

#include <QString>
#include <QStringList>
#include <vector>

class Session;
class SQLiteDatabase;

// One row of the overview: table name, column name, 1-based position, sample value.
struct SqlInfoRow {
    QString table;
    QString field;
    QString position;
    QString value;
};

namespace ModuleCommon {
// For every table, one row per column with the value of one randomly chosen row (NULL, or no row
// at all, as empty text). A table that cannot be sampled still lists its columns, without values.
std::vector<SqlInfoRow> SqlInfoRows(SQLiteDatabase* db);
// "table.column" for every column of every table, in table-list order.
QStringList QualifiedColumnNames(SQLiteDatabase* db);
// Rebuilds the session's SQLRecordNamesList from its working database.
void SQLRecordNames(Session& session);
}  // namespace ModuleCommon
