#include "engine/PendingChanges.h"

#include "engine/SQLiteDatabase.h"
#include "engine/ShownName.h"

#include <sqlite3.h>

namespace ModuleFileProcess {

QString CommitPendingChanges(SQLiteDatabase& db, const QString& tryAgain) {
    const DbStatus committed = db.commit();
    if (committed.ok()) return QString();
    QString reason = QStringLiteral("the pending changes could not be committed (%1). ").arg(ShownWords(committed.errorMessage));
    if (db.inTransaction()) {
        // While another connection holds the file locked, a COMMIT in the query editor fails the
        // same way: the lock has to go first, and then the command goes through as it is.
        const int primary = committed.errorCode & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            return reason + QStringLiteral("They are still pending: another program holds the database file locked; "
                                           "wait until it is done with it or close it, then ") +
                   tryAgain + QLatin1Char('.');
        return reason + QStringLiteral("They are still pending: end the transaction with COMMIT or ROLLBACK in the "
                                       "query editor, then ") +
               tryAgain + QLatin1Char('.');
    }
    return reason + QStringLiteral("SQLite rolled them back: they are lost, and the database holds what was committed "
                                   "before them.");
}

}  // namespace ModuleFileProcess
