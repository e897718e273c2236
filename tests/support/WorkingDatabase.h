#pragma once
// A working database with tables, for tests of what reads or writes it.

#include "engine/Session.h"
#include "engine/SqlInfo.h"
#include "engine/SqlNames.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace testsupport {

struct TableDef {
    QString name;
    QStringList columns;
    std::vector<QStringList> rows = {};
};

// A fresh, connected in-memory working database holding the tables, created in order, with the
// session's kept names read from it (as a load leaves them).
inline void makeWorkingDatabase(Session& session, const std::vector<TableDef>& tables) {
    ModuleLoadData::CreateDbObject(session);
    SQLiteDatabase& db = *session.MyDataBase;
    ASSERT_TRUE(db.connect());
    for (const TableDef& t : tables) {
        QStringList cols;
        for (const QString& c : t.columns) cols << SQLiteDatabase::quoteName(c) + QStringLiteral(" varchar");
        db.execute(QStringLiteral("CREATE TABLE ") + SQLiteDatabase::quoteName(t.name) + QStringLiteral(" (") +
                   cols.join(QStringLiteral(", ")) + QStringLiteral(")"));
        ASSERT_FALSE(db.error()) << db.errorMessage().toStdString();
        for (const QStringList& row : t.rows) {
            QStringList values;
            for (QString v : row) values << QLatin1Char('\'') + v.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
            db.execute(QStringLiteral("INSERT INTO ") + SQLiteDatabase::quoteName(t.name) + QStringLiteral(" VALUES (") +
                       values.join(QStringLiteral(", ")) + QStringLiteral(")"));
            ASSERT_FALSE(db.error()) << db.errorMessage().toStdString();
        }
    }
    ModuleCommon::RefreshKnownTables(session);
}

}  // namespace testsupport
