/*
 * Fills the Info page's tree and the qualified column-name list from ModuleLoadData::MyDataBase.
 * UpdateSQLinfo samples one random row per table and falls back to the table's field list when the
 * sample gives no record set; SQLRecordNames copies the database's qualified names.
 */
#include "workbench/SqlInfo.h"

#include "engine/ModuleState.h"

#include <QTreeWidget>

namespace ModuleCommon {

void UpdateSQLinfo(QTreeWidget* list) {
    // Cleared first, so with no database the tree is left empty.
    list->clear();
    const std::shared_ptr<SQLiteDatabase> db = ModuleLoadData::MyDataBase;
    if (!db) return;
    const std::shared_ptr<RecordSet> tables = db->tableList();  // read whole before any select
    QList<QTreeWidgetItem*> rows;
    for (qint64 t = 0; t < tables->recordCount(); ++t) {
        const QString name = tables->value(t, 0);
        const SelectOutcome sample = db->selectOutcome(QStringLiteral("SELECT * FROM ") + SQLiteDatabase::quoteName(name) +
                                                       QStringLiteral(" ORDER BY RANDOM() LIMIT 1"));
        // Without a record set from the sample, the field list below is used instead.
        if (sample.records) {
            const RecordSet& rs = *sample.records;
            const bool hasRow = rs.recordCount() > 0;
            for (int c = 0; c < rs.fieldCount(); ++c) {
                rows.append(new QTreeWidgetItem(QStringList{name, rs.columnNames().at(c), QString::number(c + 1),
                                                            hasRow ? rs.value(0, c) : QString()}));
            }
        } else {
            // A table that cannot be sampled still shows its columns, without values.
            const std::shared_ptr<RecordSet> fields = db->fieldList(name);
            for (qint64 f = 0; f < fields->recordCount(); ++f)
                rows.append(new QTreeWidgetItem(QStringList{name, fields->value(f, 0), QString::number(f + 1), QString()}));
        }
    }
    // The rows are added in one call once every table has been read.
    list->addTopLevelItems(rows);
}

void SQLRecordNames() {
    // Cleared first, so with no database the list stays empty.
    SQLRecordNamesList.clear();
    const std::shared_ptr<SQLiteDatabase> db = ModuleLoadData::MyDataBase;
    if (!db) return;
    SQLRecordNamesList = db->qualifiedColumnNames();
}

}  // namespace ModuleCommon

