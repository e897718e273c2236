#pragma once
// The query editor: a plain-text editor with "\n" line ends that
// - gives its text as it holds it (QueryText, ui/EditorText.h) wherever it leaves the editor: a
//   no-break space stays one, and only its own line breaks become line ends;
// - tells through its status label whether its text still equals the text last loaded from or
//   saved to a query file ("Saved") or not ("Unsaved"), comparing the texts exactly;
// - on a right click offers the SQL snippet menu and puts the chosen snippet in place of the
//   selection;
// - hands dropped data files to the loading road once the drop event has returned;
// - colours its text for reading on demand;
// - refuses, saying why, a paste, a drop, a menu insert, the Edit menu's Cut and Delete, a key
//   typed (any character Qt would put in for it), an input method's text or a deletion (one that
//   joins two lines, say) that would leave what it cannot lay out in good time (ui/EditorText.h),
//   and stays as it was. A paste, a drop, an insert or a menu command is refused with a message
//   box; a key or an input method's text, with a beep and the words in a tool tip at the caret (a
//   box at every key held down would be worse than the refusal);
// - answers a drag of text that it would refuse as refused while the drag moves over it, the words
//   in a tool tip beside the pointer, so that the program the drag comes from keeps its text;
// - lets a drag of its selection out be a move only when taking the selection out keeps the rule;
//   otherwise the drag copies, and the selection stays.

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "ui/EditorText.h"
#include "ui/TypedChange.h"

class QMenu;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QInputMethodEvent;
class QMouseEvent;
class QMimeData;
class QueryHighlighter;
class Session;

// The local files of a drop whose extension belongs to the "Data" file type (txt, csv, dat,
// lnk, log), in the order dropped; folders are left out.
QStringList DataFilesInDrop(const QMimeData* mime);

class QueryTextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit QueryTextArea(QWidget* parent = nullptr);
    ~QueryTextArea() override;

    // The session whose working database, keyword and names lists and stored snippets the
    // editor's menu and colouring use, and whose loading road takes dropped files. Set once by
    // the owner before the editor is used.
    void setSession(Session* session) { session_ = session; }

    // The label that shows "Saved" or "Unsaved".
    void setSaveStatusLabel(QLabel* label);

    // The editor text as it stood after the last load or save of a query ("" until then).
    const QString& queryForSavedStateAwareness() const { return savedText_; }
    // After a load or save: the current text becomes the reference text and the label "Saved".
    void markSaved();

    // The line end that a saved query file gets: the one of the query file last loaded ("\n"
    // until then). The editor itself always works with "\n".
    const QString& fileLineEnd() const { return fileLineEnd_; }
    void setFileLineEnd(const QString& lineEnd) { fileLineEnd_ = lineEnd; }
    // Whether a saved query file begins with UTF-8's byte-order mark: when the query file last
    // loaded did (the editor's text holds no mark).
    bool fileByteOrderMark() const { return fileByteOrderMark_; }
    void setFileByteOrderMark(bool mark) { fileByteOrderMark_ = mark; }

    // The "Style" button: colours keywords, qualified column names and quoted literals.
    void StyleTextForReadingBETA();
    QueryHighlighter* highlighter() const { return highlighter_; }

    // How the snippet menu is shown; returns the chosen action or nullptr when dismissed.
    // The default pops the menu up at the pointer and waits.
    using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPos)>;
    void setMenuRunner(MenuRunner runner) { menuRunner_ = std::move(runner); }

    // Where dropped data files go; the default is the session's loading road.
    using DropHandler = std::function<void(const QStringList& paths)>;
    void setDropHandler(DropHandler handler) { dropHandler_ = std::move(handler); }

    // How the snippet menu's whole run (its menu and the MultiSelect and Replace windows it may
    // open, each with an event loop of its own) is run; the default runs it as it is. The main
    // window runs it as one of its commands, so nothing that waits starts inside it.
    using CommandRunner = std::function<void(const std::function<void()>&)>;
    void setCommandRunner(CommandRunner run) { commandRunner_ = std::move(run); }

    // The right click: the snippet menu for the selection, with the Shift state of the click.
    void TextAreaQuery_MouseDown(const QPoint& globalPos, bool shiftHeld);

    // The Edit menu's Cut and Delete: the selection is taken out (Cut puts it on the clipboard
    // first) unless what stands before it and after it would then join into what the editor does
    // not take; then the user is told with a box, and the editor and the clipboard stay as they were.
    void cutSelection();
    void deleteSelection();

    // Answers a drag (enter, move) or a drop that carries files: accepted when it holds data
    // files, which a drop hands to the drop handler once the event has returned; refused
    // otherwise. False, leaving the event alone, when it carries no files (a text drag). The
    // main window answers drops on itself through this too.
    bool TakeDataFileDrop(QDropEvent* event);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The snippet menu for the selection and what its chosen item does (TextAreaQuery_MouseDown).
    void runSnippetMenu(const QPoint& globalPos, bool shiftHeld);
    void TextAreaQuery_Open();
    void TextAreaQuery_TextChange();
    void TextAreaQuery_DropObject(const QStringList& paths);
    // Whether `text` put in place of the selection would leave what the editor cannot lay out in
    // good time (a line too costly, a character with too many marks); if so the user is told, after
    // `what` ("Can't paste: ").
    bool refusedAsOverlong(const QString& text, const QString& what);
    // What the editor would refuse in a drop of text at the event's point (a move of the editor's
    // own selection counted as the move it is), or none.
    std::optional<OverlongRun> dropRefusal(const QDropEvent* event);
    // Whether a drop of text would leave what the editor does not take; if so the user is told.
    bool refusedDrop(const QDropEvent* event);
    // Answers a drag of text moving over the editor: refused where its drop would be.
    void answerTextDrag(QDragMoveEvent* event);
    // Whether the key would leave what the editor does not take; if so the user is told.
    bool refusedKey(const QKeyEvent* event);
    // What the editor would refuse in an input method's text (what it commits, and what it composes
    // as the line would hold it), or none.
    std::optional<OverlongRun> inputMethodRefusal(const QInputMethodEvent* event) const;
    // Tells the user, without a box, why a key did nothing.
    void tellAtCaret(const QString& words);

    QPointer<QLabel> statusLabel_;
    QString savedText_;
    QString fileLineEnd_ = QStringLiteral("\n");
    bool fileByteOrderMark_ = false;
    QueryHighlighter* highlighter_ = nullptr;
    Session* session_ = nullptr;
    MenuRunner menuRunner_;
    DropHandler dropHandler_;
    CommandRunner commandRunner_;
    // What a key would change, worked out before the editor takes it.
    TypedChanges typed_;
    // The last answer to a text drag: the point's document position, the action and the data it
    // was for, so that a drag held still is not checked again at every move.
    struct DragAnswer {
        const QMimeData* mime = nullptr;
        int revision = -1;
        int at = -1;
        Qt::DropAction action = Qt::IgnoreAction;
        std::optional<OverlongRun> refusal;
    } dragAnswer_;
    bool dragRefusalShown_ = false;
    // A press inside the selection may start a drag of it: whether taking the selection out would
    // leave what the editor does not take (then the drag may only copy).
    bool selectionMayNotMove_ = false;
};
