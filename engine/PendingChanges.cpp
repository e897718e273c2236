#include "engine/PendingChanges.h"

#include "engine/SQLiteDatabase.h"

namespace ModuleFileProcess {

QString CommitPendingChanges(SQLiteDatabase& db, const QString& tryAgain) {
    const DbStatus committed = db.commit();
    if (committed.ok()) return QString();
    QString reason = QStringLiteral("the pending changes could not be committed (%1). ").arg(committed.errorMessage);
    if (db.inTransaction())
        return reason + QStringLiteral("They are still pending: end the transaction with COMMIT or ROLLBACK in the "
                                       "query editor, then ") +
               tryAgain + QLatin1Char('.');
    return reason + QStringLiteral("SQLite rolled them back: they are lost, and the database holds what was committed "
                                   "before them.");
}

}  // namespace ModuleFileProcess
