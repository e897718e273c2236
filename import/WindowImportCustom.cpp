#include "import/WindowImportCustom.h"

#include "import/ImportWidgets.h"
#include "import/WindowImportCustomHelp.h"
#include "ui/EditorText.h"
#include "ui/OneLineBox.h"
#include "ui/PlainText.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

const QColor WindowImportCustom::HeaderFits = QColor(0xE4, 0xFA, 0xDF);
const QColor WindowImportCustom::HeaderDoesNotFit = QColor(0xFA, 0xDF, 0xDF);

namespace {

const QColor kGreySample(128, 128, 128);

// Sets a box's text without running its change handler; a box that already shows the text is
// left alone, so the caret of a box being typed into stays where it is.
void setTextQuietly(QLineEdit* box, const QString& text) {
    if (box->text() == text) return;
    const QSignalBlocker quiet(box);
    box->setText(text);
}


}  // namespace

WindowImportCustom::WindowImportCustom(ClassDataFile& dataFile, bool rememberOffered,
                                       const ModuleImportFilePresets::PresetTable& presets, QWidget* parent,
                                       SqlLog* log)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      DataFile(dataFile),
      rememberOffered_(rememberOffered),
      form_(dataFile, presets, [this](const QString& text) { showMessage(text); }, log) {
    buildControls();
    OneLineBox::attachAll(this);  // no box cuts what is typed or pasted into it

    TextFieldTableName->setText(form_.tableNameText());
    TextAreaSampleRefresh();
    ListBoxColumnsRefresh();
    {
        // No preset is chosen when the window opens.
        const QSignalBlocker quiet(ComboBoxPresetSelect);
        ComboBoxPresetSelect->addItems(presets.PresetName);
        ComboBoxPresetSelect->setCurrentIndex(-1);
        ComboBoxPresetSelect->setEditText(QString());
    }
    // The list opens wide enough for the whole names.
    QAbstractItemView* presetList = ComboBoxPresetSelect->view();
    presetList->setMinimumWidth(presetList->sizeHintForColumn(0) + 4 * presetList->frameWidth() +
                                presetList->verticalScrollBar()->sizeHint().width());
    if (!rememberOffered_) CheckBoxSaveRequested->hide();
}

void WindowImportCustom::buildControls() {
    setWindowTitle(QStringLiteral("Import Custom File"));
    // Modal to the main window only, so that the help window it shows can be read and scrolled.
    setWindowModality(Qt::WindowModal);
    setSizeGripEnabled(true);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(1230, 766);

    ListboxColumns = new QTableView(this);
    ListboxColumnsModel = new ImportColumnsModel(this);
    ImportColumnList::SetUp(ListboxColumns, ListboxColumnsModel);
    ListboxColumns->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(ListboxColumns, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ListboxColumns_MouseDown(pos); });

    TextAreaSample = new QPlainTextEdit(this);
    TextAreaSample->setReadOnly(true);
    TextAreaSample->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    TextAreaSample->setLineWrapMode(QPlainTextEdit::NoWrap);
    TextAreaSample->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextAreaSample->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextAreaSample->setFont(ImportColumnList::SampleFont());
    TextAreaSample->setFixedHeight(250);
    TextAreaSample->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TextAreaSample, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { TextAreaSample_MouseDown(pos); });

    PushButtonAccept = new QPushButton(QStringLiteral("Accept"), this);
    connect(PushButtonAccept, &QPushButton::clicked, this, &WindowImportCustom::PushButtonAccept_Action);

    TextFieldSkipLineStartingWith = new QLineEdit(this);
    LabelSkipIfBegins = new QLabel(QStringLiteral("Skip if begins with"), this);

    UpDownArrowsSampleRow = new UpDownArrows(this);
    UpDownArrowsSampleRow->setToolTip(QStringLiteral("Select data row to sample"));
    connect(UpDownArrowsSampleRow, &UpDownArrows::up, this, &WindowImportCustom::UpDownArrowsSampleRow_Up);
    connect(UpDownArrowsSampleRow, &UpDownArrows::down, this, &WindowImportCustom::UpDownArrowsSampleRow_Down);

    TextFieldTableName = new QLineEdit(this);
    connect(TextFieldTableName, &QLineEdit::textChanged, this,
            [this](const QString& text) { form_.setTableNameText(text); });
    LabelTableName = new QLabel(QStringLiteral("Table Name"), this);

    const ImportColumnList::NamingRule naming = ImportColumnList::MakeNamingRule(this);
    QWidget* namingButtons = naming.buttons;
    RadioButtonSimplified = naming.simplified;
    RadioButtonStrict = naming.strict;
    RadioGroupFieldNameRules = naming.group;
    connect(RadioGroupFieldNameRules, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked) RadioGroupFieldNameRules_SelectionChanged(id);
    });

    LabelSamplRow = new QLabel(QStringLiteral("Sample Row up/down"), this);
    LabelSamplRow->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelFieldNaming = new QLabel(QStringLiteral("Field Naming"), this);

    TextFieldSkipLineContaining = new QLineEdit(this);
    LabelSkipIfContains = new QLabel(QStringLiteral("Skip if contains"), this);
    TextFieldRemovePhrase = new QLineEdit(this);
    LabelSkipIfContains1 = new QLabel(QStringLiteral("Remove phrase"), this);

    TextFieldDelimiter = new QLineEdit(this);
    TextFieldDelimiter->installEventFilter(this);  // a typed Tab goes into the box
    connect(TextFieldDelimiter, &QLineEdit::textChanged, this, [this](const QString& text) {
        form_.setDelimiterText(text);
        showFormBoxes();
    });
    LabelDelimiter = new QLabel(QStringLiteral("Delimiter"), this);
    LabelDelimiter->setToolTip(QStringLiteral("\\n linefeed\n\\r carriage return\n\\t tab\n\\f form feed\n"
                                              "\\v vert tab\n\\e escape"));

    TextFieldFieldCount = new QLineEdit(this);
    connect(TextFieldFieldCount, &QLineEdit::textChanged, this, [this](const QString& text) {
        form_.setFieldCountText(text);
        showFormBoxes();
    });
    LabelFieldCount = new QLabel(QStringLiteral("Field Count"), this);

    TextFieldDelimiterChr = new QLineEdit(this);
    TextFieldDelimiterChr->setToolTip(QStringLiteral("Directly enter the ASCII Chr value"));
    connect(TextFieldDelimiterChr, &QLineEdit::textChanged, this, [this](const QString& text) {
        form_.setCodeText(text);
        showFormBoxes();
    });
    LabelDelimiterChr = new QLabel(QStringLiteral("CHR"), this);
    LabelDelimiterChr->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Enter tries the settings typed into the boxes; Accept needs its own press. The buttons are
    // auto-default, as a dialog's buttons are: Return or the keypad's Enter on a focused button
    // presses that button instead.
    PushButtonUpdate = new QPushButton(QStringLiteral("Try Settings"), this);
    PushButtonUpdate->setDefault(true);
    connect(PushButtonUpdate, &QPushButton::clicked, this, &WindowImportCustom::PushButtonUpdate_Action);

    LabelHeaderEntry = new QLabel(QStringLiteral("Headers"), this);
    PushButtonTestHeaders = new QPushButton(QStringLiteral("Set"), this);
    connect(PushButtonTestHeaders, &QPushButton::clicked, this, &WindowImportCustom::PushButtonTestHeaders_Action);

    // The header box holds the whole header line, however long: a file of thousands of columns
    // has a header line of a hundred thousand characters and more.
    TextFieldHeaders = new QLineEdit(this);
    headerBox_ = OneLineBox::attach(TextFieldHeaders);
    headerBox_->keepLongValues([this](const QString& header) {
        form_.setHeaderText(header);
        showFormBoxes();
    });

    LabelFieldPreset = new QLabel(QStringLiteral("Preset"), this);
    ComboBoxPresetSelect = new QComboBox(this);
    ComboBoxPresetSelect->setEditable(true);
    ComboBoxPresetSelect->setCompleter(nullptr);
    ComboBoxPresetSelect->setInsertPolicy(QComboBox::NoInsert);
    // The preset names are long: the box keeps the settings column narrow, its list opens wider.
    ComboBoxPresetSelect->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBoxPresetSelect->setMinimumContentsLength(12);
    connect(ComboBoxPresetSelect, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // A pick from the list changes the text and is then reported as activated, both at once.
        presetAppliedByTextChange_ = true;
        QTimer::singleShot(0, this, [this] { presetAppliedByTextChange_ = false; });
        form_.choosePreset(text);
        showFormBoxes();
    });
    // Choosing the preset that the box already shows applies it again.
    connect(ComboBoxPresetSelect, &QComboBox::activated, this, [this](int) {
        if (!presetAppliedByTextChange_) {
            form_.choosePreset(ComboBoxPresetSelect->currentText());
            showFormBoxes();
        }
        ComboBoxPresetSelect->lineEdit()->setCursorPosition(0);  // the start of the chosen name
    });

    PushButtonHelp = new QPushButton(QStringLiteral("Help"), this);
    connect(PushButtonHelp, &QPushButton::clicked, this, &WindowImportCustom::PushButtonHelp_Action);

    CheckBoxSaveRequested = new QCheckBox(QStringLiteral("Remember"), this);

    // Skip rules and "Set" are part of the form but never shown.
    for (QWidget* w : {static_cast<QWidget*>(TextFieldSkipLineStartingWith), static_cast<QWidget*>(LabelSkipIfBegins),
                       static_cast<QWidget*>(TextFieldSkipLineContaining), static_cast<QWidget*>(LabelSkipIfContains),
                       static_cast<QWidget*>(TextFieldRemovePhrase), static_cast<QWidget*>(LabelSkipIfContains1),
                       static_cast<QWidget*>(PushButtonTestHeaders)})
        w->hide();

    // Sample across the top, the header line under it; below, the settings on the left and the
    // column list on the right.
    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(LabelHeaderEntry);
    headerRow->addWidget(TextFieldHeaders, 1);

    auto* delimiterRow = new QHBoxLayout;
    delimiterRow->setContentsMargins(0, 0, 0, 0);
    delimiterRow->addWidget(TextFieldDelimiter);
    delimiterRow->addWidget(LabelDelimiterChr);
    delimiterRow->addWidget(TextFieldDelimiterChr);
    delimiterRow->addStretch(1);
    TextFieldDelimiter->setFixedWidth(48);
    TextFieldDelimiterChr->setFixedWidth(64);
    TextFieldFieldCount->setFixedWidth(64);

    auto* settings = new QGridLayout;
    settings->setColumnStretch(1, 1);
    int row = 0;
    settings->addWidget(LabelSamplRow, row, 0);
    settings->addWidget(UpDownArrowsSampleRow, row++, 1, Qt::AlignLeft);
    settings->addWidget(LabelTableName, row, 0);
    settings->addWidget(TextFieldTableName, row++, 1);
    settings->addWidget(LabelFieldNaming, row, 0, Qt::AlignTop);
    settings->addWidget(namingButtons, row++, 1);
    settings->addWidget(LabelDelimiter, row, 0);
    settings->addLayout(delimiterRow, row++, 1);
    settings->addWidget(LabelFieldCount, row, 0);
    settings->addWidget(TextFieldFieldCount, row++, 1, Qt::AlignLeft);
    settings->addWidget(LabelFieldPreset, row, 0);
    settings->addWidget(ComboBoxPresetSelect, row++, 1);
    settings->addWidget(PushButtonUpdate, row++, 1, Qt::AlignLeft);
    settings->addWidget(LabelSkipIfBegins, row, 0);
    settings->addWidget(TextFieldSkipLineStartingWith, row++, 1);
    settings->addWidget(LabelSkipIfContains, row, 0);
    settings->addWidget(TextFieldSkipLineContaining, row++, 1);
    settings->addWidget(LabelSkipIfContains1, row, 0);
    settings->addWidget(TextFieldRemovePhrase, row++, 1);
    settings->addWidget(PushButtonTestHeaders, row++, 1, Qt::AlignLeft);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PushButtonAccept);
    buttons->addWidget(CheckBoxSaveRequested);
    buttons->addWidget(PushButtonHelp);
    buttons->addStretch(1);

    auto* left = new QVBoxLayout;
    left->addLayout(settings);
    left->addStretch(1);
    left->addLayout(buttons);

    auto* settingsColumn = new QWidget(this);
    settingsColumn->setLayout(left);
    settingsColumn->setFixedWidth(340);
    left->setContentsMargins(0, 0, 0, 0);

    auto* lower = new QHBoxLayout;
    lower->addWidget(settingsColumn, 0);
    lower->addWidget(ListboxColumns, 1);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(TextAreaSample);
    outer->addLayout(headerRow);
    outer->addLayout(lower, 1);
}

void WindowImportCustom::showMessage(const QString& text) {
    PlainMessageBox::tell(this, QMessageBox::NoIcon, QStringLiteral("Ostrel"), text);
}

void WindowImportCustom::showFormBoxes() {
    setTextQuietly(TextFieldDelimiter, form_.delimiterText());
    setTextQuietly(TextFieldDelimiterChr, form_.codeText());
    setTextQuietly(TextFieldFieldCount, form_.fieldCountText());
    // The header line as the form holds it: the box shows it whole, or one too long to lay out at
    // every keystroke by its beginning and length, and keeps it whole as its value.
    headerBox_->setValue(form_.headerText());
    setTextQuietly(TextFieldTableName, form_.tableNameText());

    QPalette colours = TextFieldHeaders->palette();
    switch (form_.headerFit()) {
    case CustomImportForm::HeaderFit::Unchecked:
        colours = TextFieldDelimiter->palette();  // the design background
        break;
    case CustomImportForm::HeaderFit::Fits:
        colours.setColor(QPalette::Base, HeaderFits);
        break;
    case CustomImportForm::HeaderFit::DoesNotFit:
        colours.setColor(QPalette::Base, HeaderDoesNotFit);
        break;
    }
    TextFieldHeaders->setPalette(colours);
}

bool WindowImportCustom::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TextFieldDelimiter && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            TextFieldDelimiter->insert(QStringLiteral("\t"));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void WindowImportCustom::TextAreaSampleRefresh() {
    CustomImportForm::Sample sample = form_.sampleRefresh();
    // Each line is shown by ShownText: a line of megabytes would hold the window at every layout.
    // The form's grey stretches are whole lines; each is carried over to its line as shown.
    sampleText_ = std::move(sample.text);
    shownLines_.clear();
    QString shownText;
    QList<CustomImportForm::Range> greyLines;
    qsizetype nextGrey = 0;
    for (qsizetype start = 0; start < sampleText_.size();) {
        qsizetype end = sampleText_.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = sampleText_.size();
        const QString line = sampleText_.sliced(start, end - start);
        const QString shown = ShownText(line);
        ShownLine placed{shownText.size(), shown.size(), start, line.size(), 0, line.size()};
        if (shown != line) {
            // Shown as its length, its beginning and "…".
            placed.beginningLength = ShownBeginningUnits(line);
            placed.beginningAt = shown.size() - 1 - placed.beginningLength;
        }
        while (nextGrey < sample.grey.size() && sample.grey[nextGrey].start + sample.grey[nextGrey].length <= start)
            ++nextGrey;
        if (!line.isEmpty() && nextGrey < sample.grey.size() && sample.grey[nextGrey].start <= start)
            greyLines.append({shownText.size(), shown.size()});
        shownLines_.push_back(placed);
        shownText += shown;
        if (end < sampleText_.size()) shownText += QLatin1Char('\n');
        start = end + 1;
    }

    TextAreaSample->setPlainText(shownText);
    // The new text takes the format the caret stood in (grey, after a click in a grey line): the
    // whole text is made plain first, then the lines that do not fit are greyed.
    QTextCursor all(TextAreaSample->document());
    all.select(QTextCursor::Document);
    all.setCharFormat(QTextCharFormat());
    QTextCharFormat grey;
    grey.setForeground(kGreySample);
    for (const CustomImportForm::Range& range : greyLines) {
        QTextCursor cursor(TextAreaSample->document());
        cursor.setPosition(static_cast<int>(range.start));
        cursor.setPosition(static_cast<int>(range.start + range.length), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(grey);
    }
}

void WindowImportCustom::ListBoxColumnsRefresh() {
    CustomImportForm::Columns columns = form_.columnsRefresh(RadioGroupFieldNameRules->checkedId() != 0);
    ListboxColumnsModel->setRows(std::move(columns.rows), form_.sampleRow(), columns.dataHeading);
}

bool WindowImportCustom::ListboxColumns_MouseDown(const QPoint& pos) {
    return ImportColumnList::ContextMenu(ListboxColumns, ListboxColumnsModel, pos);
}

bool WindowImportCustom::TextAreaSample_MouseDown(const QPoint& pos) {
    QMenu menu(TextAreaSample);
    QAction* toHeaders = menu.addAction(QStringLiteral("Send selected text to Headers box"));
    QAction* toCount = menu.addAction(QStringLiteral("Use selected for field count"));
    QAction* chosen = menu.exec(TextAreaSample->viewport()->mapToGlobal(pos));
    if (chosen != toHeaders && chosen != toCount) return false;

    const QString selection = selectedSampleText();
    if (chosen == toHeaders) {
        form_.sendSelectionToHeaders(selection);
        showFormBoxes();
        return true;
    }
    form_.useSelectionForFieldCount(selection);
    showFormBoxes();
    return false;
}

QString WindowImportCustom::selectedSampleText() const {
    const auto inSample = [this](qsizetype position) {
        for (const ShownLine& line : shownLines_) {
            if (position > line.shownStart + line.shownLength) continue;
            const qsizetype offset = std::max<qsizetype>(position - line.shownStart, 0);
            if (offset <= line.beginningAt) return line.start;
            if (offset >= line.beginningAt + line.beginningLength) return line.start + line.length;
            return line.start + offset - line.beginningAt;
        }
        return sampleText_.size();
    };
    const QTextCursor cursor = TextAreaSample->textCursor();
    const qsizetype from = inSample(cursor.selectionStart());
    QString text = sampleText_.mid(from, inSample(cursor.selectionEnd()) - from);
    // As the sample area gives a selection: a line end as a paragraph separator.
    return text.replace(QLatin1Char('\n'), QChar(QChar::ParagraphSeparator));
}

void WindowImportCustom::UpDownArrowsSampleRow_Up() {
    form_.sampleUp();
    ListBoxColumnsRefresh();
}

void WindowImportCustom::UpDownArrowsSampleRow_Down() {
    form_.sampleDown();
    ListBoxColumnsRefresh();
}

void WindowImportCustom::RadioGroupFieldNameRules_SelectionChanged(int) { ListBoxColumnsRefresh(); }

void WindowImportCustom::PushButtonUpdate_Action() {
    form_.trySettings();
    TextAreaSampleRefresh();
    ListBoxColumnsRefresh();
}

void WindowImportCustom::PushButtonTestHeaders_Action() {
    form_.setNamesAndCountFromHeader();
    showFormBoxes();
    ListBoxColumnsRefresh();
}

void WindowImportCustom::PushButtonHelp_Action() { WindowImportCustomHelp::ShowShared(); }

void WindowImportCustom::PushButtonAccept_Action() {
    // Settings the load would refuse, or "Remember" could not keep, are refused here, before
    // anything changes: the window stays open with everything the user entered.
    const QString refused =
        form_.accept(ListboxColumnsModel->rows(), rememberOffered_ && CheckBoxSaveRequested->isChecked());
    if (!refused.isEmpty()) {
        showMessage(refused);
        return;
    }
    Cancelled = false;
    accept();
}
