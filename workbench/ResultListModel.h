#pragma once
// The result list's model: a read-only table over the record set of the last query that
// returned rows. Cells are turned into text only when the view asks for them. The view still
// keeps a little for every row (its row header's section), which for ten million rows takes
// longer than the window may stand still: a large result can therefore be handed to the view in
// parts (setRecords with a first part, then showMoreRows until hasMoreRows is false).
//
// A record set the list lets go of can be large too (ten million rows free hundreds of
// megabytes): given a yield (releaseBeside), the list frees it on a worker thread while the
// window keeps painting.
//
// A value of megabytes (a JSON document, a group_concat, a log blob) would take seconds to lay
// out at every paint: the list, the label under it and "Item Details" show such a value by its
// beginning and its length (shownText), while the copy commands, the export and the records keep
// the whole of it.

#include "engine/RecordSet.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <memory>
#include <string_view>

class UiYield;

class ResultListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Replaces the whole content (an empty list when records is null), showing at first at most
    // `firstRows` of its rows (all when negative). The record set shown before is let go once the
    // list shows the new one: beside the user interface when a yield was given, else at once.
    void setRecords(std::shared_ptr<const RecordSet> records, qint64 firstRows = -1);
    // From now on a record set the list lets go of is freed on a worker thread while the calling
    // thread yields through `yield` (null: freed on the calling thread). The yield must outlive the
    // list; while it runs, nothing may call setRecords again (the caller's busy state sees to it).
    void releaseBeside(UiYield* yield) { releaseYield_ = yield; }
    // True while rows of the record set are not in the list yet.
    bool hasMoreRows() const;
    // Adds up to `count` further rows of the record set to the list.
    void showMoreRows(qint64 count);
    const std::shared_ptr<const RecordSet>& records() const { return records_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // A cell's text: for display its shown text (shownCellText), for editing the whole value;
    // NULL reads as empty text.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Column headings are the result's column names, duplicates included, each shown by ShownText
    // (a name of megabytes by its beginning and length).
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Convenience for the list's commands: the whole text of a cell, empty outside the list.
    QString cellText(int row, int column) const;
    // The text a cell shows (shownText of its value), empty outside the list.
    QString shownCellText(int row, int column) const;

    // The text a value (UTF-8) is shown by: ShownText of it (the value itself, or its beginning and
    // length when it is long).
    static QString shownText(std::string_view utf8);

private:
    std::shared_ptr<const RecordSet> records_;
    QStringList headings_;  // the shown form of each column name
    int shown_ = 0;  // rows the list holds
    UiYield* releaseYield_ = nullptr;
};
