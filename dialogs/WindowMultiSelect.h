#pragma once
// "MultiSelect": picks any number of the working database's columns, each shown as table name,
// "." and column name, and hands them back as one text, on one line or one per line, in the
// order the user has dragged the rows into. The caller gives the names. A row shows a long name
// by its beginning and length (ShownText) and hands back the whole name.

#include <QDialog>
#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;

class WindowMultiSelect : public QDialog {
    Q_OBJECT
public:
    explicit WindowMultiSelect(const QStringList& columnNames, QWidget* parent = nullptr);

    // True until "As String" or "As List" closes the window.
    bool Cancelled = true;
    // The ticked names, written by the button that closed the window.
    QString ReturnSelections;

    QListWidget* ListboxMultiSelect = nullptr;
    QPushButton* PushButtonStringClose = nullptr;
    QPushButton* PushButtonListClose = nullptr;

public slots:
    void ListboxMultiSelect_Open();
    void PushButtonStringClose_Action();
    void PushButtonListClose_Action();

private:
    QStringList tickedNames() const;

    QStringList columnNames_;
};
