#include "engine/TableStatements.h"

#include "engine/BackgroundWork.h"
#include "engine/CloseProject.h"
#include "engine/LinePreparation.h"
#include "engine/LoadChecks.h"
#include "engine/SqlNames.h"
#include "engine/LoadPipeline.h"
#include "engine/LoadRefused.h"
#include "engine/PendingChanges.h"
#include "engine/Session.h"
#include "engine/ShownName.h"
#include "engine/TableSql.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace {

using TableSql::createStatement;
using TableSql::inMain;
using TableSql::insertStatement;
using ModuleFileProcess::SameStoredName;

const QString kReplacing = QStringLiteral("Replacing existing Table: ");
const QString kColumnsAdded =
    QStringLiteral("Columns have probably been added recently. Delete ini for table and recreate.");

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
    return LoadRefused(QStringLiteral("SQLite could not ") + step + QStringLiteral(" (") + ShownWords(reason) +
                       QStringLiteral(")"));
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
    session.host().messageBox(ShownName(table) + QStringLiteral(" - ") + ShownWords(written.errorMessage, {table}) +
                              QStringLiteral(" - SQL was: ") + ShownWords(statement, {table}));
    session.host().messageBox(kColumnsAdded);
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
        if (std::none_of(taken.begin(), taken.end(), [&](const QString& t) { return SameStoredName(t, name); }))
            return name;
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
// view on the old table does not stop the swap. Afterwards the rule is as the user had it: a
// rename the user types later follows the usual rule again, unless the user had turned the former
// one on.
class LegacyRename {
public:
    explicit LegacyRename(SQLiteDatabase& db) : db_(db) {
        const auto found = db_.select(QStringLiteral("PRAGMA legacy_alter_table"));
        wasOn_ = found && found->recordCount() == 1 && found->value(0, 0) == QLatin1String("1");
        if (!wasOn_) db_.execute(QStringLiteral("PRAGMA legacy_alter_table=ON"));
    }
    ~LegacyRename() {
        if (!wasOn_) db_.execute(QStringLiteral("PRAGMA legacy_alter_table=OFF"));
    }
    LegacyRename(const LegacyRename&) = delete;
    LegacyRename& operator=(const LegacyRename&) = delete;

private:
    SQLiteDatabase& db_;
    bool wasOn_ = false;
};

// Drops the replaced table and gives the new one its name, inside the load's open transaction;
// nothing is dropped or renamed once that transaction has ended.
void swapIn(SQLiteDatabase& db, const QString& replaced, const QString& building, const QString& name) {
    requireOpenTransaction(db);
    const DbStatus dropped = db.execute(QStringLiteral("DROP TABLE ") + SQLiteDatabase::mainTable(replaced));
    if (!dropped.ok())
        throw LoadRefused(QStringLiteral("the old table could not be dropped (") + ShownWords(dropped.errorMessage, {replaced}) +
                          QStringLiteral(")"));
    requireOpenTransaction(db);
    const LegacyRename legacy(db);
    const DbStatus renamed =
        db.execute(QStringLiteral("ALTER TABLE ") + inMain(building) + QStringLiteral(" RENAME TO ") + name);
    if (!renamed.ok())
        throw LoadRefused(QStringLiteral("the new table could not take the name (") + ShownWords(renamed.errorMessage, {name}) +
                          QStringLiteral(")"));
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
                if (databaseFailure(written.errorCode))
                    throw databaseFailed(QStringLiteral("write the rows"), written.errorMessage);
                // A row whose refusal ended the transaction (ON CONFLICT ROLLBACK, RAISE(ROLLBACK))
                // took the rows before it along: nothing of the file stays.
                if (!db.inTransaction())
                    throw LoadRefused(QStringLiteral("SQLite refused a row and undid the whole load (") +
                                      ShownWords(written.errorMessage) + QStringLiteral(")"));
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

// The name SQLite stores for a table made with `chosen` as its name ("my sales" for "my sales"
// in double quotes, sales for "sales " with its blank), found by making it on a private scratch
// database; `chosen` itself when SQLite does not take it as one table's name.
QString storedTableName(const QString& chosen) {
    if (!ModuleFileProcess::TableNameProblem(chosen).isEmpty()) return chosen;
    SQLiteDatabase scratch;
    if (!scratch.connect() || !scratch.execute(createStatement(chosen, {QStringLiteral("c")})).ok()) return chosen;
    const QStringList made = scratch.tableNames();
    return made.size() == 1 ? made.first() : chosen;
}

// Whether the main database held the table `stored` (not a view) when this connection last read
// its schema. SQLite answers from the schema it holds without reading the database file, so this
// can be asked while another connection holds the file locked; false when the connection holds
// no schema yet (it would have to read the file) or holds no such table.
bool lastKnownTable(SQLiteDatabase& db, const QString& stored) {
    sqlite3* handle = db.handle();
    if (!handle) return false;
    return sqlite3_table_column_metadata(handle, "main", stored.toUtf8().constData(), nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The main database's table named `stored` as SQLite compares names, as it is stored there; empty
// when there is none. A list of tables that cannot be read (another connection holds the database
// file locked, say) refuses the load with SQLite's reason: whether to replace a table or make a
// new one is not guessed. `keptTable`, when given, then holds the table the load was to replace
// when this connection knew it to be there (lastKnownTable), for the message to say it was kept,
// and is empty otherwise: a table that was not there is not said to be kept.
QString storedTableOf(Session& session, const QString& stored, QString* keptTable = nullptr) {
    SQLiteDatabase* db = session.MyDataBase.get();
    if (!db || !db->connect()) return QString();
    // Loads do not run beside a query, so the connection's error state is the list's own.
    const std::shared_ptr<const RecordSet> list = db->tableList();
    if (db->error()) {
        const LoadRefused refused = databaseFailed(QStringLiteral("read the list of tables"), db->errorMessage());
        if (keptTable) *keptTable = lastKnownTable(*db, stored) ? stored : QString();
        throw refused;
    }
    for (RecordCursor tables(list); !tables.eof(); tables.moveNext()) {
        const QString name = tables.field(QStringLiteral("tableName"));
        if (SameStoredName(name, stored)) return name;
    }
    return QString();
}

}  // namespace

namespace ModuleFileProcess {

void SqlTableDropAll(Session& session) {
    const std::shared_ptr<SQLiteDatabase> db = session.MyDataBase;
    if (!db || !db->connect()) return;
    // Busy for the whole run, the release of the pages included: a file dropped meanwhile is
    // refused as during a load, so no load runs beside the drops on the same connection.
    const BusyWhileAlive busy(session.batch);
    // What is pending is the user's to end: it is committed first, so that no drop lands in the
    // user's open transaction (where a ROLLBACK would bring the tables back) and no drop commits
    // the user's rows with it. When it cannot be committed, nothing is dropped.
    const QString pending =
        RunBesideUi(session.yield, [&] { return CommitPendingChanges(*db, QStringLiteral("close the project again")); });
    if (!pending.isEmpty()) {
        session.host().messageBox(QStringLiteral("No table was dropped: ") + pending);
        return;
    }
    // The whole list is read before anything is dropped, beside the window (a name another
    // program made may run to megabytes).
    QStringList tables;
    for (RecordCursor list(RunBesideUi(session.yield, [&] { return db->tableList(); })); !list.eof(); list.moveNext())
        tables << list.field(QStringLiteral("tableName"));
    for (const QString& table : tables) {
        // Dropping a large table takes a while: the user interface keeps painting.
        const DbStatus dropped = RunBesideUi(session.yield, [&] {
            Transaction transaction(*db);
            const DbStatus dropped = db->execute(QStringLiteral("DROP TABLE ") + SQLiteDatabase::mainTable(table));
            // A drop whose commit fails (a deferred foreign key still pointing at the table) is
            // rolled back: the table stays.
            return dropped.ok() ? transaction.commit() : dropped;
        });
        if (!dropped.ok())
            session.host().messageBox(RunBesideUi(session.yield, [&] { return KeptTableMessage(*db, table, dropped); }));
    }
    // The dropped tables' memory goes back.
    RunBesideUi(session.yield, [&] { db->releaseFreePages(); });
}

QString TableToReplace(Session& session, const ClassDataFile& record, QString* keptTable) {
    const QString replaced = storedTableOf(session, storedTableName(record.TableNameChosen), keptTable);
    if (keptTable) *keptTable = replaced;
    return replaced;
}

bool SqlTableLoad(Session& session, ClassDataFile& record, const RowSource& source, bool replaceTable,
                  QString* keptTable) {
    const std::shared_ptr<SQLiteDatabase> database = session.MyDataBase;
    if (!database) throw std::runtime_error("no working database");
    SQLiteDatabase& db = *database;

    // The table this load replaces, if any: it stays as it is until the new one is whole. The
    // caller is told its name for as long as it is kept; a list of tables that cannot be read
    // names it only when the connection knew it to be there.
    QString replaced;
    if (replaceTable) replaced = storedTableOf(session, storedTableName(record.TableNameChosen), keptTable);
    if (keptTable) *keptTable = replaced;
    const auto noLongerKept = [&] {
        if (keptTable) keptTable->clear();
    };

    // Settings that cannot be carried out, and a table that cannot be replaced as the working
    // database stands (a journal turned off, foreign keys of other tables that refer to it), are
    // refused here, before anything changes; from here on the file is read and prepared on a
    // worker thread while the table is made.
    if (const QString problem = SettingsLoadProblem(record); !problem.isEmpty()) throw LoadRefused(problem);
    if (!replaced.isEmpty())
        if (const QString problem = ReplaceProblem(db, replaced); !problem.isEmpty()) throw LoadRefused(problem);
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
                              ShownWords(pending.errorMessage) +
                              QStringLiteral("); end it with COMMIT or ROLLBACK in the query editor first"));
    }
    if (!replaced.isEmpty()) session.host().messageBox(kReplacing + ShownName(replaced));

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
        throw LoadRefused(QStringLiteral("SQLite did not make the table (") +
                          ShownWords(refused, QStringList(names) << record.TableNameChosen) + QStringLiteral(")"));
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
            throw LoadRefused(ModuleFileProcess::NoRowsReason(lines, record));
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
