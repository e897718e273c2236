#pragma once
// The query editor's right-click menu of SQL snippets, built afresh for every click from the
// tables and columns the session keeps (read after the last load, database change and finished
// query, so the menu opens at once while a query runs) and the snippets stored during this run
// (the session's SavedSQLPicker).
//
// Every item remembers what it does; the chosen action itself decides, never its caption, so a
// table called "copy" inserts its name. A caption shows a long name or snippet by its beginning
// and length (ShownText); the item inserts the whole of it.

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

class QAction;
class QMenu;
class QPlainTextEdit;
class QWidget;
class Session;

class SQLPickerContextMenu {
public:
    enum class Command {
        Cut,
        Copy,
        Paste,
        Replace,
        MultiSelect,
        StoreItem,
        RecallItem,
        EscapeSingleQuotes,
        CommentSelection,
        Uppercase,
        Lowercase,
        TitleCase,
        Insert,  // tables, columns, statements, stored snippets, the DECLARE template
    };
    struct Item {
        Command command;
        QString text;  // what Insert puts in the editor
    };

    // What the editor does once the chosen command has run.
    struct Outcome {
        enum Kind {
            Unchanged,         // text and selection stay as they were before the click
            ReplaceSelection,  // text takes the selection's place
            DialogEdited,      // a dialog has written into the editor itself
        };
        Kind kind = Unchanged;
        QString text;
    };

    // Builds the menu from the session's kept tables and columns and its stored snippets.
    explicit SQLPickerContextMenu(Session& session, QWidget* parent = nullptr);
    ~SQLPickerContextMenu();

    QMenu& menu() { return *menu_; }
    // The item behind an action of the menu; nullptr for separators, submenus and foreign actions.
    const Item* itemFor(const QAction* action) const;

    // Carries out the chosen item for the selection (line ends as "\n"). Shift embeds an
    // inserted name in a quoted SQL string. MultiSelect and Replace open their dialogs over the
    // editor's window; Replace writes into the editor itself.
    Outcome dispatch(const QAction* chosen, const QString& selection, bool shiftHeld, QPlainTextEdit* editor);

    // First letter of every word upper case, the other letters lower case.
    static QString TitleCase(const QString& text);

private:
    QAction* add(QMenu* to, const QString& caption, Command command, const QString& text = QString());

    Session& session_;
    std::unique_ptr<QMenu> menu_;
    QHash<const QAction*, Item> items_;
};
