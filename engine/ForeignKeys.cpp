/*
 * Finds the tables that stand in the way of dropping a table while foreign keys are enforced, and
 * words the message parts that name them. TablesReferringWhileEnforced first asks SQLite whether
 * enforcement is on and reads the foreign-key lists only then. ReferringTablesClause and
 * ReferencesWayOn take the list it returns and choose singular or plural wording by its size.
 */
#include "engine/ForeignKeys.h"

#include "engine/SQLiteDatabase.h"
#include "engine/ShownName.h"
#include "engine/SqlNames.h"

namespace ModuleFileProcess {

namespace {

// "a", "a and b", "a, b and c", each name as shown among words.
QString listed(const QStringList& names) {
    QStringList shown;
    for (const QString& name : names) shown.append(ShownName(name));
    // No names give the empty text (value(0) of an empty list), and one name is returned alone;
    // for ["a","b","c"] the first two are joined by ", " and " and c" is added.
    if (shown.size() < 2) return shown.value(0);
    return shown.mid(0, shown.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + shown.last();
}

}  // namespace

QStringList TablesReferringWhileEnforced(SQLiteDatabase& db, const QString& table, QString* failure) {
    // One helper sets `failure` and returns the empty list, so each failed read ends the function
    // in one statement; `failure` is written only on such a failure.
    const auto readFailed = [&](const QString& what, const QString& reason) {
        *failure = QStringLiteral("SQLite could not read ") + what + QStringLiteral(" (") + reason + QLatin1Char(')');
        return QStringList();
    };
    const SelectOutcome enforced = db.selectOutcome(QStringLiteral("PRAGMA foreign_keys"));
    if (enforced.error || !enforced.records)
        return readFailed(QStringLiteral("whether foreign keys are on"), enforced.errorMessage);
    // An empty result or any value other than "1" counts as enforcement off: no tables, and
    // `failure` is left untouched.
    if (enforced.records->recordCount() == 0 || enforced.records->value(0, 0) != QLatin1String("1")) return {};
    const SelectOutcome read = db.selectOutcome(
        QStringLiteral("SELECT m.name, f.\"table\" FROM main.sqlite_master AS m, "
                       "pragma_foreign_key_list(m.name, 'main') AS f WHERE m.type = 'table' ORDER BY m.rowid, f.id"));
    if (read.error || !read.records) return readFailed(QStringLiteral("the tables' foreign keys"), read.errorMessage);
    QStringList referring;
    for (qint64 r = 0; r < read.records->recordCount(); ++r) {
        const QString name = read.records->value(r, 0);
        // Rows come ordered by table rowid and then key id, so a table with several keys to
        // `table` is kept once, at its first row; rows of `table` itself are skipped.
        if (SameStoredName(name, table) || referring.contains(name)) continue;
        if (SameStoredName(read.records->value(r, 1), table)) referring.append(name);
    }
    return referring;
}

QString ReferringTablesClause(const QStringList& referring, const QString& table) {
    const bool one = referring.size() == 1;
    return (one ? QStringLiteral("the table ") : QStringLiteral("the tables ")) + listed(referring) +
           (one ? QStringLiteral(" refers to ") : QStringLiteral(" refer to ")) + ShownName(table) +
           QStringLiteral(" by a foreign key and foreign keys are on");
}

QString ReferencesWayOn(const QStringList& referring, const QString& then) {
    return QStringLiteral("drop or change ") +
           (referring.size() == 1 ? QStringLiteral("the reference") : QStringLiteral("the references")) +
           QStringLiteral(", or turn foreign keys off with PRAGMA foreign_keys=OFF in the query editor, then ") + then;
}

}  // namespace ModuleFileProcess
