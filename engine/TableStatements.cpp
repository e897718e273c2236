#include "engine/TableStatements.h"

#include "engine/BackgroundWork.h"
#include "engine/LinePreparation.h"
#include "engine/LoadPipeline.h"
#include "engine/LoadRefused.h"
#include "engine/Session.h"
#include "engine/SettingsFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include <memory>
#include <optional>
#include <limits>

namespace {

const QString kReplacing = QStringLiteral("Replacing existing Table: ");
const QString kColumnsAdded =
    QStringLiteral("Columns have probably been added recently. Delete ini for table and recreate.");

// A table of the main database, named as the user's text `name` names it (a chosen name, which may
// be a quoted form, or the building name). Every statement of a load names its table so, or as
// SQLiteDatabase::mainTable names a stored one: a TEMP table of the same name is never read,
// filled, dropped or renamed by a load.
QString inMain(const QString& name) { return QStringLiteral("main.") + name; }

// Whether a failed statement's result code says that the database as a whole failed (full, out
// of memory, an I/O error, interrupted, busy or locked, read-only, corrupt...) rather than that
// SQLite refused this one statement or row (a constraint, a value too big, a wrong number of
// values, a name it does not know).
bool databaseFailure(int code) {
    switch (code & 0xff) {
        case SQLITE_ERROR:
        case SQLITE_CONSTRAINT:
        case SQLITE_TOOBIG:
        case SQLITE_MISMATCH:
        case SQLITE_RANGE:
            return false;
        default:
            return true;
    }
}

// Why the load ends when the database failed under it: SQLite's own words.
LoadRefused databaseFailed(const QString& step, const QString& reason) {
    return LoadRefused(QStringLiteral("SQLite could not ") + step + QStringLiteral(" (") + reason + QStringLiteral(")"));
}

// Whether column i goes into the table; every column needs its entry.
bool included(const ClassDataFile& record, qsizetype i) {
    if (i >= record.HeadersInclude.size()) throw std::out_of_range("column without an include entry");
    return record.HeadersInclude[i];
}


// The statement that inserts one row: the included columns by name, one bound value each.
QString insertStatement(const QString& table, const QString& nameList, size_t valueCount) {
    QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + nameList + QStringLiteral(") VALUES (");
    for (size_t k = 0; k < valueCount; ++k) sql += k ? QStringLiteral(",?") : QStringLiteral("?");
    sql += QLatin1Char(')');
    return sql;
}

// Writes the rows of one file with one INSERT, prepared at the first row: the included columns
// by name, one value bound per column, without a copy (the values stay put until the row is
// written). A statement the database refused refuses every row with its error.
class RowInserter {
public:
    RowInserter(SQLiteDatabase& db, QString table, QString nameList)
        : db_(db), table_(std::move(table)), nameList_(std::move(nameList)) {}

    // `valueAt(k)` gives value k of the row, for k below `count`.
    template <class ValueAt>
    DbStatus write(size_t count, ValueAt&& valueAt) {
        if (!started_) {
            started_ = true;
            insert_ = db_.prepare(insertStatement(table_, nameList_, count));
        }
        if (!insert_) return DbStatus{true, db_.errorCode(), db_.errorMessage()};
        for (size_t k = 0; k < count; ++k) insert_->bindTextNoCopy(static_cast<int>(k) + 1, valueAt(k));
        return insert_->stepAndReset();
    }

private:
    SQLiteDatabase& db_;
    QString table_;
    QString nameList_;
    bool started_ = false;
    std::unique_ptr<SQLiteDatabase::Statement> insert_;
};

// The two messages of a refused row. The first shows the row as the statement it is written as,
// its values in single quotes as the prepared line holds them.
void reportRefusedRow(Session& session, const QString& table, const QString& nameList, const QStringList& values,
                      const DbStatus& written) {
    QStringList quoted;
    for (const QString& value : values) quoted.append(QLatin1Char('\'') + value + QLatin1Char('\''));
    const QString statement = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + nameList +
                              QStringLiteral(") VALUES (") + quoted.join(QLatin1Char(',')) + QStringLiteral(")");
    session.host().messageBox(table + QStringLiteral(" - ") + written.errorMessage + QStringLiteral(" - SQL was: ") +
                              statement);
    session.host().messageBox(kColumnsAdded);
}

// The statement that creates `table` with the named columns, all of them text.
QString createStatement(const QString& table, const QStringList& names) {
    QStringList columns;
    for (const QString& name : names) columns.append(name + QStringLiteral(" varchar"));
    return QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(" ,")) +
           QStringLiteral(")");
}

// Creates `table` with the included columns; the refusal's text when SQLite refuses it, empty
// when made. A table whose insert cannot name one of its columns is dropped again and refused.
// Commits nothing.
QString createTable(SQLiteDatabase& db, const QString& table, const QStringList& names) {
    const DbStatus created = db.execute(createStatement(inMain(table), names));
    if (!created.ok()) return created.errorMessage;
    if (names.isEmpty()) return QString();
    // A column its own insert cannot name (an empty name, which SQLite would take for a column
    // called "varchar", or a name with a blank or a Tab that SQLite reads as a name and a type)
    // would refuse every row: such a table is not made.
    const QString insert = insertStatement(inMain(table), names.join(QLatin1Char(',')), static_cast<size_t>(names.size()));
    if (db.prepare(insert)) return QString();
    const QString refusal = table + QStringLiteral(" - ") + db.errorMessage() + QStringLiteral(" - SQL was: ") + insert;
    db.execute(QStringLiteral("DROP TABLE ") + inMain(table));
    return refusal;
}

// A name for a table being built beside the one it replaces, used by nothing in the main
// database nor among the TEMP tables.
QString buildingName(SQLiteDatabase& db) {
    QStringList taken;
    if (const auto names = db.select(QStringLiteral("SELECT name FROM main.sqlite_master UNION ALL "
                                                    "SELECT name FROM temp.sqlite_master")))
        for (qint64 r = 0; r < names->recordCount(); ++r) taken << names->value(r, 0);
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("ostrel_loading_%1").arg(n);
        if (!taken.contains(name, Qt::CaseInsensitive)) return name;
    }
}

// Throws when the load's transaction is no longer open: SQLite ends a transaction on its own
// after some failures, and what follows would then be kept at once, outside of it.
void requireOpenTransaction(SQLiteDatabase& db) {
    if (!db.inTransaction())
        throw LoadRefused(QStringLiteral("the working database ended the load's transaction before the table was "
                                         "replaced"));
}

// Turns on SQLite's former rename rule for as long as it lives: the rename then leaves views and
// triggers that name the table as they are (they name the new table once it has the name), so a
// view on the old table does not stop the swap. A rename the user types later follows the usual
// rule again.
class LegacyRename {
public:
    explicit LegacyRename(SQLiteDatabase& db) : db_(db) { db_.execute(QStringLiteral("PRAGMA legacy_alter_table=ON")); }
    ~LegacyRename() { db_.execute(QStringLiteral("PRAGMA legacy_alter_table=OFF")); }
    LegacyRename(const LegacyRename&) = delete;
    LegacyRename& operator=(const LegacyRename&) = delete;

private:
    SQLiteDatabase& db_;
};

// Drops the replaced table and gives the new one its name, inside the load's open transaction;
// nothing is dropped or renamed once that transaction has ended.
void swapIn(SQLiteDatabase& db, const QString& replaced, const QString& building, const QString& name) {
    requireOpenTransaction(db);
    const DbStatus dropped = db.execute(QStringLiteral("DROP TABLE ") + SQLiteDatabase::mainTable(replaced));
    if (!dropped.ok())
        throw LoadRefused(QStringLiteral("the old table could not be dropped (") + dropped.errorMessage + QStringLiteral(")"));
    requireOpenTransaction(db);
    const LegacyRename legacy(db);
    const DbStatus renamed =
        db.execute(QStringLiteral("ALTER TABLE ") + inMain(building) + QStringLiteral(" RENAME TO ") + name);
    if (!renamed.ok())
        throw LoadRefused(QStringLiteral("the new table could not take the name (") + renamed.errorMessage + QStringLiteral(")"));
}

// A stored value as the prepared line held it: its single quotes doubled.
QString asPrepared(std::string_view value) {
    QString text = TextLines::toQString(value);
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return text;
}

// How the rows of a file went in: all of them, or up to a refused one.
struct RowsOutcome {
    bool refused = false;
    DbStatus written;     // the refusal
    QStringList values;   // the refused row's values, as the prepared line held them
};

// Holds the connection's mutex for as long as it lives. Every call on the connection takes that
// mutex; while it is held they only re-enter it, which costs far less. Held over a run of rows,
// never for long: other users of the connection wait no more than one run.
class ConnectionHold {
public:
    explicit ConnectionHold(SQLiteDatabase& db) : mutex_(db.handle() ? sqlite3_db_mutex(db.handle()) : nullptr) {
        if (mutex_) sqlite3_mutex_enter(mutex_);
    }
    ~ConnectionHold() {
        if (mutex_) sqlite3_mutex_leave(mutex_);
    }
    ConnectionHold(const ConnectionHold&) = delete;
    ConnectionHold& operator=(const ConnectionHold&) = delete;

private:
    sqlite3_mutex* mutex_;
};

// Rows written under one hold of the connection's mutex (well under a millisecond).
constexpr size_t kRowsPerHold = 256;

// Inserts the rows the pipeline hands on. After a refused row the rest of the file is still
// prepared (every line left out is logged, as when a file was prepared whole before its first
// row was written) but not inserted. A failure of the database itself is no refused row: it
// throws, and the load is undone.
RowsOutcome insertRows(SQLiteDatabase& db, const QString& table, const QString& nameList, RowPipeline& rows) {
    RowInserter inserter(db, table, nameList);
    RowsOutcome outcome;
    while (std::unique_ptr<RowBatch> batch = rows.next()) {
        for (size_t run = 0; run < batch->rows && !outcome.refused; run += kRowsPerHold) {
            const ConnectionHold hold(db);
            for (size_t r = run; r < std::min(batch->rows, run + kRowsPerHold) && !outcome.refused; ++r) {
                const DbStatus written = inserter.write(batch->width, [&](size_t k) { return batch->value(r, k); });
                if (written.ok()) continue;
                if (databaseFailure(written.errorCode) || !db.inTransaction())
                    throw databaseFailed(QStringLiteral("write the rows"), written.errorMessage);
                outcome.refused = true;
                outcome.written = written;
                for (size_t k = 0; k < batch->width; ++k) outcome.values.append(asPrepared(batch->value(r, k)));
                rows.dropRows();
            }
        }
        rows.recycle(std::move(batch));
    }
    return outcome;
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
    const DbStatus created = scratch.execute(createStatement(table, names));
    if (!created.ok()) return created.errorMessage;
    std::optional<QString> refusal;
    const QStringList tables = scratch.tableNames();
    if (tables.size() != 1 || scratch.columnNames(tables.first()).size() != names.size())
        refusal = QStringLiteral("it does not read as one name");
    else if (!scratch.prepare(insertStatement(table, names.join(QLatin1Char(',')), static_cast<size_t>(names.size()))))
        refusal = scratch.errorMessage();
    for (const QString& made : tables) scratch.execute(QStringLiteral("DROP TABLE ") + SQLiteDatabase::quoteName(made));
    return refusal;
}

// Most columns SQLite takes in one table.
constexpr qsizetype kMaxColumns = 2000;
// The largest number of fields to a line, field start or field length that settings may give;
// sums of them stay far inside the integer range.
constexpr qint64 kMaxFieldsToALine = std::numeric_limits<qint32>::max();

// The name SQLite stores for a table made with `chosen` as its name ("my sales" for "my sales"
// in double quotes, sales for "sales " with its blank), found by making it on a private scratch
// database; `chosen` itself when SQLite does not take it as one table's name.
QString storedTableName(const QString& chosen) {
    if (namesASchema(chosen)) return chosen;
    SQLiteDatabase scratch;
    if (!scratch.connect() || !scratch.execute(createStatement(chosen, {QStringLiteral("c")})).ok()) return chosen;
    const QStringList made = scratch.tableNames();
    return made.size() == 1 ? made.first() : chosen;
}

// Whether two stored names name the same table: SQLite ignores the letter case of ASCII letters
// only.
bool sameTableName(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    const auto fold = [](QChar c) {
        return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + ('a' - 'A')) : c;
    };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// "1 field" / "3 fields", for any counted noun.
QString counted(qint64 n, const QString& one, const QString& many) {
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

// "1 line has …" / "3 lines have …", with the verb that fits the count.
QString linesThat(qint64 n, const char* verbForOne, const char* verbForMany, const QString& rest) {
    return counted(n, QStringLiteral("line"), QStringLiteral("lines")) + QLatin1Char(' ') +
           QLatin1String(n == 1 ? verbForOne : verbForMany) + QLatin1Char(' ') + rest;
}

// Why no row of a file can go into its table, from the account of its lines.
QString noRowsReason(const LinePreparer::Account& account, const ClassDataFile& record) {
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

}  // namespace

namespace ModuleFileProcess {

QStringList IncludedColumnNames(const ClassDataFile& record) {
    QStringList names;
    for (qsizetype i = 0; i < record.HeadersCured.size(); ++i)
        if (included(record, i)) names.append(record.HeadersCured[i]);
    return names;
}

QString SettingsListsProblem(const ClassDataFile& record) {
    const qsizetype names = record.HeadersCured.size();
    const qsizetype flags = record.HeadersInclude.size();
    const QString said = QStringLiteral("its settings do not agree with each other: ") +
                         counted(names, QStringLiteral("column name"), QStringLiteral("column names")) + QStringLiteral(", ") +
                         counted(flags, QStringLiteral("include entry"), QStringLiteral("include entries"));
    if (record.IsFixedWidth) {
        const qsizetype starts = record.IsFixedDefineFieldsStarts.size();
        const qsizetype lengths = record.IsFixedDefineFieldsLengths.size();
        if (lengths < starts)
            return QStringLiteral("its fixed-width settings give %1 field starts but only %2 lengths").arg(starts).arg(lengths);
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
    if (tableName.trimmed().isEmpty()) return QStringLiteral("The table has no name: please give it one.");
    if (namesASchema(tableName))
        return QStringLiteral("The table name \"%1\" holds a \".\" outside quotes, which SQLite reads as the name of "
                              "another database: please choose a name without it.")
            .arg(tableName);
    return QString();
}

QString TableCreateProblem(const QString& tableName, const QStringList& columns) {
    if (const QString problem = TableNameProblem(tableName); !problem.isEmpty()) return problem;
    if (columns.isEmpty()) return QStringLiteral("No column is included: please include at least one column.");
    if (columns.size() > kMaxColumns)
        return QStringLiteral("The table would have %1 columns; SQLite takes at most 2,000 in one table: please "
                              "leave some out.")
            .arg(columns.size());

    SQLiteDatabase scratch;
    if (!scratch.connect()) return QString();  // nothing to try it on: the load itself will tell
    if (!scratchCreateRefusal(scratch, tableName, columns)) return QString();
    if (const auto refused = scratchCreateRefusal(scratch, tableName, {QStringLiteral("c")}))
        return QStringLiteral("The table name \"%1\" cannot be used (%2): please choose another name.")
            .arg(tableName, *refused);
    for (const QString& column : columns)
        if (const auto refused = scratchCreateRefusal(scratch, QStringLiteral("t"), {column}))
            return QStringLiteral("The column name \"%1\" cannot be used (%2): please rename the column or leave it out.")
                .arg(column, *refused);
    const auto refused = scratchCreateRefusal(scratch, tableName, columns);
    return QStringLiteral("The table cannot be made with these columns (%1): please rename or leave out the columns "
                          "it names.")
        .arg(refused.value_or(QString()));
}

QString SettingsLoadProblem(const ClassDataFile& record) {
    if (QString problem = TableNameProblem(record.TableNameChosen); !problem.isEmpty()) return problem;
    if (QString problem = SettingsListsProblem(record); !problem.isEmpty()) return problem;
    return TableCreateProblem(record.TableNameChosen, IncludedColumnNames(record));
}

QString AcceptProblem(const ClassDataFile& record) {
    if (QString problem = SettingsLoadProblem(record); !problem.isEmpty()) return problem;
    if (!record.SaveRequested) return QString();
    const QString problem = SettingsFileProblem(record);
    if (problem.isEmpty()) return QString();
    return QStringLiteral("These settings cannot be remembered: ") + problem +
           QStringLiteral(". Please change it, or untick \"Remember\".");
}

void SqlTableDropAll(Session& session) {
    const std::shared_ptr<SQLiteDatabase> db = session.MyDataBase;
    if (!db || !db->connect()) return;
    // Busy for the whole run, the release of the pages included: a file dropped meanwhile is
    // refused as during a load, so no load runs beside the drops on the same connection.
    const BusyWhileAlive busy(session.batch);
    // The whole list is read before anything is dropped.
    QStringList tables;
    for (RecordCursor list(db->tableList()); !list.eof(); list.moveNext())
        tables << list.field(QStringLiteral("tableName"));
    for (const QString& table : tables) {
        // Dropping a large table takes a while: the user interface keeps painting.
        const DbStatus dropped = RunBesideUi(session.yield, [&] {
            Transaction transaction(*db);
            DbStatus status = db->execute(QStringLiteral("DROP TABLE ") + SQLiteDatabase::mainTable(table));
            transaction.commit();
            return status;
        });
        if (!dropped.ok()) session.host().messageBox(dropped.errorMessage);
    }
    // The dropped tables' memory goes back.
    RunBesideUi(session.yield, [&] { db->releaseFreePages(); });
}

QString TableToReplace(Session& session, const ClassDataFile& record) {
    SQLiteDatabase* db = session.MyDataBase.get();
    if (!db || !db->connect()) return QString();
    const QString stored = storedTableName(record.TableNameChosen);
    for (RecordCursor tables(db->tableList()); !tables.eof(); tables.moveNext()) {
        const QString name = tables.field(QStringLiteral("tableName"));
        if (sameTableName(name, stored)) return name;
    }
    return QString();
}

bool SqlTableLoad(Session& session, ClassDataFile& record, const RowSource& source, bool replaceTable,
                  QString* keptTable) {
    const std::shared_ptr<SQLiteDatabase> database = session.MyDataBase;
    if (!database) throw std::runtime_error("no working database");
    SQLiteDatabase& db = *database;

    // The table this load replaces, if any: it stays as it is until the new one is whole. The
    // caller is told its name for as long as it is kept.
    const QString replaced = replaceTable ? TableToReplace(session, record) : QString();
    if (keptTable) *keptTable = replaced;
    const auto noLongerKept = [&] {
        if (keptTable) keptTable->clear();
    };

    // Settings that cannot be carried out are refused here, before anything changes; from here
    // on the file is read and prepared on a worker thread while the table is made.
    if (const QString problem = SettingsLoadProblem(record); !problem.isEmpty()) throw LoadRefused(problem);
    const QStringList names = IncludedColumnNames(record);
    const QString nameList = names.join(QLatin1Char(','));
    auto rows = std::make_unique<RowPipeline>(record, record.FileLines.size(), source);

    if (!db.connect()) throw std::runtime_error("the working database cannot be opened");
    // Rows an earlier load left pending after a refused row (or changes made in the query
    // editor) are kept, as the next commit keeps them; so this file's rows can be undone on their
    // own. When they cannot be kept, the load cannot have a transaction of its own: it is
    // refused before it makes anything.
    if (db.inTransaction()) {
        const DbStatus pending = RunBesideUi(session.yield, [&] { return db.commit(); });
        if (!pending.ok())
            throw LoadRefused(QStringLiteral("the working database has an open transaction that cannot be committed (") +
                              pending.errorMessage +
                              QStringLiteral("); end it with COMMIT or ROLLBACK in the query editor first"));
    }
    if (!replaced.isEmpty()) session.host().messageBox(kReplacing + replaced);

    // A replacing load makes its table under a name of its own beside the old one; the old table
    // is dropped and the new one takes its name only once every row is in. Table, rows and swap
    // form one transaction: whatever fails on the way, the old table is as it was.
    const QString building = replaced.isEmpty() ? record.TableNameChosen : buildingName(db);
    const auto makeTable = [&] {
        if (!replaceTable) return;
        QString refused = createTable(db, building, names);
        if (refused.isEmpty()) return;
        // SQLite's words name the table as the user knows it, not the name it is built under.
        if (building != record.TableNameChosen) refused.replace(building, record.TableNameChosen);
        throw LoadRefused(QStringLiteral("SQLite did not make the table (") + refused + QStringLiteral(")"));
    };

    bool began = false;
    const auto begin = [&] {
        const DbStatus begun = db.execute(QStringLiteral("BEGIN TRANSACTION"));
        if (!begun.ok()) throw databaseFailed(QStringLiteral("begin the load"), begun.errorMessage);
        began = true;
    };
    try {
        begin();
        makeTable();
        RowsOutcome outcome;
        for (;;) {
            try {
                outcome = RunBesideUi(session.yield, [&] { return insertRows(db, inMain(building), nameList, *rows); });
                break;
            } catch (const RowPipeline::NotUtf8&) {
                // Its head was plain ASCII, but the file is Windows-1252: its rows are read again
                // (the head, and so the import window's choices, read the same either way), in a
                // transaction of their own.
                rows.reset();
                RunBesideUi(session.yield, [&] { db.rollback(); });
                began = false;
                begin();
                makeTable();
                rows = std::make_unique<RowPipeline>(record, record.FileLines.size(), source, TextLines::Encoding::Windows1252);
            }
        }

        // Every line left out of the file, in file order, as the preparation logs them.
        for (const QString& line : rows->skippedLog()) session.sqlLog.append(line);
        const LinePreparer::Account lines = rows->lineAccount();
        rows.reset();
        // A table is not replaced by one without rows: the file holds none that fit its settings,
        // or only blank ones (without a refused row, every line kept went in).
        if (!replaced.isEmpty() && !outcome.refused && lines.kept == lines.blankKept)
            throw LoadRefused(noRowsReason(lines, record));
        if (!replaced.isEmpty()) RunBesideUi(session.yield, [&] { swapIn(db, replaced, building, record.TableNameChosen); });
        if (outcome.refused) {
            // The rows already written, and the swap, stay pending in the open transaction: the
            // next commit of the working database keeps them.
            noLongerKept();
            reportRefusedRow(session, record.TableNameChosen, nameList, outcome.values, outcome.written);
            return false;
        }
        const DbStatus committed = RunBesideUi(session.yield, [&] { return db.commit(); });
        if (!committed.ok()) throw databaseFailed(QStringLiteral("keep the rows"), committed.errorMessage);
        noLongerKept();
        // The replaced table's memory goes back: its pages are free once the swap is kept.
        if (!replaced.isEmpty()) RunBesideUi(session.yield, [&] { db.releaseFreePages(); });
    } catch (...) {
        rows.reset();
        if (began) RunBesideUi(session.yield, [&] { db.rollback(); });
        throw;
    }
    session.host().updateSQLinfo();
    session.sqlLog.show();
    return true;
}

}  // namespace ModuleFileProcess
