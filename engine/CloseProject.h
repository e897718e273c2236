#pragma once
// What Close Project says about a table it could not drop.

#include <QString>

class SQLiteDatabase;
struct DbStatus;

namespace ModuleFileProcess {
// The message for the table `table` (its name as stored in the main database) whose drop failed
// with `failed`: "Table <table> was kept: <SQLite's reason>". When the drop was refused because
// foreign keys are on and other tables of the main database refer to the table (a constraint
// failed), the message goes on with the tables that refer to it and the way on: drop or change the
// references, or turn foreign keys off in the query editor, then close the project again. Reads the
// database only.
QString KeptTableMessage(SQLiteDatabase& db, const QString& table, const DbStatus& failed);
}  // namespace ModuleFileProcess
