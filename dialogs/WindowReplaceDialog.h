#pragma once
// "Replace": puts one column name of the working database (table name, "." and column name),
// chosen from a list or typed, in place of the query editor's current selection; with
// "Wrap for Embed" ticked the name is wrapped as "' || " name " || '" so it can stand inside a
// single-quoted SQL text. It searches nothing: its search field only shows the selection it was
// opened with and must not be empty. The list and the search field show a long text by its
// beginning and length (ShownText); a name chosen from the list goes in whole.

#include <QDialog>
#include <QPointer>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class WindowReplaceDialog : public QDialog {
    Q_OBJECT
public:
    // selectedText: the editor's selection when the dialog is opened; editor: where Replace writes;
    // columnNames: the names the list offers.
    WindowReplaceDialog(const QString& selectedText, QPlainTextEdit* editor, const QStringList& columnNames,
                        QWidget* parent = nullptr);

    // The Edit menu's Replace: drops a line end that closes the editor's selection, then opens a
    // new dialog beside the editor without blocking it. The dialog deletes itself when closed.
    static WindowReplaceDialog* ShowFromEditMenu(QPlainTextEdit* editor, const QStringList& columnNames,
                                                 QWidget* parent);

    QString SelectedText;
    // True once Replace has written into the editor.
    bool Replaced = false;

    QComboBox* ComboBoxReplace = nullptr;
    QCheckBox* CheckBoxWrapForEmbed = nullptr;
    QPushButton* PushButtonReplace = nullptr;
    QLineEdit* SearchFieldFind = nullptr;

public slots:
    void SearchFieldFind_Opening();
    void ComboBoxReplace_Open();
    void PushButtonReplace_Action();

private:
    QPointer<QPlainTextEdit> editor_;
    QStringList columnNames_;
};
