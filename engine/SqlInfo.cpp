#include "engine/SqlInfo.h"

#include "engine/Session.h"

namespace ModuleCommon {

std::vector<SqlInfoRow> SqlInfoRows(SQLiteDatabase* db) {
    std::vector<SqlInfoRow> rows;
    if (!db) return rows;
    const std::shared_ptr<const RecordSet> tables = db->tableList();  // read whole before any select
    for (qint64 t = 0; t < tables->recordCount(); ++t) {
        const QString name = tables->value(t, 0);
        const SelectOutcome sample = db->selectOutcome(QStringLiteral("SELECT * FROM ") + SQLiteDatabase::quoteName(name) +
                                                       QStringLiteral(" ORDER BY RANDOM() LIMIT 1"));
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

void SQLRecordNames(Session& session) { session.SQLRecordNamesList = QualifiedColumnNames(session.MyDataBase.get()); }

}  // namespace ModuleCommon
