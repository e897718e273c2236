#pragma once
// The query editor: a plain-text editor with "\n" line ends that
// - tells through its status label whether its text still equals the text last loaded from or
//   saved to a query file ("Saved") or not ("Unsaved"), comparing the texts exactly;
// - on a right click offers the SQL snippet menu and puts the chosen snippet in place of the
//   selection;
// - hands dropped data files to the loading road once the drop event has returned;
// - colours its text for reading on demand;
// - refuses, saying why, a paste, a drop, a menu insert, a key typed or a deletion (one that joins
//   two lines, say) that would leave a run of characters with no place to break the line longer
//   than it lays out in good time (kLongestUnbrokenRun), and stays as it was. A paste, a drop or an
//   insert is refused with a message box; a key, with a beep and the words in a tool tip at the
//   caret (a box at every key held down would be worse than the refusal).

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <functional>

class QMenu;
class QDropEvent;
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

    // The right click: the snippet menu for the selection, with the Shift state of the click.
    void TextAreaQuery_MouseDown(const QPoint& globalPos, bool shiftHeld);

    // Answers a drag (enter, move) or a drop that carries files: accepted when it holds data
    // files, which a drop hands to the drop handler once the event has returned; refused
    // otherwise. False, leaving the event alone, when it carries no files (a text drag). The
    // main window answers drops on itself through this too.
    bool TakeDataFileDrop(QDropEvent* event);

protected:
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void TextAreaQuery_Open();
    void TextAreaQuery_TextChange();
    void TextAreaQuery_DropObject(const QStringList& paths);
    // Whether `text` put in place of the selection would leave a run longer than the editor takes;
    // if so the user is told, after `what` ("Can't paste: ").
    bool refusedAsOverlong(const QString& text, const QString& what);
    // Whether a drop of text would leave a run longer than the editor takes (a move of the editor's
    // own selection counted as the move it is); if so the user is told.
    bool refusedDrop(const QDropEvent* event);
    // Whether the key would leave a run longer than the editor takes; if so the user is told.
    bool refusedKey(const QKeyEvent* event);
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
};
