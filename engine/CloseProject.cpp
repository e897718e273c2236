#include "engine/CloseProject.h"

#include "engine/ForeignKeys.h"
#include "engine/SQLiteDatabase.h"
#include "engine/ShownName.h"

#include <sqlite3.h>

namespace ModuleFileProcess {

QString KeptTableMessage(SQLiteDatabase& db, const QString& table, const DbStatus& failed) {
    const QString message =
        QStringLiteral("Table ") + ShownName(table) + QStringLiteral(" was kept: ") + ShownWords(failed.errorMessage, {table});
    // While foreign keys are on, a drop deletes the table's rows first, and a row another table
    // still refers to fails the drop (or its commit) at every try until the reference or the
    // enforcement goes.
    if ((failed.errorCode & 0xff) != SQLITE_CONSTRAINT) return message;
    QString unread;
    const QStringList referring = TablesReferringWhileEnforced(db, table, &unread);
    if (referring.isEmpty()) return message;
    QString clause = ReferringTablesClause(referring, table);
    clause[0] = clause[0].toUpper();
    return message + QStringLiteral(". ") + clause + QStringLiteral(": ") +
           ReferencesWayOn(referring, QStringLiteral("close the project again."));
}

}  // namespace ModuleFileProcess
