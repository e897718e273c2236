#pragma once
// A name (of a file, a folder, a table, a column, a project) placed among the program's own words
// in a message, a confirmation, a label or a caption. A name may hold characters that turn the
// direction of the text after them: an override (U+202E) or an isolate it never closes (U+2066)
// would make the words that follow it read backwards, and a right-to-left name would draw the
// digits and punctuation after it into its own run, or turn the whole line right to left when it
// comes first. Such a name is shown inside an isolate (U+2068 ... U+2069), so that whatever it
// holds ends with it. A name without such characters is shown exactly as it stands.
//
// Only what is shown takes this form: what goes into SQL, a file, the clipboard or the SQL log is
// the name itself.

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

// Whether a character of this direction class opens or closes a run of its own direction: an
// embedding, override, isolate or their end (U+202A-U+202E, U+2066-U+2069).
inline bool IsDirectionControl(QChar::Direction direction) {
    switch (direction) {
        case QChar::DirLRE:
        case QChar::DirRLE:
        case QChar::DirLRO:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI: return true;
        default: return false;
    }
}

// Whether `text` holds a character that turns the direction of the text around it: an embedding,
// override, isolate or their end (U+202A-U+202E, U+2066-U+2069), or a letter written right to left
// (Hebrew, Arabic, a right-to-left mark...).
bool TurnsDirection(QStringView text);

// The name as shown among words: the name itself, or, for one that turns direction (see
// TurnsDirection), the name inside a first-strong isolate, with as many closing marks as the
// isolates it leaves open need, and as many opening ones as the closing marks it holds of its own
// would end early; each line of a name of several lines is isolated by itself, as a line break
// ends all of them. The line breaks stay as they stand (a CR LF stays CR LF), and an empty line
// gets no isolate.
QString ShownName(const QString& name);

// ShownName of a path in the system's separators.
QString ShownPath(const QString& path);

// Words of another's (SQLite's message) that may name `names`: each of those names that turns
// direction is isolated where it stands (where one name holds another, the longer one is isolated
// whole), and words that still turn direction are isolated as a whole, so that neither their own
// words after a name nor the program's after them are turned.
QString ShownWords(const QString& words, const QStringList& names = {});
