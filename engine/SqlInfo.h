#pragma once
// The table and field overview of the "Info" page, the list of qualified column names that the
// query colouring uses, and the list of tables and columns that menus and dialogs offer. All of
// them read the working database and change nothing in it.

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

// A table and its columns, as the database names them.
struct TableColumns {
    QString table;
    QStringList columns;
};

// The tables and columns of the working database as they were when last read. The snippet menu,
// MultiSelect and Replace offer these, so they never wait for the database while a query runs.
struct KnownTableList {
    bool hasDatabase = false;  // false: there was no working database at all
    std::vector<TableColumns> tables;

    // "table.column" for every column, in table-list order.
    QStringList qualifiedNames() const;
};

namespace ModuleCommon {
// For every table, one row per column with the value of one randomly chosen row (NULL, or no row
// at all, as empty text). The row is found through the table's rowid, so no table is sorted or
// read whole; a table without a rowid shows its first row. A table that cannot be sampled still
// lists its columns, without values.
std::vector<SqlInfoRow> SqlInfoRows(SQLiteDatabase* db);
// "table.column" for every column of every table, in table-list order.
QStringList QualifiedColumnNames(SQLiteDatabase* db);
// The tables and columns of the database, read now.
KnownTableList ReadKnownTables(SQLiteDatabase* db);
// Reads the session's working database into its KnownTables. Called after every load, database
// change and finished query, when nothing else uses the database.
void RefreshKnownTables(Session& session);
// Rebuilds the session's SQLRecordNamesList (and its KnownTables) from its working database.
void SQLRecordNames(Session& session);
}  // namespace ModuleCommon
