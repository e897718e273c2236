/*
 * Builds the query editor's snippet menu and carries out what the user picks from it. The
 * constructor walks the session's kept tables and stored snippets, and every action goes through
 * add, which shortens and escapes its caption with menuCaption and records in items_ the command
 * and the whole text behind that action. dispatch later looks the chosen action up in items_, runs
 * its command on the selection, the clipboard or a dialog, and returns an Outcome telling the
 * editor whether to replace the selection. An action that add never recorded yields Unchanged.
 */
#include "workbench/SQLPickerContextMenu.h"

#include "dialogs/WindowMultiSelect.h"
#include "dialogs/WindowReplaceDialog.h"
#include "engine/Session.h"
#include "engine/SqlInfo.h"
#include "ui/EditorText.h"
#include "ui/PlainText.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>

namespace {

// A caption as the menu shows it: a long one (a name another program made megabytes long, a
// stored snippet of a whole query) by its beginning and length; "&" is no mnemonic, a Tab is no
// shortcut column, and a line end shows as a return sign so a stored snippet of several lines
// stays one menu line.
QString menuCaption(const QString& whole) {
    // ShownText runs first, so the escaping loop below walks only the shortened caption, however
    // long the whole name is.
    const QString text = ShownText(whole);
    QString shown;
    // Only a starting size: each "&" becomes two characters and a CR LF pair one, so the result
    // may be longer or shorter.
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'&') {
            shown += QStringLiteral("&&");
        } else if (c == u'\t') {
            shown += u' ';
        } else if (IsQueryLineEnd(c)) {
            // A CR LF pair gives one return sign, not two; for example "a&b", CR, LF, "c" is shown
            // as "a&&b", the sign, then "c".
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
            shown += QChar(0x23CE);
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace

SQLPickerContextMenu::SQLPickerContextMenu(Session& session, QWidget* parent)
    : session_(session), menu_(std::make_unique<QMenu>(parent)) {
    QMenu* top = menu_.get();
    // Separators stay visible even where two meet, so the menu's groups keep their places.
    top->setSeparatorsCollapsible(false);
    // The names kept after the last load, database change and finished query: the menu never
    // waits for a database that a running query holds.
    const KnownTableList& known = session_.KnownTables;
    const bool db = known.hasDatabase;

    add(top, QStringLiteral("Cut"), Command::Cut);
    add(top, QStringLiteral("Copy"), Command::Copy);
    add(top, QStringLiteral("Paste"), Command::Paste);
    top->addSeparator();
    add(top, QStringLiteral("Replace"), Command::Replace);
    top->addSeparator();

    // One submenu of qualified column names per table.
    for (const TableColumns& table : known.tables) {
        // Column submenus are built for every kept table, whether or not hasDatabase is set.
        QMenu* sub = top->addMenu(menuCaption(table.table));
        sub->setSeparatorsCollapsible(false);
        for (const QString& column : table.columns) {
            const QString qualified = table.table + QLatin1Char('.') + column;
            // Caption and inserted text are the same unquoted "table.column"; add shortens the
            // caption but the item keeps the whole text.
            add(sub, qualified, Command::Insert, qualified);
        }
    }

    add(top, QStringLiteral("MultiSelect"), Command::MultiSelect);
    top->addSeparator();

    if (db) {
        // A second list of the same tables, each item inserting the bare table name.
        for (const TableColumns& table : known.tables) add(top, table.table, Command::Insert, table.table);
        top->addSeparator();
    }

    add(top, QStringLiteral("Store Item"), Command::StoreItem);
    // With no stored snippet, Recall Item is a plain action, and choosing it leaves the editor
    // unchanged.
    if (session_.SavedSQLPicker.isEmpty()) {
        add(top, QStringLiteral("Recall Item"), Command::RecallItem);
    } else {
        QMenu* recall = top->addMenu(QStringLiteral("Recall Item"));
        recall->setSeparatorsCollapsible(false);
        for (const QString& snippet : session_.SavedSQLPicker) {
            // A stored snippet that is exactly "-" shows as a separator and so cannot be recalled.
            if (snippet == QLatin1String("-"))
                recall->addSeparator();
            else
                add(recall, snippet, Command::Insert, snippet);
        }
    }

    // Ready-made statements; the name comes from the database and is quoted as SQL needs it.
    if (db) {
        top->addSeparator();
        for (const TableColumns& table : known.tables) {
            const QString statement = QStringLiteral("SELECT * FROM ") + SQLiteDatabase::quoteName(table.table);
            add(top, statement, Command::Insert, statement);
        }
    }

    top->addSeparator();
    add(top, QStringLiteral("Escape Single Quotes"), Command::EscapeSingleQuotes);
    add(top, QStringLiteral("/* Comment Select Text */"), Command::CommentSelection);
    const QString declare = QStringLiteral("/* DECLARE Constant = Value */");
    // The DECLARE template is an ordinary Insert item whose caption and inserted text are the same
    // string.
    add(top, declare, Command::Insert, declare);
    add(top, QStringLiteral("UPPERCASE"), Command::Uppercase);
    add(top, QStringLiteral("lowercase"), Command::Lowercase);
    add(top, QStringLiteral("Title Case"), Command::TitleCase);
}

SQLPickerContextMenu::~SQLPickerContextMenu() = default;

QAction* SQLPickerContextMenu::add(QMenu* to, const QString& caption, Command command, const QString& text) {
    QAction* action = to->addAction(menuCaption(caption));
    // Keyed by the action pointer; the actions belong to menu_ or its submenus, so an entry means
    // something only while menu_ lives.
    items_.insert(action, Item{command, text});
    return action;
}

const SQLPickerContextMenu::Item* SQLPickerContextMenu::itemFor(const QAction* action) const {
    auto it = items_.constFind(action);
    // Actions not made through add, such as separators and submenu actions, are absent and give
    // nullptr.
    return it == items_.constEnd() ? nullptr : &it.value();
}

// A letter following a letter, digit or inner apostrophe is lowered, any other letter raised; for
// example "DON'T stop 2X" becomes "Don't Stop 2x", since the digit 2 opens the word and X follows
// it.
QString SQLPickerContextMenu::TitleCase(const QString& text) {
    QString out = text;
    bool inWord = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isLetter()) {
            out[i] = inWord ? c.toLower() : c.toUpper();
            inWord = true;
        } else if (c.isDigit()) {
            inWord = true;
        } else if (c == u'\'' && inWord && i + 1 < out.size() && out.at(i + 1).isLetter()) {
            // An apostrophe inside a word (don't) does not start a new word.
        } else {
            inWord = false;
        }
    }
    return out;
}

SQLPickerContextMenu::Outcome SQLPickerContextMenu::dispatch(const QAction* chosen, const QString& selection,
                                                             bool shiftHeld, QPlainTextEdit* editor) {
    const Item* item = itemFor(chosen);
    // A null or unknown action leaves the editor as it was.
    if (!item) return {};
    auto replaceWith = [](const QString& text) { return Outcome{Outcome::ReplaceSelection, text}; };
    // Dialogs are parented to the editor's top-level window; without an editor they have no
    // parent.
    QWidget* dialogParent = editor ? editor->window() : nullptr;

    switch (item->command) {
        case Command::Uppercase: return replaceWith(selection.toUpper());
        case Command::Lowercase: return replaceWith(selection.toLower());
        case Command::TitleCase: return replaceWith(TitleCase(selection));
        case Command::Cut:
            QGuiApplication::clipboard()->setText(selection);
            // The selection goes to the clipboard and is replaced by empty text, which removes it.
            return replaceWith(QString());
        case Command::Copy:
            QGuiApplication::clipboard()->setText(selection);
            return {};
        case Command::Paste: {
            const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
            // Only text is pasted; a clipboard without text leaves the editor unchanged.
            if (mime && mime->hasText()) return replaceWith(mime->text());
            return {};
        }
        case Command::EscapeSingleQuotes: {
            QString escaped = selection;
            // Each quote is doubled, so "it's" becomes "it''s".
            escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
            return replaceWith(escaped);
        }
        case Command::MultiSelect: {
            WindowMultiSelect dialog(session_.KnownTables.qualifiedNames(), dialogParent);
            dialog.exec();
            if (dialog.Cancelled) return {};
            // The names chosen in the dialog replace the selection.
            return replaceWith(dialog.ReturnSelections);
        }
        case Command::Replace: {
            if (!editor) return {};
            // The line end that closes a selection stays out of the replacement.
            DropLastSelectedChar(editor, IsQueryLineEnd);
            WindowReplaceDialog dialog(SelectedQueryText(editor), editor,
                                       session_.KnownTables.qualifiedNames(), dialogParent);
            dialog.exec();
            if (!dialog.Replaced) return {};
            // The dialog has changed the editor itself, so the outcome carries no text to insert.
            return Outcome{Outcome::DialogEdited, QString()};
        }
        case Command::StoreItem:
            // Appended as it is, duplicates and empty selections included; the next menu built
            // lists it under Recall Item.
            session_.SavedSQLPicker.append(selection);
            return {};
        case Command::RecallItem: return {};
        case Command::CommentSelection: return replaceWith(QStringLiteral("/* ") + selection + QStringLiteral(" */"));
        case Command::Insert:
            // With Shift, an item text t.a becomes "' || t.a || '", splicing the name into a
            // quoted SQL string.
            if (shiftHeld) return replaceWith(QStringLiteral("' || ") + item->text + QStringLiteral(" || '"));
            return replaceWith(item->text);
    }
    // Reached only by a Command value outside the enumerators.
    return {};
}
