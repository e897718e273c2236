#include "engine/CloseProject.h"

#include "engine/LoadChecks.h"
#include "engine/SQLiteDatabase.h"

#include <QStringList>
#include <sqlite3.h>

namespace ModuleFileProcess {

namespace {

// "a", "a and b", "a, b and c".
QString listed(const QStringList& names) {
    if (names.size() < 2) return names.value(0);
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

// The tables of the main database other than `table` whose foreign keys refer to it, in the order
// they were made; empty when foreign keys are off or what they are cannot be read.
QStringList referringTablesWhileEnforced(SQLiteDatabase& db, const QString& table) {
    const SelectOutcome enforced = db.selectOutcome(QStringLiteral("PRAGMA foreign_keys"));
    if (enforced.error || !enforced.records || enforced.records->recordCount() == 0 ||
        enforced.records->value(0, 0) != QLatin1String("1"))
        return {};
    const SelectOutcome read = db.selectOutcome(
        QStringLiteral("SELECT m.name, f.\"table\" FROM main.sqlite_master AS m, "
                       "pragma_foreign_key_list(m.name, 'main') AS f WHERE m.type = 'table' ORDER BY m.rowid, f.id"));
    if (read.error || !read.records) return {};
    QStringList referring;
    for (qint64 r = 0; r < read.records->recordCount(); ++r) {
        const QString name = read.records->value(r, 0);
        // A table that refers only to itself keeps no drop from going through.
        if (SameStoredName(name, table) || referring.contains(name)) continue;
        if (SameStoredName(read.records->value(r, 1), table)) referring.append(name);
    }
    return referring;
}

}  // namespace

QString KeptTableMessage(SQLiteDatabase& db, const QString& table, const DbStatus& failed) {
    QString message = QStringLiteral("Table ") + table + QStringLiteral(" was kept: ") + failed.errorMessage;
    // While foreign keys are on, a drop deletes the table's rows first, and a row another table
    // still refers to fails the drop (or its commit) at every try until the reference or the
    // enforcement goes.
    if ((failed.errorCode & 0xff) != SQLITE_CONSTRAINT) return message;
    const QStringList referring = referringTablesWhileEnforced(db, table);
    if (referring.isEmpty()) return message;
    const bool one = referring.size() == 1;
    return message + (one ? QStringLiteral(". The table ") : QStringLiteral(". The tables ")) + listed(referring) +
           (one ? QStringLiteral(" refers to ") : QStringLiteral(" refer to ")) + table +
           QStringLiteral(" by a foreign key and foreign keys are on: drop or change ") +
           (one ? QStringLiteral("the reference") : QStringLiteral("the references")) +
           QStringLiteral(", or turn foreign keys off with PRAGMA foreign_keys=OFF in the query editor, then close the "
                          "project again.");
}

}  // namespace ModuleFileProcess
