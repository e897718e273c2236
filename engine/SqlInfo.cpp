#include "engine/SqlInfo.h"

#include "engine/Session.h"

#include <QRandomGenerator64>

QStringList KnownTableList::qualifiedNames() const {
    QStringList names;
    for (const TableColumns& t : tables)
        for (const QString& column : t.columns) names << t.table + QLatin1Char('.') + column;
    return names;
}

namespace ModuleCommon {

namespace {

// The name under which a table's rowid can be read: the first of SQLite's three names for it that
// no column of the table takes for itself; empty when all three are taken.
QString rowidName(SQLiteDatabase& db, const QString& table) {
    const QStringList columns = db.columnNames(table);
    for (const char* name : {"rowid", "_rowid_", "oid"}) {
        const QString candidate = QString::fromLatin1(name);
        if (!columns.contains(candidate, Qt::CaseInsensitive)) return candidate;
    }
    return {};
}

// A number from 0 to `highest`, each as likely. (Qt's bounded() cannot take a bound of 2^63 or
// more.)
quint64 drawUpTo(quint64 highest) {
    QRandomGenerator64* random = QRandomGenerator64::global();
    if (highest < (quint64(1) << 62)) return random->bounded(highest + 1);
    quint64 drawn;
    do {
        drawn = random->generate();
    } while (drawn > highest);  // more than one time in two, the first draw is taken
    return drawn;
}

// One row of the table chosen at random through its rowid: the lowest and highest rowid are found
// in the table's b-tree, a number between them is drawn, and the first row at or after it is
// taken. Rows that follow a gap in the rowids are a little likelier to be drawn; no row is
// excluded. A table without a rowid (WITHOUT ROWID, or every name of it taken by a column) gives
// its first row.
SelectOutcome sampleRow(SQLiteDatabase& db, const QString& table) {
    const QString from = QStringLiteral(" FROM ") + SQLiteDatabase::mainTable(table);
    const QString rowid = rowidName(db, table);
    if (!rowid.isEmpty()) {
        const std::shared_ptr<const RecordSet> bounds =
            db.select(QStringLiteral("SELECT (SELECT min(%1)%2), (SELECT max(%1)%2)").arg(rowid, from));
        if (bounds && bounds->recordCount() == 1 && !bounds->isNull(0, 0) && !bounds->isNull(0, 1)) {
            bool okLow = false, okHigh = false;
            const qint64 low = bounds->value(0, 0).toLongLong(&okLow);
            const qint64 high = bounds->value(0, 1).toLongLong(&okHigh);
            if (okLow && okHigh && low <= high) {
                const quint64 span = static_cast<quint64>(high) - static_cast<quint64>(low);
                const quint64 offset = drawUpTo(span);
                const qint64 drawn = static_cast<qint64>(static_cast<quint64>(low) + offset);
                const SelectOutcome row = db.selectOutcome(QStringLiteral("SELECT *%1 WHERE %2 >= %3 ORDER BY %2 LIMIT 1")
                                                               .arg(from, rowid, QString::number(drawn)));
                if (row.records) return row;
            }
        }
    }
    return db.selectOutcome(QStringLiteral("SELECT *") + from + QStringLiteral(" LIMIT 1"));
}

}  // namespace

std::vector<SqlInfoRow> SqlInfoRows(SQLiteDatabase* db) {
    std::vector<SqlInfoRow> rows;
    if (!db) return rows;
    const std::shared_ptr<const RecordSet> tables = db->tableList();  // read whole before any select
    for (qint64 t = 0; t < tables->recordCount(); ++t) {
        const QString name = tables->value(t, 0);
        const SelectOutcome sample = sampleRow(*db, name);
        if (sample.records) {
            const RecordSet& rs = *sample.records;
            const bool hasRow = rs.recordCount() > 0;
            for (int c = 0; c < rs.fieldCount(); ++c)
                rows.push_back({name, rs.columnNames().at(c), QString::number(c + 1), hasRow ? rs.value(0, c) : QString()});
        } else {
            const std::shared_ptr<const RecordSet> fields = db->fieldList(name);
            for (qint64 f = 0; f < fields->recordCount(); ++f)
                rows.push_back({name, fields->value(f, 0), QString::number(f + 1), QString()});
        }
    }
    return rows;
}

QStringList QualifiedColumnNames(SQLiteDatabase* db) { return db ? db->qualifiedColumnNames() : QStringList(); }

KnownTableList ReadKnownTables(SQLiteDatabase* db) {
    KnownTableList known;
    if (!db) return known;
    known.hasDatabase = true;
    for (const QString& table : db->tableNames()) known.tables.push_back({table, db->columnNames(table)});
    return known;
}

void RefreshKnownTables(Session& session) { session.KnownTables = ReadKnownTables(session.MyDataBase.get()); }

void SQLRecordNames(Session& session) {
    RefreshKnownTables(session);
    session.SQLRecordNamesList = session.KnownTables.qualifiedNames();
}

}  // namespace ModuleCommon
