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
}  // namespace ModuleFileProcess

namespace ModuleLoadData {
// Makes a new, unconnected in-memory working database named "Database".
void CreateDbObject(Session& session);
}  // namespace ModuleLoadData
