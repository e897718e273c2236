#pragma once
// The foreign keys of the working database that keep a table from being dropped as it stands:
// while foreign keys are enforced, a drop deletes the table's rows first, and the rows of other
// tables that refer to them are deleted or changed with them (ON DELETE CASCADE, SET NULL), or the
// drop (or its commit) is refused.

#include <QString>
#include <QStringList>

class SQLiteDatabase;

namespace ModuleFileProcess {
// The tables of the main database other than `table` (its name as stored there) whose foreign keys
// refer to it, in the order they were made, while foreign keys are enforced; none while they are
// off. A table that refers only to itself goes with it and does not count. When what is needed
// cannot be read, none, and `failure` says why ("SQLite could not read ... (<SQLite's reason>)").
QStringList TablesReferringWhileEnforced(SQLiteDatabase& db, const QString& table, QString* failure);
// "the table b refers to a by a foreign key and foreign keys are on", or "the tables b and c refer
// to a by ...".
QString ReferringTablesClause(const QStringList& referring, const QString& table);
// The way on for a user who means to go on: "drop or change the reference (or references), or turn
// foreign keys off with PRAGMA foreign_keys=OFF in the query editor, then " and `then`.
QString ReferencesWayOn(const QStringList& referring, const QString& then);
}  // namespace ModuleFileProcess
