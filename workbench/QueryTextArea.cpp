#include "workbench/QueryTextArea.h"

#include "engine/LoadQueue.h"
#include "engine/Session.h"
#include "ui/DroppedText.h"
#include "ui/EditorText.h"
#include "ui/LongRunWrap.h"
#include "ui/PlainText.h"
#include "workbench/FileTypes1.h"
#include "workbench/QueryHighlighter.h"
#include "workbench/SQLPickerContextMenu.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QApplication>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <exception>

QStringList DataFilesInDrop(const QMimeData* mime) {
    QStringList paths;
    if (!mime || !mime->hasUrls()) return paths;
    const FileType& data = FileTypes1::typeData();
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (data.matches(path) && !QFileInfo(path).isDir()) paths << path;
    }
    return paths;
}

QueryTextArea::QueryTextArea(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabChangesFocus(true);
    // A line holding a long run with no blank is wrapped anywhere, which costs no more than words.
    LayOutLongRunsAnywhere(this);
    // The selection shows only while the editor has the focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Inactive, QPalette::Base));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Inactive, QPalette::Text));
    setPalette(pal);

    highlighter_ = new QueryHighlighter(document());
    connect(this, &QPlainTextEdit::textChanged, this, &QueryTextArea::TextAreaQuery_TextChange);
    TextAreaQuery_Open();
}

QueryTextArea::~QueryTextArea() = default;

void QueryTextArea::TextAreaQuery_Open() {
    QFont f = font();
    f.setPointSize(14);
    setFont(f);
    savedText_.clear();
    setAcceptDrops(true);
}

void QueryTextArea::setSaveStatusLabel(QLabel* label) { statusLabel_ = label; }

void QueryTextArea::TextAreaQuery_TextChange() {
    if (!statusLabel_) return;
    // Exact comparison of the text as the editor holds it: a change of letter case, or of a blank
    // into a no-break space, is a change of the query. The text has one character per document
    // position but the last, so a text of another length differs without a copy of megabytes at
    // each keystroke.
    const bool same = document()->characterCount() - 1 == savedText_.size() && QueryText(this) == savedText_;
    statusLabel_->setText(same ? QStringLiteral("Saved") : QStringLiteral("Unsaved"));
}

void QueryTextArea::markSaved() {
    savedText_ = QueryText(this);
    if (statusLabel_) statusLabel_->setText(QStringLiteral("Saved"));
}

void QueryTextArea::StyleTextForReadingBETA() {
    if (session_)
        highlighter_->styleText(session_->SQLReserved, session_->SQLRecordNamesList, firstVisibleBlock().position());
}

bool QueryTextArea::refusedAsOverlong(const QString& text, const QString& what) {
    const std::optional<OverlongRun> run = OverlongRunAfterInsert(this, text);
    if (!run) return false;
    if (session_) session_->host().messageBox(what + OverlongRunReason(*run, true));
    return true;
}

QMimeData* QueryTextArea::createMimeDataFromSelection() const {
    // Copy, Cut and a drag out give the selection as the editor holds it (Qt's own would turn a
    // no-break space into a blank), as plain text.
    auto* mime = new QMimeData;
    mime->setText(SelectedQueryText(this));
    return mime;
}

void QueryTextArea::insertFromMimeData(const QMimeData* source) {
    // A paste comes here, and a drop once it has been let through (dropEvent).
    if (source && source->hasText() && refusedAsOverlong(source->text(), QStringLiteral("Can't paste: "))) return;
    QPlainTextEdit::insertFromMimeData(source);
}

void QueryTextArea::cutSelection() {
    if (isReadOnly() || !textCursor().hasSelection()) return;
    if (refusedAsOverlong(QString(), QStringLiteral("Can't cut: "))) return;
    cut();
}

void QueryTextArea::deleteSelection() {
    if (isReadOnly() || !textCursor().hasSelection()) return;
    if (refusedAsOverlong(QString(), QStringLiteral("Can't delete: "))) return;
    textCursor().removeSelectedText();
}

std::optional<OverlongRun> QueryTextArea::dropRefusal(const QDropEvent* event) {
    if (isReadOnly()) return std::nullopt;
    const std::optional<TextChange> change = DroppedTextChange(this, event);
    if (!change) return std::nullopt;
    return OverlongRunAfterReplacing(this, change->from, change->to, change->text);
}

bool QueryTextArea::refusedDrop(const QDropEvent* event) {
    const std::optional<OverlongRun> run = dropRefusal(event);
    if (!run) return false;
    if (session_) session_->host().messageBox(QStringLiteral("Can't drop: ") + OverlongRunReason(*run, true));
    return true;
}

void QueryTextArea::answerTextDrag(QDragMoveEvent* event) {
    // Refused while it moves over the editor, the drag is never dropped here: the program it comes
    // from (or the editor itself, for its own selection) keeps its text. The words show beside the
    // pointer for as long as the drag is refused.
    if (!event->isAccepted()) return;
    const int at = cursorForPosition(event->position().toPoint()).position();
    DragAnswer answer{event->mimeData(), document()->revision(), at, event->dropAction(), std::nullopt};
    if (answer.mime != dragAnswer_.mime || answer.revision != dragAnswer_.revision || answer.at != dragAnswer_.at ||
        answer.action != dragAnswer_.action) {
        answer.refusal = dropRefusal(event);
        dragAnswer_ = answer;
    }
    if (!dragAnswer_.refusal) {
        if (dragRefusalShown_) QToolTip::hideText();
        dragRefusalShown_ = false;
        return;
    }
    event->ignore();
    QToolTip::showText(viewport()->mapToGlobal(event->position().toPoint()),
                       PlainToolTip(QStringLiteral("Can't drop: ") + OverlongRunReason(*dragAnswer_.refusal, true)), this);
    dragRefusalShown_ = true;
}

void QueryTextArea::dragLeaveEvent(QDragLeaveEvent* event) {
    if (dragRefusalShown_) QToolTip::hideText();
    dragRefusalShown_ = false;
    dragAnswer_ = DragAnswer{};
    QPlainTextEdit::dragLeaveEvent(event);
}

bool QueryTextArea::refusedKey(const QKeyEvent* event) {
    const std::optional<TypedChange> change = typed_.ofKey(this, event);
    if (!change) return false;
    const std::optional<OverlongRun> run = OverlongRunAfterReplacing(this, change->from, change->to, change->text);
    if (!run) return false;
    tellAtCaret(change->what + OverlongRunReason(*run, true));
    return true;
}

void QueryTextArea::tellAtCaret(const QString& words) {
    QApplication::beep();
    QToolTip::showText(viewport()->mapToGlobal(cursorRect().bottomLeft()), PlainToolTip(words), this);
}

void QueryTextArea::keyPressEvent(QKeyEvent* event) {
    if (refusedKey(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

std::optional<OverlongRun> QueryTextArea::inputMethodRefusal(const QInputMethodEvent* event) const {
    const std::optional<TypedChange> change = TypedChanges::ofInputMethod(this, event);
    if (!change) return std::nullopt;
    if (std::optional<OverlongRun> run = OverlongRunAfterReplacing(this, change->from, change->to, change->text))
        return run;
    // What it composes is laid out with the line as if it stood there, and counts as it would.
    if (change->composing.isEmpty()) return std::nullopt;
    return OverlongRunAfterReplacing(this, change->from, change->to, change->laidOut());
}

void QueryTextArea::inputMethodEvent(QInputMethodEvent* event) {
    if (!isReadOnly()) {
        if (const std::optional<OverlongRun> run = inputMethodRefusal(event)) {
            tellAtCaret(QStringLiteral("Can't type: ") + OverlongRunReason(*run, true));
            event->accept();
            return;
        }
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void QueryTextArea::contextMenuEvent(QContextMenuEvent* event) {
    TextAreaQuery_MouseDown(event->globalPos(), event->modifiers().testFlag(Qt::ShiftModifier));
    event->accept();
}

void QueryTextArea::TextAreaQuery_MouseDown(const QPoint& globalPos, bool shiftHeld) {
    if (!session_) return;
    if (commandRunner_)
        commandRunner_([&] { runSnippetMenu(globalPos, shiftHeld); });
    else
        runSnippetMenu(globalPos, shiftHeld);
}

void QueryTextArea::runSnippetMenu(const QPoint& globalPos, bool shiftHeld) {
    const QTextCursor before = textCursor();
    try {
        // A word picked with its trailing blank is offered without it; the blank stays.
        DropLastSelectedChar(this, [](QChar c) { return c == u' '; });
        const QString selection = SelectedQueryText(this);

        SQLPickerContextMenu picker(*session_, this);
        QAction* chosen = menuRunner_ ? menuRunner_(picker.menu(), globalPos) : picker.menu().exec(globalPos);
        // Cut is refused as the Edit menu's is, before the selection goes to the clipboard: the
        // clipboard keeps what it held.
        const SQLPickerContextMenu::Item* item = chosen ? picker.itemFor(chosen) : nullptr;
        if (item && item->command == SQLPickerContextMenu::Command::Cut &&
            refusedAsOverlong(QString(), QStringLiteral("Can't cut: "))) {
            setTextCursor(before);
            return;
        }
        const SQLPickerContextMenu::Outcome outcome =
            chosen ? picker.dispatch(chosen, selection, shiftHeld, this) : SQLPickerContextMenu::Outcome{};

        switch (outcome.kind) {
            case SQLPickerContextMenu::Outcome::Unchanged: setTextCursor(before); break;
            case SQLPickerContextMenu::Outcome::ReplaceSelection: {
                // A name of megabytes (another tool made the table) is not put on one line.
                if (refusedAsOverlong(outcome.text, QStringLiteral("Can't insert: "))) {
                    setTextCursor(before);
                    break;
                }
                QTextCursor cursor = textCursor();
                cursor.insertText(outcome.text);
                setTextCursor(cursor);
                break;
            }
            case SQLPickerContextMenu::Outcome::DialogEdited: break;
        }
    } catch (const std::exception& e) {
        // The editor keeps its text; the user learns what went wrong and goes on working.
        setTextCursor(before);
        if (session_) session_->host().messageBox(QString::fromUtf8(e.what()));
    }
}

bool QueryTextArea::TakeDataFileDrop(QDropEvent* event) {
    if (!event->mimeData() || !event->mimeData()->hasUrls()) return false;
    const QStringList paths = DataFilesInDrop(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return true;
    }
    event->acceptProposedAction();
    if (event->type() == QEvent::Drop) TextAreaQuery_DropObject(paths);
    return true;
}

void QueryTextArea::dragEnterEvent(QDragEnterEvent* event) {
    if (TakeDataFileDrop(event)) return;
    QPlainTextEdit::dragEnterEvent(event);
    answerTextDrag(event);
}

void QueryTextArea::dragMoveEvent(QDragMoveEvent* event) {
    if (TakeDataFileDrop(event)) return;
    QPlainTextEdit::dragMoveEvent(event);
    answerTextDrag(event);
}

void QueryTextArea::mousePressEvent(QMouseEvent* event) {
    // A press on the selection may start a drag of it. Taking it out is checked once, here: the
    // selection does not change until the drag starts.
    const QTextCursor selection = textCursor();
    selectionMayNotMove_ = !isReadOnly() && PressOnSelection(this, event) &&
                           OverlongRunAfterReplacing(this, selection.selectionStart(), selection.selectionEnd(),
                                                     QString())
                               .has_value();
    QPlainTextEdit::mousePressEvent(event);
}

void QueryTextArea::mouseMoveEvent(QMouseEvent* event) {
    // Taking the selection out would join what the editor does not take: a drag of it only copies.
    if (selectionMayNotMove_ && (event->buttons() & Qt::LeftButton))
        MoveWithDragAsCopy(this, [this, event] { QPlainTextEdit::mouseMoveEvent(event); });
    else
        QPlainTextEdit::mouseMoveEvent(event);
}

void QueryTextArea::dropEvent(QDropEvent* event) {
    if (dragRefusalShown_) QToolTip::hideText();
    dragRefusalShown_ = false;
    dragAnswer_ = DragAnswer{};
    if (TakeDataFileDrop(event)) return;
    // A refused drop is not taken: the editor stays as it was, and a drag (of the editor's own
    // selection or from another program) keeps its text where it came from.
    if (refusedDrop(event)) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    if (isReadOnly() || !event->mimeData() || !event->mimeData()->hasText()) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    MakeTextDrop(this, event);
    QDragLeaveEvent leave;
    QPlainTextEdit::dragLeaveEvent(&leave);  // the drag is over: no more scrolling after it
}

void QueryTextArea::TextAreaQuery_DropObject(const QStringList& paths) {
    // The load shows modal windows; it starts once the drop has been answered, never inside it.
    QTimer::singleShot(0, this, [this, paths] {
        try {
            if (dropHandler_)
                dropHandler_(paths);
            else if (session_)
                ModuleFileProcess::DataFilesFromDrop(*session_, paths);
        } catch (const std::exception& e) {
            if (session_) session_->host().messageBox(QString::fromUtf8(e.what()));
        }
    });
}
