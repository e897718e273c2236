#include "import/WindowImportFixedWidth.h"

#include "engine/FixedWidthCut.h"
#include "engine/FixedWidthLayoutTemplate.h"
#include "engine/ImportSample.h"
#include "import/ImportWidgets.h"
#include "import/WindowImportFixedWidthHelp.h"
#include "ui/PlainFileDialog.h"
#include "ui/OneLineBox.h"
#include "ui/PlainText.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {

const QString kTemplateFilter = QStringLiteral("CSV (*.csv)");

// The marking area shows at most this many characters of line 0: laying out a longer line would
// hold the window up (a file of one very long line is taken for fixed width too). The raw-file
// area above it shows each line as ShownText does, so a line cut there says how long it is; the
// marking area keeps its positions those of the line itself. Fields further on are still cut from
// the whole line; their start and length are typed or read from a template instead of marked.
constexpr qsizetype kShownChars = kLongTextChars;

// Shares of the list's width of the columns Field, Include, Starts At, Length, Data and ID (the
// sort key, which is not shown).
constexpr int kColumnPercent[FixedWidthFieldsModel::ColumnCount] = {30, 10, 10, 10, 40, 0};

QFont sampleFont() {
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(14);
    return font;
}

// The first kShownChars characters of a line.
QString shownPart(const QString& line) {
    if (line.size() <= kShownChars) return line;
    qsizetype end = kShownChars;
    if (line[end - 1].isHighSurrogate()) --end;  // never split a character
    return line.left(end);
}

// Characters (code points) in the first `utf16` code units of a text, and back.
qsizetype charsBefore(const QString& text, qsizetype utf16) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < utf16 && i < text.size(); ++i) n += !text[i].isLowSurrogate();
    return n;
}
qsizetype utf16Before(const QString& text, qint64 chars) {
    qsizetype i = 0;
    for (qint64 n = 0; n < chars && i < text.size(); ++n) i += text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    return i;
}

bool isModifierOnly(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_unknown:
        return true;
    default:
        return false;
    }
}

}  // namespace

const QColor WindowImportFixedWidth::SpanColourEven(0x00, 0x99, 0x00);
const QColor WindowImportFixedWidth::SpanColourOdd(0x99, 0x00, 0x99);

WindowImportFixedWidth::WindowImportFixedWidth(ClassDataFile& dataFile, bool rememberOffered,
                                               const QString& templateFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      DataFile(dataFile),
      rememberOffered_(rememberOffered),
      templateFolder_(templateFolder) {
    if (DataFile.FileLines.empty()) throw std::out_of_range("the data file has no lines");
    buildControls();
    OneLineBox::attachAll(this);  // no box cuts what is typed or pasted into it

    TextFieldTableName->setText(ImportSample::ProposedTableName(DataFile.DataFileName));
    FileLinesSampleSize = ImportSample::SampleSizeOf(DataFile);
    TextAreaRawFileRefresh();
    TextAreaTabEditorRefresh();
    if (!rememberOffered_) CheckBoxSaveRequested->hide();

    // The label keeps its first text until the user first moves the caret or selects.
    connect(TextAreaTabEditor, &QTextEdit::selectionChanged, this, &WindowImportFixedWidth::TextAreaTabEditor_SelChange);
    connect(TextAreaTabEditor, &QTextEdit::cursorPositionChanged, this,
            &WindowImportFixedWidth::TextAreaTabEditor_SelChange);
}

void WindowImportFixedWidth::buildControls() {
    setWindowTitle(QStringLiteral("Import Fixed Width File"));
    setSizeGripEnabled(true);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(1208, 730);

    TextAreaRawFile = new QPlainTextEdit(this);
    TextAreaRawFile->setReadOnly(true);
    TextAreaRawFile->setLineWrapMode(QPlainTextEdit::NoWrap);
    TextAreaRawFile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextAreaRawFile->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextAreaRawFile->setFont(sampleFont());
    TextAreaRawFile->setFixedHeight(149);

    TextAreaTabEditor = new QTextEdit(this);
    TextAreaTabEditor->setReadOnly(true);
    TextAreaTabEditor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    TextAreaTabEditor->setAcceptRichText(false);
    TextAreaTabEditor->setLineWrapMode(QTextEdit::WidgetWidth);
    TextAreaTabEditor->setWordWrapMode(QTextOption::WrapAnywhere);
    TextAreaTabEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TextAreaTabEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    TextAreaTabEditor->setFont(sampleFont());
    TextAreaTabEditor->setFixedHeight(170);
    TextAreaTabEditor->installEventFilter(this);
    TextAreaTabEditor->viewport()->installEventFilter(this);

    ListboxFields = new QTableView(this);
    ListboxFieldsModel = new FixedWidthFieldsModel(DataFile, this);
    ListboxFields->setModel(ListboxFieldsModel);
    ImportColumnList::ShowCellsBounded(ListboxFields);
    ListboxFields->setSelectionMode(QAbstractItemView::SingleSelection);
    ListboxFields->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListboxFields->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                   QAbstractItemView::EditKeyPressed);
    ListboxFields->setDragEnabled(false);
    ListboxFields->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListboxFields->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ListboxFields->verticalHeader()->hide();
    ListboxFields->horizontalHeader()->show();
    ListboxFields->horizontalHeader()->setSectionsMovable(false);
    ListboxFields->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListboxFields->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ListboxFields->setColumnHidden(FixedWidthFieldsModel::ColId, true);
    ListboxFields->viewport()->installEventFilter(this);
    ListboxFields->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListboxFields, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ListboxFields_MouseDown(pos); });

    PushButtonAccept = new QPushButton(QStringLiteral("Accept"), this);
    connect(PushButtonAccept, &QPushButton::clicked, this, &WindowImportFixedWidth::PushButtonAccept_Action);

    LabelCursorPosition = new QLabel(QStringLiteral("Untitled"), this);
    LabelCursorPosition->setMinimumWidth(365);

    UpDownArrowsSelectDataRow = new UpDownArrows(this);
    UpDownArrowsSelectDataRow->setToolTip(QStringLiteral("Select data row to sample"));
    connect(UpDownArrowsSelectDataRow, &UpDownArrows::up, this, &WindowImportFixedWidth::UpDownArrowsSelectDataRow_Up);
    connect(UpDownArrowsSelectDataRow, &UpDownArrows::down, this,
            &WindowImportFixedWidth::UpDownArrowsSelectDataRow_Down);

    LabelTableName = new QLabel(QStringLiteral("Table Name"), this);
    TextFieldTableName = new QLineEdit(this);
    TextFieldTableName->setFixedWidth(171);

    ButtonHelp = new QPushButton(QStringLiteral("Help"), this);
    connect(ButtonHelp, &QPushButton::clicked, this, &WindowImportFixedWidth::ButtonHelp_Pressed);

    CheckBoxSaveRequested = new QCheckBox(QStringLiteral("Remember"), this);

    GroupBoxImportFields = new QGroupBox(QStringLiteral("Import Fields"), this);
    PushButtonTemplateCreate = new QPushButton(QStringLiteral("Template"), GroupBoxImportFields);
    PushButtonTemplateImport = new QPushButton(QStringLiteral("Import"), GroupBoxImportFields);
    connect(PushButtonTemplateCreate, &QPushButton::clicked, this,
            &WindowImportFixedWidth::PushButtonTemplateCreate_Action);
    connect(PushButtonTemplateImport, &QPushButton::clicked, this,
            &WindowImportFixedWidth::PushButtonTemplateImport_Action);
    auto* groupLayout = new QVBoxLayout(GroupBoxImportFields);
    groupLayout->addWidget(PushButtonTemplateCreate);
    groupLayout->addWidget(PushButtonTemplateImport);

    PushButtonRefresh = new QPushButton(QStringLiteral("Refresh"), this);
    connect(PushButtonRefresh, &QPushButton::clicked, this, &WindowImportFixedWidth::PushButtonRefresh_Action);

    // No button is the window's default: Return typed in the marking line, the table name or the
    // field list never starts a load. Return or the keypad's Enter on a focused button presses it
    // (keyPressEvent).
    for (QPushButton* b : {PushButtonAccept, ButtonHelp, PushButtonTemplateCreate, PushButtonTemplateImport,
                           PushButtonRefresh}) {
        b->setMinimumWidth(80);
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // The two sample areas across the top; below them the settings on the left, the sample-row
    // arrows and the field list on the right; Accept, "Remember" and Help along the bottom.
    auto* name = new QHBoxLayout;
    name->addWidget(LabelTableName);
    name->addSpacing(16);
    name->addWidget(TextFieldTableName);

    auto* templates = new QVBoxLayout;
    templates->addWidget(GroupBoxImportFields);
    templates->addSpacing(8);
    templates->addWidget(PushButtonRefresh);
    templates->addStretch(1);

    auto* middle = new QHBoxLayout;
    middle->addLayout(name);
    middle->addStretch(1);
    middle->addLayout(templates);
    name->setAlignment(Qt::AlignTop);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(PushButtonAccept);
    bottom->addWidget(CheckBoxSaveRequested);
    bottom->addStretch(1);
    bottom->addWidget(ButtonHelp);

    auto* left = new QVBoxLayout;
    left->addWidget(LabelCursorPosition);
    left->addLayout(middle);
    left->addStretch(1);
    left->addLayout(bottom);

    auto* leftPanel = new QWidget(this);
    leftPanel->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    leftPanel->setFixedWidth(490);

    auto* arrows = new QVBoxLayout;
    arrows->addWidget(UpDownArrowsSelectDataRow);
    arrows->addStretch(1);

    auto* lower = new QHBoxLayout;
    lower->addWidget(leftPanel);
    lower->addLayout(arrows);
    lower->addWidget(ListboxFields, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(12);
    outer->addWidget(TextAreaRawFile);
    outer->addWidget(TextAreaTabEditor);
    outer->addLayout(lower, 1);
}

int WindowImportFixedWidth::exec() {
    // Modal over its parent window only, so that the help window stays usable beside it.
    setWindowModality(Qt::WindowModal);
    return QDialog::exec();
}

void WindowImportFixedWidth::showMessage(const QString& text) {
    PlainMessageBox::tell(this, QMessageBox::NoIcon, QStringLiteral("Ostrel"), text);
}

void WindowImportFixedWidth::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Return or the keypad's Enter reaches the window only from a control that did not use it:
        // a focused button is pressed, as Space presses it; anywhere else nothing happens.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled())
            button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool WindowImportFixedWidth::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TextAreaTabEditor && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (TextAreaTabEditor_KeyDown(*key)) return true;
        // Return or Enter with nothing marked does nothing (the line is read-only).
        return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    }
    if (watched == TextAreaTabEditor->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A press always starts a new marking, also inside the last one (which would otherwise
        // start dragging its text away), so that neighbouring fields can be marked one after
        // the other. Shift+click still extends the marking.
        const auto* press = static_cast<QMouseEvent*>(event);
        QTextCursor cursor = TextAreaTabEditor->textCursor();
        if (press->button() == Qt::LeftButton && !(press->modifiers() & Qt::ShiftModifier) && cursor.hasSelection()) {
            cursor.clearSelection();
            TextAreaTabEditor->setTextCursor(cursor);
        }
    }
    if (watched == ListboxFields->viewport() && event->type() == QEvent::Resize) {
        // The columns share the list's width (the user cannot resize them); each is at least as
        // wide as its heading, and Data takes what is left.
        const int width = ListboxFields->viewport()->width();
        const QFontMetrics metrics(ListboxFields->horizontalHeader()->font());
        int used = 0;
        for (int c = 0; c < FixedWidthFieldsModel::ColData; ++c) {
            const QString heading = ListboxFieldsModel->headerData(c, Qt::Horizontal).toString();
            const int columnWidth = std::max(width * kColumnPercent[c] / 100, metrics.horizontalAdvance(heading) + 16);
            ListboxFields->setColumnWidth(c, columnWidth);
            used += columnWidth;
        }
        ListboxFields->setColumnWidth(FixedWidthFieldsModel::ColData, std::max(width - used, 40));
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Sample areas

void WindowImportFixedWidth::TextAreaRawFileRefresh() {
    QStringList lines;
    for (qsizetype i = 0; i <= FileLinesSampleSize && i < DataFile.lineCount(); ++i)
        lines << ShownText(std::string_view(DataFile.FileLines[static_cast<size_t>(i)]));
    TextAreaRawFile->setPlainText(lines.join(QLatin1Char('\n')));
}

void WindowImportFixedWidth::TextAreaTabEditorRefresh() {
    const QString text = shownPart(FixedWidthFieldsModel::markingText(DataFile));
    TextAreaTabEditor->setPlainText(text);
    const qint64 lineChars = charsBefore(text, text.size());
    const auto& rows = ListboxFieldsModel->rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const FixedWidth::Span span =
            FixedWidth::clipSpan(FixedWidthFieldsModel::leadingNumber(rows[i].start),
                                 FixedWidthFieldsModel::leadingNumber(rows[i].length), lineChars);
        if (span.count == 0) continue;
        QTextCursor cursor(TextAreaTabEditor->document());
        cursor.setPosition(static_cast<int>(utf16Before(text, span.offset)));
        cursor.setPosition(static_cast<int>(utf16Before(text, span.offset + span.count)), QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setForeground(i % 2 == 0 ? SpanColourEven : SpanColourOdd);
        format.setFontUnderline(true);
        cursor.mergeCharFormat(format);
    }
}

// ---- Marking

void WindowImportFixedWidth::TextAreaTabEditor_SelChange() {
    const QTextCursor cursor = TextAreaTabEditor->textCursor();
    const QString text = TextAreaTabEditor->toPlainText();
    const qsizetype start = charsBefore(text, cursor.selectionStart());
    const qsizetype end = charsBefore(text, cursor.selectionEnd());
    LabelCursorPosition->setText(QStringLiteral("Selection Start at %1 and Length is %2").arg(start + 1).arg(end - start));
}

bool WindowImportFixedWidth::TextAreaTabEditor_KeyDown(const QKeyEvent& key) {
    if (isModifierOnly(key.key())) return false;
    const QTextCursor cursor = TextAreaTabEditor->textCursor();
    if (!cursor.hasSelection()) return false;
    // A key held down adds its field once; its repeats are swallowed so the selection stays.
    if (key.isAutoRepeat()) return true;
    const QString text = TextAreaTabEditor->toPlainText();
    const qsizetype start = charsBefore(text, cursor.selectionStart());
    const qsizetype end = charsBefore(text, cursor.selectionEnd());
    ListboxFieldsModel->addMarkedField(start, end - start);
    return true;
}

void WindowImportFixedWidth::PushButtonRefresh_Action() { TextAreaTabEditorRefresh(); }

// ---- Field list

bool WindowImportFixedWidth::ListboxFields_MouseDown(const QPoint& pos) {
    const QModelIndex under = ListboxFields->indexAt(pos);
    const int row = under.isValid() ? under.row() : -1;

    QMenu menu(this);
    QAction* add = menu.addAction(QStringLiteral("Add Row"));
    QAction* remove = menu.addAction(QStringLiteral("Delete Row"));
    QAction* chosen = menu.exec(ListboxFields->viewport()->mapToGlobal(pos));
    if (chosen == add) ListboxFieldsModel->addEmptyRow(row);
    return chosen == remove && ListboxFieldsModel->deleteRow(row);
}

void WindowImportFixedWidth::UpDownArrowsSelectDataRow_Up() {
    FileLinesSampleRow = std::max<qsizetype>(FileLinesSampleRow - 1, 0);
    ListboxFieldsModel->setSampleRow(FileLinesSampleRow);
}

void WindowImportFixedWidth::UpDownArrowsSelectDataRow_Down() {
    FileLinesSampleRow = std::min(FileLinesSampleRow + 1, FileLinesSampleSize);
    ListboxFieldsModel->setSampleRow(FileLinesSampleRow);
}

void WindowImportFixedWidth::PushButtonAccept_Action() {
    const QString refused = ListboxFieldsModel->acceptInto(
        DataFile, TextFieldTableName->text(), rememberOffered_ && CheckBoxSaveRequested->isChecked());
    if (!refused.isEmpty()) {
        showMessage(refused);
        return;
    }
    Cancelled = false;
    accept();
}

// ---- Help and templates

void WindowImportFixedWidth::ButtonHelp_Pressed() { WindowImportFixedWidthHelp::showShared(); }

void WindowImportFixedWidth::PushButtonTemplateCreate_Action() {
    PlainFileDialog dialog(this, QStringLiteral("Save Template"), templateFolder_, kTemplateFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(QStringLiteral("FixedWidthSampleFormat"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().front();
    const QString failed = FixedWidthLayout::writeSampleTemplate(path);
    if (!failed.isEmpty()) {
        showMessage(failed);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void WindowImportFixedWidth::PushButtonTemplateImport_Action() {
    PlainFileDialog dialog(this, QStringLiteral("Select file with Fixed Width layout"), templateFolder_,
                           kTemplateFilter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const FixedWidthLayout::ReadResult read = FixedWidthLayout::readTemplateFile(dialog.selectedFiles().front());
    if (!read.ok()) {
        showMessage(read.error);
        return;
    }
    ListboxFieldsModel->addTemplateFields(read.fields);
}
