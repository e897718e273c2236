#include "dialogs/WindowReplaceDialog.h"

#include "ui/EditorText.h"
#include "ui/OneLineBox.h"
#include "ui/PlainText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

WindowReplaceDialog::WindowReplaceDialog(const QString& selectedText, QPlainTextEdit* editor,
                                         const QStringList& columnNames, QWidget* parent)
    : QDialog(parent), SelectedText(selectedText), editor_(editor), columnNames_(columnNames) {
    setWindowTitle(QStringLiteral("Replace"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setMinimumSize(64, 64);
    resize(451, 96);

    ComboBoxReplace = new QComboBox(this);
    ComboBoxReplace->setObjectName(QStringLiteral("ComboBoxReplace"));
    ComboBoxReplace->setEditable(true);
    ComboBoxReplace->setCompleter(nullptr);
    ComboBoxReplace->setInsertPolicy(QComboBox::NoInsert);
    CheckBoxWrapForEmbed = new QCheckBox(QStringLiteral("Wrap for Embed"), this);
    CheckBoxWrapForEmbed->setObjectName(QStringLiteral("CheckBoxWrapForEmbed"));
    PushButtonReplace = new QPushButton(QStringLiteral("Replace"), this);
    PushButtonReplace->setObjectName(QStringLiteral("PushButtonReplace"));
    PushButtonReplace->setDefault(true);
    SearchFieldFind = new QLineEdit(this);
    SearchFieldFind->setObjectName(QStringLiteral("SearchFieldFind"));
    SearchFieldFind->setClearButtonEnabled(true);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(SearchFieldFind, 0, 0);
    layout->addWidget(CheckBoxWrapForEmbed, 0, 1);
    layout->addWidget(ComboBoxReplace, 1, 0);
    layout->addWidget(PushButtonReplace, 1, 1);
    layout->setColumnStretch(0, 1);

    setTabOrder(ComboBoxReplace, CheckBoxWrapForEmbed);
    setTabOrder(CheckBoxWrapForEmbed, PushButtonReplace);
    setTabOrder(PushButtonReplace, SearchFieldFind);

    connect(PushButtonReplace, &QPushButton::clicked, this, &WindowReplaceDialog::PushButtonReplace_Action);
    OneLineBox::attachAll(this);  // neither box cuts what is typed or pasted into it
    ComboBoxReplace_Open();
    SearchFieldFind_Opening();
}

void WindowReplaceDialog::SearchFieldFind_Opening() { SearchFieldFind->setText(ShownText(SelectedText)); }

void WindowReplaceDialog::ComboBoxReplace_Open() {
    ComboBoxReplace->clear();
    // A long name shows its beginning and length; the entry keeps the whole name to put in.
    for (const QString& name : columnNames_) ComboBoxReplace->addItem(ShownText(name), name);
    // Nothing is chosen until the user picks or types a name.
    ComboBoxReplace->setCurrentIndex(-1);
    ComboBoxReplace->setEditText(QString());
}

void WindowReplaceDialog::PushButtonReplace_Action() {
    if (SearchFieldFind->text().isEmpty()) return;
    // The entry chosen from the list (its text as the list shows it) puts in the whole name;
    // anything else is put in as typed.
    QString name = ComboBoxReplace->currentText();
    const int chosen = ComboBoxReplace->currentIndex();
    if (chosen >= 0 && name == ComboBoxReplace->itemText(chosen)) name = ComboBoxReplace->itemData(chosen).toString();
    if (name.isEmpty()) return;
    if (!editor_) {
        close();
        return;
    }
    const QString text =
        CheckBoxWrapForEmbed->isChecked() ? QStringLiteral("' || ") + name + QStringLiteral(" || '") : name;
    // Whatever is selected in the editor now is replaced; with nothing selected the name goes in
    // at the caret. A name that would leave a run of characters longer than the editor takes is
    // refused, the dialog kept, as a paste is.
    if (const std::optional<OverlongRun> run = OverlongRunAfterInsert(editor_, text)) {
        PlainMessageBox::tell(this, QMessageBox::NoIcon, QStringLiteral("Ostrel"),
                              QStringLiteral("Can't insert: ") + OverlongRunReason(*run, true));
        return;
    }
    QTextCursor cursor = editor_->textCursor();
    cursor.insertText(text);
    editor_->setTextCursor(cursor);
    Replaced = true;
    accept();
}

WindowReplaceDialog* WindowReplaceDialog::ShowFromEditMenu(QPlainTextEdit* editor, const QStringList& columnNames,
                                                           QWidget* parent) {
    DropLastSelectedChar(editor, IsQueryLineEnd);
    auto* dialog = new WindowReplaceDialog(SelectedQueryText(editor), editor, columnNames, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->show();
    return dialog;
}
