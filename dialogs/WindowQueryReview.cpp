#include "dialogs/WindowQueryReview.h"

#include "ui/DroppedText.h"
#include "ui/EditorText.h"
#include "ui/LongRunWrap.h"
#include "ui/PlainText.h"
#include "ui/TextCounts.h"
#include "ui/TypedChange.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {
constexpr int kWidth = 1076;
constexpr int kHeight = 560;

// The text area takes the query in parts of about this many UTF-16 units (a few milliseconds
// each), and for at most kSliceMs before the window gets its thread back. A query no longer
// than one part goes in at once.
constexpr qsizetype kPartUnits = 64 * 1024;
constexpr qint64 kSliceMs = 20;

// Where the part of `text` that begins at `from` ends: after its last line end, so that every
// line but the last goes in whole; without one, at most kPartUnits on, never between the two
// units of a surrogate pair or of a CR LF line end.
qsizetype partEnd(const QString& text, qsizetype from) {
    if (text.size() - from <= kPartUnits) return text.size();
    qsizetype end = from + kPartUnits;
    for (qsizetype i = end; i > from; --i) {
        const QChar c = text[i - 1];
        if (c == u'\n' || c == QChar::ParagraphSeparator || (c == u'\r' && text[i] != u'\n')) return i;
    }
    if (text[end - 1].isHighSurrogate() || (text[end - 1] == u'\r' && text[end] == u'\n')) --end;
    return end;
}

// Why the text area does not take `text` in place of its characters [from, to), or an empty
// string. It takes what the query editor takes, and no line longer than it lays out within the
// window's ~100 ms (kLongestEditorLine, the bound it shows a query by).
QString reviewRefusal(const QPlainTextEdit* area, int from, int to, const QString& text) {
    if (const std::optional<OverlongRun> run = OverlongRunAfterReplacing(area, from, to, text))
        return OverlongRunReason(*run, true);
    if (const std::optional<OverlongRun> line = OverlongReviewLineAfterReplacing(area, from, to, text))
        return OverlongReviewLineReason(*line);
    return QString();
}

// The window's text area: a copy or a drag of its selection hands over what the window says. A
// paste or a drop of text it would not lay out in good time is refused, saying why, and the area
// stays as it was; a drag of such text is refused while it moves over the area, so that where it
// came from keeps its text. Its menu's Cut and Delete, and a drag of its selection out, take the
// selection out only where that keeps what the area takes.
class ReviewTextArea : public QPlainTextEdit {
public:
    ReviewTextArea(std::function<QString()> copied, QWidget* parent)
        : QPlainTextEdit(parent), copied_(std::move(copied)) {}

protected:
    QMimeData* createMimeDataFromSelection() const override {
        auto* mime = new QMimeData;
        mime->setText(copied_());
        return mime;
    }

    void insertFromMimeData(const QMimeData* source) override {
        if (source && source->hasText()) {
            const QTextCursor selection = textCursor();
            const QString why = reviewRefusal(this, selection.selectionStart(), selection.selectionEnd(), source->text());
            if (!why.isEmpty()) {
                PlainMessageBox::tell(window(), QMessageBox::NoIcon, QStringLiteral("Ostrel"),
                                      QStringLiteral("Can't paste: ") + why);
                return;
            }
        }
        QPlainTextEdit::insertFromMimeData(source);
    }

    // A key or an input method's text that would leave a line the area does not take does
    // nothing: a beep, and the reason at the caret (a box at every key held down would be worse).
    void keyPressEvent(QKeyEvent* event) override {
        if (const std::optional<TypedChange> change = typed_.ofKey(this, event); change && refused(*change)) {
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    // What an input method composes counts as the text it would put in.
    void inputMethodEvent(QInputMethodEvent* event) override {
        if (const std::optional<TypedChange> change = TypedChanges::ofInputMethod(this, event);
            change && refused(*change)) {
            event->accept();
            return;
        }
        QPlainTextEdit::inputMethodEvent(event);
    }

    // Qt's menu, whose Cut and Delete are checked first: what taking the selection out would join
    // is refused with a box that says why, the area left as it was.
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = createStandardContextMenu();
        for (QAction* action : menu->actions()) {
            const bool cut = action->objectName() == QLatin1String("edit-cut");
            if (!cut && action->objectName() != QLatin1String("edit-delete")) continue;
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this, cut] { takeSelectionOut(cut); });
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        event->accept();
    }

    // A drag of the selection out is a move only where taking the selection out keeps what the area
    // takes; otherwise it copies, and the selection stays. Checked once, at the press: the selection
    // does not change until the drag starts.
    void mousePressEvent(QMouseEvent* event) override {
        const QTextCursor selection = textCursor();
        selectionMayNotMove_ = !isReadOnly() && PressOnSelection(this, event) &&
                               !reviewRefusal(this, selection.selectionStart(), selection.selectionEnd(), QString())
                                    .isEmpty();
        QPlainTextEdit::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (selectionMayNotMove_ && (event->buttons() & Qt::LeftButton))
            MoveWithDragAsCopy(this, [this, event] { QPlainTextEdit::mouseMoveEvent(event); });
        else
            QPlainTextEdit::mouseMoveEvent(event);
    }

    void dragEnterEvent(QDragEnterEvent* event) override {
        QPlainTextEdit::dragEnterEvent(event);
        if (event->isAccepted() && !dropRefusal(event).isEmpty()) event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        QPlainTextEdit::dragMoveEvent(event);
        if (event->isAccepted() && !dropRefusal(event).isEmpty()) event->ignore();
    }
    void dropEvent(QDropEvent* event) override {
        const QString why = dropRefusal(event);
        if (!why.isEmpty()) {
            event->setDropAction(Qt::IgnoreAction);
            event->ignore();
            PlainMessageBox::tell(window(), QMessageBox::NoIcon, QStringLiteral("Ostrel"),
                                  QStringLiteral("Can't drop: ") + why);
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

private:
    bool refused(const TypedChange& change) {
        QString why = reviewRefusal(this, change.from, change.to, change.text);
        // What an input method composes is laid out with the line as if it stood there.
        if (why.isEmpty() && !change.composing.isEmpty())
            why = reviewRefusal(this, change.from, change.to, change.laidOut());
        if (why.isEmpty()) return false;
        QApplication::beep();
        QToolTip::showText(viewport()->mapToGlobal(cursorRect().bottomLeft()), PlainToolTip(change.what + why), this);
        return true;
    }

    // The menu's Cut (the selection onto the clipboard first) and Delete.
    void takeSelectionOut(bool cut) {
        const QTextCursor selection = textCursor();
        if (isReadOnly() || !selection.hasSelection()) return;
        const QString why = reviewRefusal(this, selection.selectionStart(), selection.selectionEnd(), QString());
        if (!why.isEmpty()) {
            PlainMessageBox::tell(window(), QMessageBox::NoIcon, QStringLiteral("Ostrel"),
                                  (cut ? QStringLiteral("Can't cut: ") : QStringLiteral("Can't delete: ")) + why);
            return;
        }
        if (cut)
            this->cut();
        else
            textCursor().removeSelectedText();
    }

    QString dropRefusal(const QDropEvent* event) const {
        if (isReadOnly()) return QString();
        const std::optional<TextChange> change = DroppedTextChange(this, event);
        return change ? reviewRefusal(this, change->from, change->to, change->text) : QString();
    }

    std::function<QString()> copied_;
    TypedChanges typed_;
    bool selectionMayNotMove_ = false;  // a drag of the selection pressed on may only copy
};
}  // namespace

WindowPerfQuery::WindowPerfQuery(const QString& query, const QString& title, QWidget* parent)
    : QDialog(parent), query_(query) {
    setWindowTitle(QStringLiteral("Query Review"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    TextAreaQueryReview = new ReviewTextArea([this] { return copiedText(); }, this);
    TextAreaQueryReview->setObjectName(QStringLiteral("TextAreaQueryReview"));
    TextAreaQueryReview->setTabChangesFocus(true);
    TextAreaQueryReview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LayOutLongRunsAnywhere(TextAreaQueryReview);

    PushButtonRevert = new QPushButton(QStringLiteral("Revert"), this);
    PushButtonRevert->setObjectName(QStringLiteral("PushButtonRevert"));
    PushButtonRevert->setToolTip(QStringLiteral("Replace current query with this one."));
    PushButtonRevert->setAutoDefault(false);

    PushButtonClose = new QPushButton(QStringLiteral("Close"), this);
    PushButtonClose->setObjectName(QStringLiteral("PushButtonClose"));
    PushButtonClose->setAutoDefault(false);

    connect(PushButtonRevert, &QPushButton::clicked, this, &WindowPerfQuery::PushButtonRevert_Action);
    connect(PushButtonClose, &QPushButton::clicked, this, &WindowPerfQuery::PushButtonClose_Action);

    resize(kWidth, kHeight);
    if (FirstOverlongLine(query_)) {
        shownByBeginning_ = true;
        TextAreaQueryReview->setReadOnly(true);
        TextAreaQueryReview->setPlainText(ShownText(query_));
        filledTo_ = query_.size();
    } else if (query_.size() <= kPartUnits) {
        TextAreaQueryReview->setPlainText(query_);
        filledTo_ = query_.size();
    } else {
        // Nothing to undo, select or edit until the whole query is in.
        TextAreaQueryReview->document()->setUndoRedoEnabled(false);
        TextAreaQueryReview->setTextInteractionFlags(Qt::NoTextInteraction);
        fillSlice();
    }
    // Any change of the text but the window's own filling is the user's edit.
    connect(TextAreaQueryReview->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!inserting_) edited_ = true;
    });
    setWindowTitle(title);
}

void WindowPerfQuery::fillSlice() {
    QElapsedTimer slice;
    slice.start();
    QTextDocument* document = TextAreaQueryReview->document();
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    do {
        const qsizetype to = partEnd(query_, filledTo_);
        inserting_ = true;
        end.insertText(query_.sliced(filledTo_, to - filledTo_));
        inserting_ = false;
        filledTo_ = to;
    } while (!filled() && slice.elapsed() < kSliceMs);
    if (!filled()) {
        QTimer::singleShot(0, this, &WindowPerfQuery::fillSlice);
        return;
    }
    document->setUndoRedoEnabled(true);
    TextAreaQueryReview->setTextInteractionFlags(Qt::TextEditorInteraction);
}

QString WindowPerfQuery::copiedText() const {
    if (shownByBeginning_) return query_;
    const QTextCursor selection = TextAreaQueryReview->textCursor();
    const int all = TextAreaQueryReview->document()->characterCount() - 1;
    if (!edited_ && selection.selectionStart() == 0 && selection.selectionEnd() == all) return query_;
    return SelectedQueryText(TextAreaQueryReview);
}

void WindowPerfQuery::resizeEvent(QResizeEvent* event) {
    // The text area follows all four edges; "Revert" keeps to the lower left, "Close" to the
    // lower right, at their distances of the 1076 x 560 design.
    const int w = event->size().width();
    const int h = event->size().height();
    TextAreaQueryReview->setGeometry(20, 20, qMax(0, w - 40), qMax(0, h - 62));
    PushButtonRevert->setGeometry(20, h - 30, 80, 22);
    PushButtonClose->setGeometry(w - 100, h - 30, 80, 22);
    QDialog::resizeEvent(event);
}

void WindowPerfQuery::PushButtonRevert_Action() {
    Cancelled = false;
    // Unedited (or not yet all in), the query goes back as it came.
    ReturnQuery = edited_ ? QueryText(TextAreaQueryReview) : query_;
    accept();
}

void WindowPerfQuery::PushButtonClose_Action() { reject(); }
