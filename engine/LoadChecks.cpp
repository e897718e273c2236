#include "engine/LoadChecks.h"

#include "engine/ForeignKeys.h"
#include "engine/SQLiteDatabase.h"
#include "engine/SettingsFile.h"
#include "engine/ShownName.h"
#include "engine/TableSql.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Whether column i goes into the table; every column needs its entry.
bool included(const ClassDataFile& record, qsizetype i) {
    if (i >= record.HeadersInclude.size()) throw std::out_of_range("column without an include entry");
    return record.HeadersInclude[i];
}

// Whether a name holds a "." outside its quoted parts ("x", 'x', `x`, [x]): SQLite reads the part
// before it as the name of a database (main, temp or an attached one).
bool namesASchema(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c == QLatin1Char('.')) return true;
        QChar close;
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) close = c;
        else if (c == QLatin1Char('[')) close = QLatin1Char(']');
        else continue;
        // Skip to the closing quote; a doubled quote inside stands for one.
        for (++i; i < name.size(); ++i) {
            if (name[i] != close) continue;
            if (close != QLatin1Char(']') && i + 1 < name.size() && name[i + 1] == close) {
                ++i;
                continue;
            }
            break;
        }
    }
    return false;
}

// Whether `table` with `names` makes exactly one table of exactly those columns on the empty
// scratch database, whose insert can name them all; the refusal's text otherwise. The scratch
// database is emptied again afterwards.
std::optional<QString> scratchCreateRefusal(SQLiteDatabase& scratch, const QString& table, const QStringList& names) {
    const DbStatus created = scratch.execute(TableSql::createStatement(table, names));
    if (!created.ok()) return created.errorMessage;
    std::optional<QString> refusal;
    const QStringList tables = scratch.tableNames();
    if (tables.size() != 1 || scratch.columnNames(tables.first()).size() != names.size())
        refusal = QStringLiteral("it does not read as one name");
    else if (!scratch.prepare(TableSql::insertStatement(table, names.join(QLatin1Char(',')), static_cast<size_t>(names.size()))))
        refusal = scratch.errorMessage();
    for (const QString& made : tables) scratch.execute(QStringLiteral("DROP TABLE ") + SQLiteDatabase::quoteName(made));
    return refusal;
}

// Most columns SQLite takes in one table.
constexpr qsizetype kMaxColumns = 2000;
// The largest number of fields to a line, field start or field length that settings may give;
// sums of them stay far inside the integer range.
constexpr qint64 kMaxFieldsToALine = std::numeric_limits<qint32>::max();

// "1 field" / "3 fields", for any counted noun.
QString counted(qint64 n, const QString& one, const QString& many) {
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

// "1 line has …" / "3 lines have …", with the verb that fits the count.
QString linesThat(qint64 n, const char* verbForOne, const char* verbForMany, const QString& rest) {
    return counted(n, QStringLiteral("line"), QStringLiteral("lines")) + QLatin1Char(' ') +
           QLatin1String(n == 1 ? verbForOne : verbForMany) + QLatin1Char(' ') + rest;
}

// What TableCreateProblem refuses beyond the table's name, for a name that passed TableNameProblem.
QString columnsProblem(const QString& tableName, const QStringList& columns) {
    if (columns.isEmpty()) return QStringLiteral("no column is included: please include at least one column");
    if (columns.size() > kMaxColumns)
        return QStringLiteral("the table would have %1 columns; SQLite takes at most 2,000 in one table: please "
                              "leave some out")
            .arg(columns.size());

    SQLiteDatabase scratch;
    if (!scratch.connect()) return QString();  // nothing to try it on: the load itself will tell
    if (!scratchCreateRefusal(scratch, tableName, columns)) return QString();
    if (const auto refused = scratchCreateRefusal(scratch, tableName, {QStringLiteral("c")}))
        return QStringLiteral("the table name \"%1\" cannot be used (%2): please choose another name")
            .arg(ShownName(tableName), ShownWords(*refused, {tableName}));
    for (const QString& column : columns)
        if (const auto refused = scratchCreateRefusal(scratch, QStringLiteral("t"), {column}))
            return QStringLiteral("the column name \"%1\" cannot be used (%2): please rename the column or leave it out")
                .arg(ShownName(column), ShownWords(*refused, {column}));
    const auto refused = scratchCreateRefusal(scratch, tableName, columns);
    return QStringLiteral("the table cannot be made with these columns (%1): please rename or leave out the columns "
                          "it names")
        .arg(ShownWords(refused.value_or(QString()), QStringList(columns) << tableName));
}

// Why a read of the working database failed, as a load's refusal: "SQLite could not read <what>
// (<SQLite's reason>)".
QString readFailed(const QString& what, const QString& reason) {
    return QStringLiteral("SQLite could not read ") + what + QStringLiteral(" (") + reason + QStringLiteral(")");
}

// The one value a pragma reads; when it cannot be read, `failure` says why.
QString pragmaValue(SQLiteDatabase& db, const QString& pragma, const QString& what, QString* failure) {
    const SelectOutcome read = db.selectOutcome(QStringLiteral("PRAGMA ") + pragma);
    if (read.error || !read.records) {
        *failure = readFailed(what, read.errorMessage);
        return QString();
    }
    return read.records->recordCount() > 0 ? read.records->value(0, 0) : QString();
}

}  // namespace

namespace ModuleFileProcess {

QString ReplaceProblem(SQLiteDatabase& db, const QString& table) {
    QString failure;
    // Dropping the old table deletes its rows first while foreign keys are enforced: the rows that
    // refer to them are deleted or changed with them (CASCADE, SET NULL), or the drop or the
    // commit is refused. Nothing of that is the user's wish when a file is loaded again.
    const QStringList referring = TablesReferringWhileEnforced(db, table, &failure);
    if (!failure.isEmpty()) return failure;
    if (!referring.isEmpty())
        return ReferringTablesClause(referring, table) + QStringLiteral(", so replacing ") + ShownName(table) +
               QStringLiteral(" would delete or change the rows that refer to it, or be refused: ") +
               ReferencesWayOn(referring, QStringLiteral("load the file again"));
    // Without a journal SQLite cannot roll back: a replace that failed on the way would leave the
    // new rows in and the old table gone.
    const QString journal =
        pragmaValue(db, QStringLiteral("main.journal_mode"), QStringLiteral("the journal mode"), &failure);
    if (!failure.isEmpty()) return failure;
    if (journal.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) {
        // The database in memory takes MEMORY or OFF only; a database file's usual mode is DELETE.
        const QString usual = db.databaseFile().isEmpty() ? QStringLiteral("MEMORY") : QStringLiteral("DELETE");
        return QStringLiteral("the working database keeps no journal (journal_mode is OFF), so a replace that failed "
                              "could not be undone: turn the journal back on with PRAGMA journal_mode=") +
               usual + QStringLiteral(" in the query editor, then load the file again");
    }
    return QString();
}

QStringList IncludedColumnNames(const ClassDataFile& record) {
    QStringList names;
    for (qsizetype i = 0; i < record.HeadersCured.size(); ++i)
        if (included(record, i)) names.append(record.HeadersCured[i]);
    return names;
}

QString SettingsListsProblem(const ClassDataFile& record) {
    if (!record.SettingsNumberPastRange.isEmpty())
        return QStringLiteral("its settings do not fit: its settings file gives ") + record.SettingsNumberPastRange +
               QStringLiteral(", far more than any line holds");
    const qsizetype names = record.HeadersCured.size();
    const qsizetype flags = record.HeadersInclude.size();
    const QString said = QStringLiteral("its settings do not agree with each other: ") +
                         counted(names, QStringLiteral("column name"), QStringLiteral("column names")) + QStringLiteral(", ") +
                         counted(flags, QStringLiteral("include entry"), QStringLiteral("include entries"));
    if (record.IsFixedWidth) {
        const qsizetype starts = record.IsFixedDefineFieldsStarts.size();
        const qsizetype lengths = record.IsFixedDefineFieldsLengths.size();
        if (lengths < starts) return LinePreparer::TooFewLengthsReason(starts, lengths);
        const auto outOfRange = [](qint64 n) { return n < 1 || n > kMaxFieldsToALine; };
        for (qsizetype j = 0; j < starts; ++j)
            if (outOfRange(record.IsFixedDefineFieldsStarts[j]) || outOfRange(record.IsFixedDefineFieldsLengths[j]))
                return QStringLiteral("its fixed-width settings do not fit: field %1 starts at %2 and is %3 long, where "
                                      "starts and lengths lie between 1 and %4")
                    .arg(j + 1)
                    .arg(record.IsFixedDefineFieldsStarts[j])
                    .arg(record.IsFixedDefineFieldsLengths[j])
                    .arg(kMaxFieldsToALine);
        if (names == starts && flags == starts && lengths == starts) return QString();
        return said + QStringLiteral(", ") + counted(starts, QStringLiteral("field start"), QStringLiteral("field starts")) +
               QStringLiteral(" and ") + counted(lengths, QStringLiteral("length"), QStringLiteral("lengths"));
    }
    // A settings file may give any number: it is checked before it is counted with.
    const qint64 ubound = record.DelimiterGuessedFieldUbound;
    if (ubound < 0 || ubound >= kMaxFieldsToALine)
        return QStringLiteral("its settings do not fit: they give %1 fields to a line, where a line holds 1 to %2")
            .arg(ubound < 0 ? QString::number(ubound + 1) : QString::number(static_cast<quint64>(ubound) + 1))
            .arg(kMaxFieldsToALine);
    // Every field of a line needs its include entry, every name its own, and no column is
    // included that a line has no field for.
    const qint64 fields = ubound + 1;
    bool agree = flags == names && flags >= fields;
    for (qsizetype i = std::max<qint64>(fields, 0); agree && i < flags; ++i) agree = !record.HeadersInclude[i];
    if (agree) return QString();
    return said + QStringLiteral(" and ") + counted(fields, QStringLiteral("field"), QStringLiteral("fields")) +
           QStringLiteral(" to a line");
}

QString TableNameProblem(const QString& tableName) {
    if (tableName.trimmed().isEmpty()) return QStringLiteral("the table has no name: please give it one");
    if (namesASchema(tableName))
        return QStringLiteral("the table name \"%1\" holds a \".\" outside quotes, which SQLite reads as the name of "
                              "another database: please choose a name without it")
            .arg(ShownName(tableName));
    return QString();
}

QString TableCreateProblem(const QString& tableName, const QStringList& columns) {
    if (const QString problem = TableNameProblem(tableName); !problem.isEmpty()) return problem;
    return columnsProblem(tableName, columns);
}

QString SettingsLoadProblem(const ClassDataFile& record) {
    if (QString problem = TableNameProblem(record.TableNameChosen); !problem.isEmpty()) return problem;
    if (QString problem = SettingsListsProblem(record); !problem.isEmpty()) return problem;
    return columnsProblem(record.TableNameChosen, IncludedColumnNames(record));
}

QString NoSampleLineReason(const ClassDataFile& record) {
    if (record.IsFixedWidth || !record.HasHeadersAtLineZero || record.FileLines.size() < 2) return QString();
    if (!std::all_of(record.FileLines.begin() + 1, record.FileLines.end(),
                     [](const std::string& line) { return IsBlankLine(line); }))
        return QString();
    return QStringLiteral("it holds only its header line and blank lines, no line to take the columns from");
}

QString AsSentence(const QString& clause) {
    if (clause.isEmpty()) return clause;
    return clause.at(0).toUpper() + clause.mid(1) + QLatin1Char('.');
}

QString AcceptProblem(const ClassDataFile& record) {
    if (QString problem = SettingsLoadProblem(record); !problem.isEmpty()) return AsSentence(problem);
    if (!record.SaveRequested) return QString();
    const QString problem = SettingsFileProblem(record);
    if (problem.isEmpty()) return QString();
    return AsSentence(QStringLiteral("these settings cannot be remembered: ") + problem) +
           QStringLiteral(" Untick \"Remember\" to load the file without remembering them.");
}

QString NoRowsReason(const LinePreparer::Account& account, const ClassDataFile& record) {
    if (account.lines == 0)
        return record.HasHeadersAtLineZero ? QStringLiteral("the file holds only its header line, no row to replace "
                                                            "the table with")
                                           : QStringLiteral("the file holds no line to replace the table with");
    // The most common numbers of fields first; three of them say enough.
    std::vector<std::pair<qint64, qint64>> groups;  // lines, fields
    for (const auto& [fields, lines] : account.wrongFields) groups.emplace_back(lines, fields);
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList parts;
    qint64 others = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (i < 3)
            parts << linesThat(groups[i].first, "has", "have",
                               counted(groups[i].second, QStringLiteral("field"), QStringLiteral("fields")));
        else others += groups[i].first;
    }
    if (others > 0) parts << linesThat(others, "has", "have", QStringLiteral("other numbers of fields"));
    if (account.repeatedHeaders > 0)
        parts << linesThat(account.repeatedHeaders, "repeats", "repeat", QStringLiteral("the header line"));
    if (account.blankKept > 0) parts << linesThat(account.blankKept, "is", "are", QStringLiteral("blank"));
    if (account.ignored > 0)
        parts << linesThat(account.ignored, "begins", "begin",
                           QStringLiteral("with \"%1\", which is ignored").arg(record.IgnoreLinesBeginningWith));
    QString said = parts.value(0);
    for (qsizetype i = 1; i < parts.size(); ++i)
        said += (i + 1 == parts.size() ? QStringLiteral(" and ") : QStringLiteral(", ")) + parts[i];
    QString reason = (account.lines == 1 ? QStringLiteral("its one line cannot go into the table: ")
                                         : QStringLiteral("none of its %1 lines can go into the table: ").arg(account.lines));
    if (!account.wrongFields.empty())
        reason += QStringLiteral("the settings expect ") +
                  counted(account.expectedFields, QStringLiteral("field"), QStringLiteral("fields")) +
                  QStringLiteral(", but ");
    return reason + said;
}

}  // namespace ModuleFileProcess
