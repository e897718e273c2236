#include "workbench/InfoPage.h"

#include "engine/SqlInfo.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

namespace InfoPage {

namespace {
void setUpList(QTreeWidget* list, const QStringList& headers) {
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderHidden(false);
    list->setColumnCount(static_cast<int>(headers.size()));
    list->setHeaderLabels(headers);
}
}  // namespace

void ListboxFileUse_Open(QTreeWidget* list) {
    setUpList(list, {QStringLiteral("Filename"), QStringLiteral("Type"), QStringLiteral("Created"),
                     QStringLiteral("Modified"), QStringLiteral("Path")});
}

void ListboxSQLinfo_Open(QTreeWidget* list) {
    setUpList(list, {QStringLiteral("Table Name"), QStringLiteral("Field Name"), QStringLiteral("Field ID"),
                     QStringLiteral("Random Value")});
}

void ListboxPerf_Open(QTreeWidget* list) {
    setUpList(list, {QStringLiteral("Begin Query"), QStringLiteral("End Query"), QStringLiteral("Displayed"),
                     QStringLiteral("Elapsed")});
}

void LabelRecordCount_Open(QLabel* label) { label->setText(QString()); }

void AddFileActivityRow(QTreeWidget* list, const FileActivityRow& row) {
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{row.name, row.event, row.created, row.modified, row.path}));
}

QString SqlDateTime(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString QueryErrorLine(const QDateTime& t, int code, const QString& message) {
    return SqlDateTime(t) + QStringLiteral(":  (") + QString::number(code) + QStringLiteral(")  ") + message;
}

}  // namespace InfoPage

namespace ModuleCommon {

void UpdateSQLinfo(QTreeWidget* list, SQLiteDatabase* db) {
    list->clear();
    QList<QTreeWidgetItem*> rows;
    for (const SqlInfoRow& row : SqlInfoRows(db))
        rows.append(new QTreeWidgetItem(QStringList{row.table, row.field, row.position, row.value}));
    list->addTopLevelItems(rows);
}

}  // namespace ModuleCommon
