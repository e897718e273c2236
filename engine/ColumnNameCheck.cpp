// Column-name test: SQLite itself says which names it accepts in a column definition. Each name
// is added as a column to a scratch table, HEADERTEST, in three forms tried in turn: the name as
// it stands, the name in single quotes, and the name with "_" and its position in single quotes.
//
// The scratch table lives in a private in-memory database opened for each test and closed when
// the test returns, never in the working database: the user's tables (even one that happens to be
// named HEADERTEST) are never touched, nothing is left behind after a failed test, and no
// transaction is ever left open on the working database.

#include "engine/ClassDataFile.h"
#include "engine/SQLiteDatabase.h"
#include "engine/SqlLog.h"
#include "engine/UiYield.h"

#include <algorithm>

bool ClassDataFile::subSqlColumnNameContainsSpaces(const QString& name) {
    // A name already in single quotes needs no quoting for its blanks. Any white space or control
    // character counts as a blank: SQLite may accept such a name unquoted by reading what follows
    // a Tab or a line break as a type, so the column would get another name than the insert uses.
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\''))) return false;
    return std::any_of(name.cbegin(), name.cend(),
                       [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
}

namespace {

// A name of ASCII letters, digits and "_" that does not start with a digit.
bool isPlainIdentifier(const QString& name) {
    if (name.isEmpty() || name.front().isDigit()) return false;
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
    });
}

// For a header of plain identifiers, one CREATE TABLE answers what adding the names one by one
// would: with a plain name and a bare type, a column definition is read the same in both
// statements, so they succeed or fail together (a keyword or a repeated name fails either way).
// Adding them one by one costs time that grows with the square of the names (each ALTER rewrites
// the table's definition); this costs one statement.
bool allPlainNamesFitAtOnce(const QStringList& names) {
    if (names.isEmpty() || !std::all_of(names.cbegin(), names.cend(), isPlainIdentifier)) return false;
    SQLiteDatabase scratch;
    if (!scratch.connect()) return false;
    return scratch.execute(QStringLiteral("CREATE TABLE HEADERTEST (") + names.join(QStringLiteral(" VARCHAR, ")) +
                           QStringLiteral(" VARCHAR)"))
        .ok();
}

}  // namespace

bool ClassDataFile::subSqlColumnNameUsable(const QStringList& names, SqlLog* log, UiYield* yield) {
    HeadersCured.clear();
    HeadersExclude = QList<bool>(names.size(), false);

    if (allPlainNamesFitAtOnce(names)) {
        HeadersCured = names;
        return true;
    }

    SQLiteDatabase scratch;  // no file bound: a private ":memory:" database
    if (!scratch.connect()) return false;
    DbStatus last = scratch.execute(QStringLiteral("CREATE TABLE HEADERTEST (blankForCreateOnly varchar)"));

    // Each statement is one statement: a name that tries to chain a second one is refused as a
    // whole, like any other name SQLite rejects.
    const QString add = QStringLiteral("ALTER TABLE HEADERTEST ADD COLUMN ");
    // The column the table was made with goes once a name stands in the table, so a header of as
    // many names as a table may have columns (2,000) fits the scratch table too.
    bool placeholderDropped = false;
    auto dropPlaceholder = [&] {
        if (!placeholderDropped)
            placeholderDropped = scratch.execute(QStringLiteral("ALTER TABLE HEADERTEST DROP COLUMN blankForCreateOnly")).ok();
    };
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        // Each ALTER rewrites the scratch table's definition, so a header of thousands of names
        // takes seconds: the window is let paint every ~50 ms meanwhile.
        if (yield) yield->ifDue();

        last = scratch.execute(add + name + QStringLiteral(" VARCHAR"));
        if (last.ok()) dropPlaceholder();
        if (last.ok() && !subSqlColumnNameContainsSpaces(name)) {
            HeadersCured.append(name);
            continue;
        }

        const QString quoted = QLatin1Char('\'') + name + QLatin1Char('\'');
        last = scratch.execute(add + quoted + QStringLiteral(" VARCHAR"));
        if (last.ok()) {
            dropPlaceholder();
            HeadersCured.append(quoted);
            continue;
        }

        const QString suffixed = QLatin1Char('\'') + name + QLatin1Char('_') + QString::number(i) + QLatin1Char('\'');
        last = scratch.execute(add + suffixed + QStringLiteral(" VARCHAR"));
        if (last.ok()) {
            dropPlaceholder();
            HeadersCured.append(suffixed);
            HeadersExclude[i] = true;
            continue;
        }

        if (log) {
            log->append(QStringLiteral("subSqlColumnNameUsable-1: ") + last.errorMessage);
            log->show();
        }
        return false;
    }

    // The last statement's outcome: after at least one name that is a statement that
    // succeeded, so this refuses only when the scratch table could not be made.
    // The scratch database goes away with its connection; nothing needs dropping.
    return last.ok();
}
