#pragma once
// A working database whose pending changes cannot be committed, as a user gets it in the query
// editor: foreign keys on, a parent table and a child whose key to it is DEFERRABLE INITIALLY
// DEFERRED, a transaction begun and a row in the child that no parent row matches. Every statement
// goes in; only the COMMIT fails ("FOREIGN KEY constraint failed").

#include "engine/SQLiteDatabase.h"

#include <QString>
#include <gtest/gtest.h>

struct DeferredForeignKey {
    QString parent = QStringLiteral("p");
    QString child = QStringLiteral("c");
    // "temp" makes both tables TEMP tables; empty for tables of the main database.
    QString schema;

    // Makes the tables, begins the transaction and puts the orphan row in.
    ::testing::AssertionResult breakIn(SQLiteDatabase& db) const {
        const QString prefix = schema.isEmpty() ? QString() : schema + QLatin1Char('.');
        const QString statements[] = {
            QStringLiteral("PRAGMA foreign_keys=ON"),
            QStringLiteral("CREATE TABLE %1%2 (id INTEGER PRIMARY KEY)").arg(prefix, parent),
            QStringLiteral("CREATE TABLE %1%2 (pid INTEGER REFERENCES %3(id) DEFERRABLE INITIALLY DEFERRED)")
                .arg(prefix, child, parent),
            QStringLiteral("BEGIN"),
            QStringLiteral("INSERT INTO %1%2 VALUES (5)").arg(prefix, child),
        };
        for (const QString& sql : statements)
            if (const DbStatus done = db.execute(sql); !done.ok())
                return ::testing::AssertionFailure() << sql.toStdString() << ": " << done.errorMessage.toStdString();
        return ::testing::AssertionSuccess();
    }
};
