#include "engine/SqlNames.h"

#include "engine/Session.h"

#include <sqlite3.h>

namespace ModuleFileProcess {

namespace {
const char* const kKeywords[] = {
        "ABORT", "ACTION", "ADD", "AFTER", "ALL", "ALTER", "ANALYZE", "AND", "AS", "ASC", "ATTACH",
        "AUTOINCREMENT", "BEFORE", "BEGIN", "BETWEEN", "BY", "CASCADE", "CASE", "CAST", "CHECK",
        "COLLATE", "COLUMN", "COMMIT", "CONFLICT", "CONSTRAINT", "CREATE", "CROSS", "CURRENT",
        "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "DATABASE", "DEFAULT", "DEFERRABLE",
        "DEFERRED", "DELETE", "DESC", "DETACH", "DISTINCT", "DO", "DROP", "EACH", "ELSE", "END",
        "ESCAPE", "EXCEPT", "EXCLUDE", "EXCLUSIVE", "EXISTS", "EXPLAIN", "FAIL", "FILTER", "FIRST",
        "FOLLOWING", "FOR", "FOREIGN", "FROM", "FULL", "GLOB", "GROUP", "GROUPS", "HAVING", "IF",
        "IGNORE", "IMMEDIATE", "IN", "INDEX", "INDEXED", "INITIALLY", "INNER", "INSERT", "INSTEAD",
        "INTERSECT", "INTO", "IS", "ISNULL", "JOIN", "KEY", "LAST", "LEFT", "LIKE", "LIMIT", "MATCH",
        "NATURAL", "NO", "NOT", "NOTHING", "NOTNULL", "NULL", "NULLS", "OF", "OFFSET", "ON", "OR",
        "ORDER", "OTHERS", "OUTER", "OVER", "PARTITION", "PLAN", "PRAGMA", "PRECEDING", "PRIMARY",
        "QUERY", "RAISE", "RANGE", "RECURSIVE", "REFERENCES", "REGEXP", "REINDEX", "RELEASE",
        "RENAME", "REPLACE", "RESTRICT", "RIGHT", "ROLLBACK", "ROW", "ROWS", "SAVEPOINT", "SELECT",
        "SET", "TABLE", "TEMP", "TEMPORARY", "THEN", "TIES", "TO", "TRANSACTION", "TRIGGER",
        "UNBOUNDED", "UNION", "UNIQUE", "UPDATE", "USING", "VACUUM", "VALUES", "VIEW", "VIRTUAL",
        "WHEN", "WHERE", "WINDOW", "WITH", "WITHOUT"};
}  // namespace

const QStringList& SqlKeywords() {
    static const QStringList keywords = [] {
        QStringList list;
        for (const char* k : kKeywords) list.append(QString::fromLatin1(k));
        return list;
    }();
    return keywords;
}

void ReadSQLReservedWords(Session& session) { session.SQLReserved = SqlKeywords(); }

QString CleanForSQL(const QString& s) {
    if (s.isEmpty()) return s;
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_') out.append(c);
    }
    if (!out.isEmpty() && out.front().isDigit()) out.prepend(QLatin1Char('_'));
    for (const QString& keyword : SqlKeywords())
        if (out.compare(keyword, Qt::CaseInsensitive) == 0) out.prepend(QLatin1Char('_'));
    return out;
}

QString SimplifiedColumnName(const QString& name, qsizetype position) {
    const QString cleaned = CleanForSQL(name);
    return cleaned.isEmpty() ? QStringLiteral("field_name") + QString::number(position) : cleaned;
}

bool SameStoredName(const QString& a, const QString& b) {
    return sqlite3_stricmp(a.toUtf8().constData(), b.toUtf8().constData()) == 0;
}

}  // namespace ModuleFileProcess

namespace ModuleLoadData {

void CreateDbObject(Session& session) {
    auto db = std::make_shared<SQLiteDatabase>();
    db->DatabaseName = QStringLiteral("Database");
    session.MyDataBase = std::move(db);
    // A new database holds no tables: that is what menus and dialogs offer until the next read.
    session.KnownTables = KnownTableList{true, {}};
}

}  // namespace ModuleLoadData
