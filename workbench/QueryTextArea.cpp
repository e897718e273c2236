#include "workbench/QueryTextArea.h"

#include "engine/LoadQueue.h"
#include "engine/Session.h"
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
#include <QPalette>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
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
    // Exact comparison: a change of letter case is a change of the query. The text has one
    // character per document position but the last, so a text of another length differs without
    // a copy of megabytes at each keystroke.
    const bool same = document()->characterCount() - 1 == savedText_.size() && toPlainText() == savedText_;
    statusLabel_->setText(same ? QStringLiteral("Saved") : QStringLiteral("Unsaved"));
}

void QueryTextArea::markSaved() {
    savedText_ = toPlainText();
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

void QueryTextArea::insertFromMimeData(const QMimeData* source) {
    // A paste comes here, and a drop once it has been let through (dropEvent).
    if (source && source->hasText() && refusedAsOverlong(source->text(), QStringLiteral("Can't paste: "))) return;
    QPlainTextEdit::insertFromMimeData(source);
}

bool QueryTextArea::refusedDrop(const QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (isReadOnly() || !mime || !mime->hasText()) return false;
    const QString text = mime->text();
    const int at = cursorForPosition(event->position().toPoint()).position();
    const QTextCursor selection = textCursor();
    const int from = selection.selectionStart();
    const int to = selection.selectionEnd();
    const bool ownMove = event->dropAction() == Qt::MoveAction && selection.hasSelection() &&
                         (event->source() == this || event->source() == viewport());
    std::optional<OverlongRun> run;
    if (!ownMove) {
        run = OverlongRunAfterReplacing(this, at, at, text);
    } else if (at < from || at > to) {
        // The selection leaves its place and goes in at the drop point: the text from the nearer of
        // the two to the farther is what changes.
        QTextCursor between(document());
        between.setPosition(at < from ? at : to);
        between.setPosition(at < from ? from : at, QTextCursor::KeepAnchor);
        const QString kept = between.selectedText();  // its line ends as U+2029, which end lines too
        run = at < from ? OverlongRunAfterReplacing(this, at, to, text + kept)
                        : OverlongRunAfterReplacing(this, from, at, kept + text);
    }
    if (!run) return false;
    if (session_) session_->host().messageBox(QStringLiteral("Can't drop: ") + OverlongRunReason(*run, true));
    return true;
}

bool QueryTextArea::refusedKey(const QKeyEvent* event) {
    if (isReadOnly()) return false;
    QTextCursor change = textCursor();
    QString text;
    QString what = QStringLiteral("Can't delete: ");
    // The keys that take characters out: the selection, or what they take without one. Taking
    // characters out joins what stood before them to what stood after (two lines, at a line end).
    const auto without = [&change](std::initializer_list<QTextCursor::MoveOperation> moves) {
        if (change.hasSelection()) return;
        for (const QTextCursor::MoveOperation move : moves)
            if (change.movePosition(move, QTextCursor::KeepAnchor)) return;
    };
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (event->matches(QKeySequence::Cut)) {
        if (!change.hasSelection()) return false;
        what = QStringLiteral("Can't cut: ");
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        without({QTextCursor::PreviousWord});
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        without({QTextCursor::NextWord});
    } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
        without({QTextCursor::EndOfBlock, QTextCursor::NextBlock});
    } else if (event->matches(QKeySequence::Delete) || (event->key() == Qt::Key_Delete && modifiers == 0)) {
        without({QTextCursor::NextCharacter});
    } else if (event->key() == Qt::Key_Backspace && modifiers == 0) {
        without({QTextCursor::PreviousCharacter});
    } else {
        // A key that types: its text goes in place of the selection.
        text = event->text();
        if (text.isEmpty() || !text.front().isPrint() || (modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
            return false;
        what = QStringLiteral("Can't type: ");
    }
    if (!change.hasSelection() && text.isEmpty()) return false;
    const std::optional<OverlongRun> run =
        OverlongRunAfterReplacing(this, change.selectionStart(), change.selectionEnd(), text);
    if (!run) return false;
    tellAtCaret(what + OverlongRunReason(*run, true));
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

void QueryTextArea::inputMethodEvent(QInputMethodEvent* event) {
    // What an input method commits goes in place of the selection, as typed text does.
    if (!isReadOnly() && !event->commitString().isEmpty()) {
        if (const std::optional<OverlongRun> run = OverlongRunAfterInsert(this, event->commitString())) {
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
    const QTextCursor before = textCursor();
    try {
        // A word picked with its trailing blank is offered without it; the blank stays.
        DropLastSelectedChar(this, [](QChar c) { return c == u' '; });
        const QString selection = SelectedQueryText(this);

        SQLPickerContextMenu picker(*session_, this);
        QAction* chosen = menuRunner_ ? menuRunner_(picker.menu(), globalPos) : picker.menu().exec(globalPos);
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
    if (!TakeDataFileDrop(event)) QPlainTextEdit::dragEnterEvent(event);
}

void QueryTextArea::dragMoveEvent(QDragMoveEvent* event) {
    if (!TakeDataFileDrop(event)) QPlainTextEdit::dragMoveEvent(event);
}

void QueryTextArea::dropEvent(QDropEvent* event) {
    if (TakeDataFileDrop(event)) return;
    // A refused drop is not taken: the editor stays as it was, and a drag (of the editor's own
    // selection or from another program) keeps its text where it came from.
    if (refusedDrop(event)) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    QPlainTextEdit::dropEvent(event);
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
