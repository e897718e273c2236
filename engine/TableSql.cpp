#include "engine/TableSql.h"

namespace TableSql {

QString inMain(const QString& name) { return QStringLiteral("main.") + name; }

QString createStatement(const QString& table, const QStringList& names) {
    QStringList columns;
    for (const QString& name : names) columns.append(name + QStringLiteral(" varchar"));
    return QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(" ,")) +
           QStringLiteral(")");
}

QString insertStatement(const QString& table, const QString& nameList, std::size_t valueCount) {
    QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + nameList + QStringLiteral(") VALUES (");
    for (std::size_t k = 0; k < valueCount; ++k) sql += k ? QStringLiteral(",?") : QStringLiteral("?");
    sql += QLatin1Char(')');
    return sql;
}

}  // namespace TableSql
