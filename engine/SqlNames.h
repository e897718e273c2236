#pragma once
// SQL-safe names and the SQLite keyword list.

#include <QString>

namespace ModuleFileProcess {
// Fills SQLReserved with the 143 SQLite keywords (replacing what it held).
void ReadSQLReservedWords();
// Keeps A-Z, a-z, 0-9 and "_"; puts "_" before a leading digit or a keyword (letter case ignored).
QString CleanForSQL(const QString& s);
}  // namespace ModuleFileProcess

namespace ModuleLoadData {
// Makes a new, unconnected in-memory working database named "Database".
void CreateDbObject();
}  // namespace ModuleLoadData
