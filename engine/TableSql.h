#pragma once
// The text of the statements that make and fill a loaded table: the load runs them on the working
// database, the settings checks try them on a private scratch one.

#include <QString>
#include <QStringList>

#include <cstddef>

namespace TableSql {
// A table of the main database, named as the user's text `name` names it (a chosen name, which
// may be a quoted form, or the name a table is built under). Every statement of a load names its
// table so, or as SQLiteDatabase::mainTable names a stored one: a TEMP table of the same name is
// never read, filled, dropped or renamed by a load.
QString inMain(const QString& name);
// The statement that creates `table` with the named columns, all of them text.
QString createStatement(const QString& table, const QStringList& names);
// The statement that inserts one row: the columns of `nameList` by name, one bound value each.
QString insertStatement(const QString& table, const QString& nameList, std::size_t valueCount);
}  // namespace TableSql
