#pragma once
// SQL-safe names and the SQLite keyword list.

#include <QString>
#include <QStringList>

class Session;

namespace ModuleFileProcess {
// The 143 SQLite keywords, in alphabetical order.
const QStringList& SqlKeywords();
// Fills the session's SQLReserved with the keywords (replacing what it held).
void ReadSQLReservedWords(Session& session);
// Keeps A-Z, a-z, 0-9 and "_"; puts "_" before a leading digit or a keyword (letter case ignored).
QString CleanForSQL(const QString& s);
// The "Simplified" SQL name of the column at 0-based `position`: CleanForSQL of its name, or,
// when cleaning leaves nothing (a name of non-ASCII letters only, such as "Страна"), "field_name"
// followed by the position, the generic name a column without a usable name gets.
QString SimplifiedColumnName(const QString& name, qsizetype position);
// Whether two names read back from a database name the same table, as SQLite compares names
// (ASCII letters in either case alike, every other character as it is).
bool SameStoredName(const QString& a, const QString& b);
}  // namespace ModuleFileProcess

namespace ModuleLoadData {
// Makes a new, unconnected in-memory working database named "Database".
void CreateDbObject(Session& session);
}  // namespace ModuleLoadData
