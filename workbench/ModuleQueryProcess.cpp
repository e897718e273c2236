/*
 * Runs the worker's select, answering SQLITE_MISUSE when no database is set; the outcome is stored
 * before the release store of the flag, so an acquiring reader sees it whole.
 */
#include "workbench/ModuleQueryProcess.h"

#include <sqlite3.h>

namespace ModuleQueryProcess {

SelectOutcome RunSelect(SQLiteDatabase* db, const QString& query) {
    if (db) return db->selectOutcome(query);
    SelectOutcome out;
    out.error = true;
    out.errorCode = SQLITE_MISUSE;
    out.errorMessage = QStringLiteral("database is not connected");
    return out;
}

}  // namespace ModuleQueryProcess

void ThreadQueryProcess::run() {
    using namespace ModuleQueryProcess;
    QueryProcessReturnRecords = RunSelect(database_.get(), QueryProcessQuery);
    QueryProcessCompleted.store(true, std::memory_order_release);
}
