#include "workbench/QueryTextArea.h"

#include "engine/LoadQueue.h"
#include "engine/Session.h"
#include "ui/EditorText.h"
#include "workbench/FileTypes1.h"
#include "workbench/QueryHighlighter.h"
#include "workbench/SQLPickerContextMenu.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPalette>
#include <QTextBlock>
#include <QTimer>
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
    const std::optional<OverlongLine> line = OverlongLineAfterInsert(this, text);
    if (!line) return false;
    if (session_) session_->host().messageBox(what + OverlongLineReason(*line, true));
    return true;
}

void QueryTextArea::insertFromMimeData(const QMimeData* source) {
    // A paste and a drop of text both come here.
    if (source && source->hasText() && refusedAsOverlong(source->text(), QStringLiteral("Can't paste: "))) return;
    QPlainTextEdit::insertFromMimeData(source);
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
    if (!TakeDataFileDrop(event)) QPlainTextEdit::dropEvent(event);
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
