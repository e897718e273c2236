#include "import/WindowImportDelimited.h"

#include "engine/ImportSample.h"
#include "engine/LoadChecks.h"
#include "ui/OneLineBox.h"
#include "ui/PlainText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// How a line break inside a record is shown in the sample area, where each record keeps one
// row (the column list shows it the same way). The record itself keeps its line feed.
const QString kLineBreakMark = QStringLiteral("\u21B5");

QString onOneRow(QString text) { return text.replace(QLatin1Char('\n'), kLineBreakMark); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// WindowImportDelimited

WindowImportDelimited::WindowImportDelimited(ClassDataFile& dataFile, bool rememberOffered, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      DataFile(dataFile) {
    buildControls();
    OneLineBox::attachAll(this);  // no box cuts what is typed or pasted into it

    TextFieldTableName->setText(ProposedTableName(DataFile.DataFileName));
    FileLinesSampleSize = SampleSizeOf(DataFile);
    HeaderIncludeTracker.clear();
    for (qint64 i = 0; i < DataFile.DelimiterGuessedFieldUbound + 1; ++i) HeaderIncludeTracker.append(true);
    if (!rememberOffered) CheckBoxSaveRequested->hide();
    TextAreaSampleRefresh();
    ListBoxColumnsRefresh();
}

void WindowImportDelimited::buildControls() {
    setWindowTitle(QStringLiteral("Import Delimited File"));
    setModal(true);
    setSizeGripEnabled(true);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(1230, 766);

    ListboxColumns = new QTableView(this);
    ListboxColumnsModel = new ImportColumnsModel(this);
    ImportColumnList::SetUp(ListboxColumns, ListboxColumnsModel);
    connect(ListboxColumns, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ListboxColumns_MouseDown(pos); });

    TextAreaSample = new QPlainTextEdit(this);
    TextAreaSample->setLineWrapMode(QPlainTextEdit::NoWrap);
    TextAreaSample->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextAreaSample->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextAreaSample->setFont(ImportColumnList::SampleFont());
    TextAreaSample->setFixedHeight(260);

    // Accept is the default: Return or the keypad's Enter accepts unless the focused control takes
    // the key itself (a name cell being edited, the sample text).
    PushButtonAccept = new QPushButton(QStringLiteral("Accept"), this);
    PushButtonAccept->setDefault(true);
    PushButtonAccept->setAutoDefault(true);
    connect(PushButtonAccept, &QPushButton::clicked, this, &WindowImportDelimited::PushButtonAccept_Action);

    TextFieldSkipLineStartingWith = new QLineEdit(this);
    LabelSkipIfBegins = new QLabel(QStringLiteral("Skip if begins with"), this);

    UpDownArrows1 = new UpDownArrows(this);
    UpDownArrows1->setToolTip(QStringLiteral("Select data row to sample"));
    connect(UpDownArrows1, &UpDownArrows::up, this, &WindowImportDelimited::UpDownArrows1_Up);
    connect(UpDownArrows1, &UpDownArrows::down, this, &WindowImportDelimited::UpDownArrows1_Down);

    TextFieldTableName = new QLineEdit(this);
    LabelTableName = new QLabel(QStringLiteral("Table Name"), this);

    const ImportColumnList::NamingRule naming = ImportColumnList::MakeNamingRule(this);
    QWidget* namingButtons = naming.buttons;
    RadioButtonSimplified = naming.simplified;
    RadioButtonStrict = naming.strict;
    RadioGroupFieldNameRules = naming.group;
    connect(RadioGroupFieldNameRules, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked) RadioGroupFieldNameRules_SelectionChanged(id);
    });

    Label1 = new QLabel(QStringLiteral("Row up/down"), this);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2 = new QLabel(QStringLiteral("Field Naming"), this);

    TextFieldSkipLineContaining = new QLineEdit(this);
    LabelSkipIfContains = new QLabel(QStringLiteral("Skip if contains"), this);
    TextFieldRemovePhrase = new QLineEdit(this);
    LabelSkipIfContains1 = new QLabel(QStringLiteral("Remove phrase"), this);
    for (QWidget* w : {static_cast<QWidget*>(TextFieldSkipLineStartingWith), static_cast<QWidget*>(LabelSkipIfBegins),
                       static_cast<QWidget*>(TextFieldSkipLineContaining), static_cast<QWidget*>(LabelSkipIfContains),
                       static_cast<QWidget*>(TextFieldRemovePhrase), static_cast<QWidget*>(LabelSkipIfContains1)})
        w->hide();

    CheckBoxSaveRequested = new QCheckBox(QStringLiteral("Remember"), this);

    // Sample across the top; settings on the left and the column list on the right below it.
    auto* settings = new QGridLayout;
    settings->setColumnStretch(1, 1);
    settings->addWidget(Label1, 0, 0);
    settings->addWidget(UpDownArrows1, 0, 1, Qt::AlignLeft);
    settings->addWidget(LabelTableName, 1, 0);
    settings->addWidget(TextFieldTableName, 1, 1);
    settings->addWidget(Label2, 2, 0, Qt::AlignTop);
    settings->addWidget(namingButtons, 2, 1);
    settings->addWidget(LabelSkipIfBegins, 3, 0);
    settings->addWidget(TextFieldSkipLineStartingWith, 3, 1);
    settings->addWidget(LabelSkipIfContains, 4, 0);
    settings->addWidget(TextFieldSkipLineContaining, 4, 1);
    settings->addWidget(LabelSkipIfContains1, 5, 0);
    settings->addWidget(TextFieldRemovePhrase, 5, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PushButtonAccept);
    buttons->addWidget(CheckBoxSaveRequested);
    buttons->addStretch(1);

    auto* left = new QVBoxLayout;
    left->addLayout(settings);
    left->addStretch(1);
    left->addLayout(buttons);

    auto* lower = new QHBoxLayout;
    lower->addLayout(left, 0);
    lower->addWidget(ListboxColumns, 1);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(TextAreaSample);
    outer->addLayout(lower, 1);

    // The left column keeps a steady width; the list takes the rest.
    const int settingsWidth = 300;
    TextFieldTableName->setMinimumWidth(settingsWidth - Label1->sizeHint().width() - 20);
    TextFieldTableName->setMaximumWidth(settingsWidth);
}

QString WindowImportDelimited::ProposedTableName(const QString& dataFileName) {
    return ImportSample::ProposedTableName(dataFileName);
}

qsizetype WindowImportDelimited::SampleSizeOf(const ClassDataFile& record) { return ImportSample::SampleSizeOf(record); }

QString WindowImportDelimited::SampleTextOf(const ClassDataFile& record, qsizetype sampleSize) {
    // One row per record: a line break inside a quoted value is shown as a mark, so the rows of
    // the sample stay the records that the arrows step through. A record too long to lay out at
    // once (a value or a header of megabytes) is shown by its beginning and length.
    QStringList lines;
    for (qsizetype i = 0; i <= sampleSize && i < record.lineCount(); ++i)
        lines << onOneRow(ShownText(std::string_view(record.FileLines[static_cast<size_t>(i)])));
    return lines.join(QLatin1Char('\n'));
}

void WindowImportDelimited::TextAreaSampleRefresh() {
    TextAreaSample->setPlainText(SampleTextOf(DataFile, FileLinesSampleSize));
}

void WindowImportDelimited::ListBoxColumnsRefresh() {
    ListboxColumnsModel->rebuild(DataFile, HeaderIncludeTracker, FileLinesSampleRow,
                                 RadioGroupFieldNameRules->checkedId() != 0);
}

bool WindowImportDelimited::ListboxColumns_MouseDown(const QPoint& pos) {
    return ImportColumnList::ContextMenu(ListboxColumns, ListboxColumnsModel, pos);
}

void WindowImportDelimited::UpDownArrows1_Up() {
    FileLinesSampleRow = std::max<qsizetype>(FileLinesSampleRow - 1, 0);
    ListBoxColumnsRefresh();
}

void WindowImportDelimited::UpDownArrows1_Down() {
    FileLinesSampleRow = std::min(FileLinesSampleRow + 1, FileLinesSampleSize);
    ListBoxColumnsRefresh();
}

void WindowImportDelimited::RadioGroupFieldNameRules_SelectionChanged(int) { ListBoxColumnsRefresh(); }

void WindowImportDelimited::PushButtonAccept_Action() {
    // Filled on a copy: the record changes only when the load can take the settings (and, with
    // "Remember" ticked, the settings file can hold them); otherwise the reason is shown and the
    // window stays open with everything entered. The copy keeps the analysis' field count
    // (DelimiterGuessedFieldUbound), which the load matches against the rows.
    ClassDataFile filled = DataFile;
    filled.TableNameChosen = TextFieldTableName->text();
    QStringList cured;
    QStringList guessed;
    QList<bool> include;
    for (const ImportColumnsModel::Row& row : ListboxColumnsModel->rows()) {
        cured << row.name;
        guessed << row.header;
        include << row.include;
    }
    filled.HeadersCured = cured;
    filled.HeadersGuessed = guessed;
    filled.HeadersInclude = include;
    if (CheckBoxSaveRequested->isChecked() && !CheckBoxSaveRequested->isHidden()) filled.SaveRequested = true;
    if (const QString refused = ModuleFileProcess::AcceptProblem(filled); !refused.isEmpty()) {
        PlainMessageBox::tell(this, QMessageBox::NoIcon, QStringLiteral("Ostrel"), refused);
        return;
    }
    DataFile = std::move(filled);
    Cancelled = false;
    accept();
}
