#include "workbench/InfoPage.h"

#include "engine/SqlInfo.h"
#include "ui/PlainText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>

namespace InfoPage {

namespace {

// Keeps the newest row of a list in view: a row added at the end is scrolled to at once, and a
// list that got rows while it was hidden (another page in front) shows its last row when it is
// shown again, at its size of that moment.
class NewestRowInView : public QObject {
public:
    explicit NewestRowInView(QTreeWidget* list) : QObject(list), list_(list) {
        setObjectName(QStringLiteral("NewestRowInView"));
        connect(list->model(), &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex& parent, int, int last) {
                    if (parent.isValid() || last != list_->topLevelItemCount() - 1) return;
                    showLastRow();
                    pending_ = !list_->isVisible();
                });
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && pending_) {
            pending_ = false;
            showLastRow();
        }
        return false;
    }

private:
    void showLastRow() {
        if (QTreeWidgetItem* last = list_->topLevelItem(list_->topLevelItemCount() - 1)) list_->scrollToItem(last);
    }

    QTreeWidget* list_;
    bool pending_ = false;
};

void keepNewestRowInView(QTreeWidget* list) {
    if (!list->findChild<QObject*>(QStringLiteral("NewestRowInView"), Qt::FindDirectChildrenOnly))
        new NewestRowInView(list);
}

// Rows tall enough for accented capitals ("Île", "Élodie", "Ñ"), whose marks reach above the
// font's ascent. The style centres the font's line in the row and clips the text to the row, so a
// row of the font's height cuts their tops off: it gets, above and below the line, what the
// tallest and deepest letters reach beyond it, and a pixel of air on either side.
class RowsForAccentedCapitals : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QFontMetrics metrics(option.font);
        const QRect ink = metrics.boundingRect(QStringLiteral("ÂÊÎÔÛÁÉÍÓÚÀÈÌÒÙÄËÏÖÜÅÑÇŸgjpqy"));
        const int beyond = std::max({0, -ink.top() - metrics.ascent(), ink.bottom() + 1 - metrics.descent()});
        size.setHeight(std::max(size.height(), metrics.height() + 2 * beyond + 2));
        return size;
    }
};

void setUpList(QTreeWidget* list, const QStringList& headers) {
    list->setItemDelegate(new RowsForAccentedCapitals(list));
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
    keepNewestRowInView(list);
}

void ListboxSQLinfo_Open(QTreeWidget* list) {
    setUpList(list, {QStringLiteral("Table Name"), QStringLiteral("Field Name"), QStringLiteral("Field ID"),
                     QStringLiteral("Random Value")});
}

void ListboxPerf_Open(QTreeWidget* list) {
    setUpList(list, {QStringLiteral("Begin Query"), QStringLiteral("End Query"), QStringLiteral("Displayed"),
                     QStringLiteral("Elapsed")});
    keepNewestRowInView(list);
}

void LabelRecordCount_Open(QLabel* label) { label->setText(QString()); }

void AddFileActivityRow(QTreeWidget* list, const FileActivityRow& row) {
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{ShownText(row.name), row.event, row.created, row.modified,
                                                          ShownText(row.path)}));
}

QString SqlDateTime(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString QueryErrorLine(const QDateTime& t, int code, const QString& message) {
    return SqlDateTime(t) + QStringLiteral(":  (") + QString::number(code) + QStringLiteral(")  ") + message;
}

}  // namespace InfoPage

namespace ModuleCommon {

void ShowSQLinfo(QTreeWidget* list, const std::vector<SqlInfoRow>& overview) {
    list->clear();
    QList<QTreeWidgetItem*> rows;
    // Names another program gave and sample values may run to megabytes: each is shown by its
    // beginning and length, which the list lays out at once.
    // The rows of one table share its name: it is counted once.
    QString table, shownTable;
    for (const SqlInfoRow& row : overview) {
        if (row.table.constData() != table.constData() || row.table.size() != table.size()) {
            table = row.table;
            shownTable = ShownText(table);
        }
        rows.append(new QTreeWidgetItem(QStringList{shownTable, ShownText(row.field), row.position, ShownText(row.value)}));
    }
    list->addTopLevelItems(rows);
}

void UpdateSQLinfo(QTreeWidget* list, SQLiteDatabase* db) { ShowSQLinfo(list, SqlInfoRows(db)); }

}  // namespace ModuleCommon
