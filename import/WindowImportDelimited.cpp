#include "import/WindowImportDelimited.h"

#include "engine/LineSplitter.h"
#include "engine/SqlNames.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>
#include <string>

namespace {

const QString kDataHeading = QStringLiteral("Data");

// How a line break inside a value is shown where one value or one record keeps one row: the
// sample area and the Data column. The record itself keeps its line feed.
const QString kLineBreakMark = QStringLiteral("\u21B5");

QString onOneRow(QString text) { return text.replace(QLatin1Char('\n'), kLineBreakMark); }

[[noreturn]] void missingEntry(const char* what, qsizetype column) {
    throw std::out_of_range(std::string("no ") + what + " for column " + std::to_string(column));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ImportColumnsModel

ImportColumnsModel::ImportColumnsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ImportColumnsModel::rebuild(const ClassDataFile& record, const QList<bool>& includeTracker,
                                 qsizetype sampleRow, bool strictNames) {
    const QStringList sample = SplitCommaSeparatedValuesMBS(record.lineText(sampleRow), record.DelimiterGuessed,
                                                            QStringLiteral("\""));
    const bool sampleFits = sample.size() == record.DelimiterGuessedFieldUbound + 1;

    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(record.HeadersCured.size()));
    for (qsizetype j = 0; j < record.HeadersCured.size(); ++j) {
        if (j >= includeTracker.size()) missingEntry("expected field", j);
        if (j >= record.HeadersExclude.size()) missingEntry("exclude flag", j);
        if (j >= record.HeadersGuessed.size()) missingEntry("header text", j);
        Row row;
        row.name = strictNames ? record.HeadersCured[j] : ModuleFileProcess::SimplifiedColumnName(record.HeadersCured[j], j);
        row.include = includeTracker[j] && !record.HeadersExclude[j];
        if (sampleFits && j < sample.size()) row.data = sample[j];
        row.header = record.HeadersGuessed[j];
        rows.push_back(std::move(row));
    }

    const bool dataHeading = !rows.empty();
    setRows(std::move(rows), sampleRow, dataHeading);
}

void ImportColumnsModel::setRows(std::vector<Row> rows, qsizetype sampleRow, bool dataHeading) {
    beginResetModel();
    rows_ = std::move(rows);
    sampleRow_ = sampleRow;
    dataHeading_ = dataHeading;
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, ColData, ColData);
    applyDuplicateRule();
}

void ImportColumnsModel::setIncluded(const QList<int>& rowNumbers, bool include) {
    for (int r : rowNumbers) {
        if (r < 0 || static_cast<size_t>(r) >= rows_.size() || rows_[r].include == include) continue;
        rows_[r].include = include;
        const QModelIndex cell = index(r, ColInclude);
        emit dataChanged(cell, cell, {Qt::CheckStateRole});
    }
    applyDuplicateRule();
}

void ImportColumnsModel::applyDuplicateRule() {
    QHash<QString, int> uses;
    for (const Row& row : rows_) ++uses[row.name.toCaseFolded()];
    for (size_t r = 0; r < rows_.size(); ++r) {
        if (!rows_[r].include || uses.value(rows_[r].name.toCaseFolded()) < 2) continue;
        rows_[r].include = false;
        const QModelIndex cell = index(static_cast<int>(r), ColInclude);
        emit dataChanged(cell, cell, {Qt::CheckStateRole});
    }
}

int ImportColumnsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ImportColumnsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ImportColumnsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<size_t>(index.row()) >= rows_.size()) return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    switch (index.column()) {
    case ColName:
        if (role == Qt::DisplayRole || role == Qt::EditRole) return row.name;
        break;
    case ColInclude:
        if (role == Qt::CheckStateRole) return row.include ? Qt::Checked : Qt::Unchecked;
        break;
    case ColData:
        if (role == Qt::DisplayRole) return onOneRow(row.data);
        if (role == Qt::ToolTipRole && row.data.contains(QLatin1Char('\n'))) return row.data;
        break;
    case ColHeader:
        if (role == Qt::DisplayRole) return onOneRow(row.header);
        break;
    default:
        break;
    }
    return {};
}

bool ImportColumnsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || static_cast<size_t>(index.row()) >= rows_.size()) return false;
    Row& row = rows_[static_cast<size_t>(index.row())];
    if (index.column() == ColName && role == Qt::EditRole) {
        row.name = value.toString();
    } else if (index.column() == ColInclude && role == Qt::CheckStateRole) {
        row.include = value.toInt() == Qt::Checked;
    } else {
        return false;
    }
    emit dataChanged(index, index, {role, Qt::DisplayRole});
    applyDuplicateRule();
    return true;
}

Qt::ItemFlags ImportColumnsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColName) f |= Qt::ItemIsEditable;
    if (index.column() == ColInclude) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ImportColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColName:
        return QStringLiteral("SQL Field Name");
    case ColInclude:
        return QStringLiteral("Include");
    case ColData:
        return dataHeading_ ? QStringLiteral("Data at Row ") + QString::number(sampleRow_) : kDataHeading;
    case ColHeader:
        return QStringLiteral("File Header");
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// ImportColumnList

namespace ImportColumnList {

void SetUp(QTableView* view, ImportColumnsModel* model) {
    view->setModel(model);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed);
    view->setDragEnabled(false);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->verticalHeader()->hide();
    view->horizontalHeader()->show();
    view->horizontalHeader()->setSectionsMovable(false);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view->horizontalHeader()->setSectionResizeMode(ImportColumnsModel::ColInclude, QHeaderView::Fixed);
    view->horizontalHeader()->resizeSection(ImportColumnsModel::ColInclude, 70);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
}

bool ContextMenu(QTableView* view, ImportColumnsModel* model, const QPoint& pos) {
    if (!view->indexAt(pos).isValid()) return false;  // below the last row: nothing to offer

    QMenu menu(view);
    QAction* uncheck = menu.addAction(QStringLiteral("Uncheck Selected"));
    QAction* check = menu.addAction(QStringLiteral("Check Selected"));
    QAction* chosen = menu.exec(view->viewport()->mapToGlobal(pos));
    if (chosen != uncheck && chosen != check) return false;

    QList<int> selected;
    for (const QModelIndex& i : view->selectionModel()->selectedRows()) selected << i.row();
    model->setIncluded(selected, chosen == check);
    return true;
}

NamingRule MakeNamingRule(QWidget* parent) {
    NamingRule rule;
    rule.buttons = new QWidget(parent);
    rule.simplified = new QRadioButton(QStringLiteral("Simplified"), rule.buttons);
    rule.strict = new QRadioButton(QStringLiteral("Strict"), rule.buttons);
    rule.simplified->setChecked(true);
    rule.group = new QButtonGroup(parent);
    rule.group->addButton(rule.simplified, 0);
    rule.group->addButton(rule.strict, 1);
    const QString tip =
        QStringLiteral("Simplified Field Names will use a SQL friendly version of the original column name.\n"
                       "Strict Field Names will use the original column name and be single quote if needed. ");
    for (QWidget* w : {rule.buttons, static_cast<QWidget*>(rule.simplified), static_cast<QWidget*>(rule.strict)})
        w->setToolTip(tip);
    auto* layout = new QVBoxLayout(rule.buttons);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rule.simplified);
    layout->addWidget(rule.strict);
    return rule;
}

QFont SampleFont() {
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(14);
    return font;
}

}  // namespace ImportColumnList

// ---------------------------------------------------------------------------------------------
// UpDownArrows

UpDownArrows::UpDownArrows(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ButtonUp = new QToolButton(this);
    ButtonUp->setArrowType(Qt::UpArrow);
    ButtonDown = new QToolButton(this);
    ButtonDown->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {ButtonUp, ButtonDown}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(22, 14);
        layout->addWidget(b);
    }
    setFocusPolicy(Qt::NoFocus);
    connect(ButtonUp, &QToolButton::clicked, this, &UpDownArrows::up);
    connect(ButtonDown, &QToolButton::clicked, this, &UpDownArrows::down);
}

// ---------------------------------------------------------------------------------------------
// WindowImportDelimited

WindowImportDelimited::WindowImportDelimited(ClassDataFile& dataFile, bool rememberOffered, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      DataFile(dataFile) {
    buildControls();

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
    // the sample stay the records that the arrows step through.
    QStringList lines;
    for (qsizetype i = 0; i <= sampleSize && i < record.lineCount(); ++i) lines << onOneRow(record.lineText(i));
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
    DataFile.TableNameChosen = TextFieldTableName->text();
    QStringList cured;
    QStringList guessed;
    QList<bool> include;
    for (const ImportColumnsModel::Row& row : ListboxColumnsModel->rows()) {
        cured << row.name;
        guessed << row.header;
        include << row.include;
    }
    DataFile.HeadersCured = cured;
    DataFile.HeadersGuessed = guessed;
    DataFile.HeadersInclude = include;
    if (CheckBoxSaveRequested->isChecked() && !CheckBoxSaveRequested->isHidden()) DataFile.SaveRequested = true;
    Cancelled = false;
    accept();
}
