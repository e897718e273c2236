#include "engine/TableStatements.h"

#include "engine/BackgroundWork.h"
#include "engine/LinePreparation.h"
#include "engine/LoadPipeline.h"
#include "engine/LoadRefused.h"
#include "engine/Session.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include <memory>
#include <optional>

namespace {

const QString kReplacing = QStringLiteral("Replacing existing Table: ");
const QString kColumnsAdded =
    QStringLiteral("Columns have probably been added recently. Delete ini for table and recreate.");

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
    const DbStatus created = db.execute(createStatement(table, names));
    if (!created.ok()) return created.errorMessage;
    if (names.isEmpty()) return QString();
    // A column its own insert cannot name (an empty name, which SQLite would take for a column
    // called "varchar", or a name with a blank or a Tab that SQLite reads as a name and a type)
    // would refuse every row: such a table is not made.
    const QString insert = insertStatement(table, names.join(QLatin1Char(',')), static_cast<size_t>(names.size()));
    if (db.prepare(insert)) return QString();
    const QString refusal = table + QStringLiteral(" - ") + db.errorMessage() + QStringLiteral(" - SQL was: ") + insert;
    db.execute(QStringLiteral("DROP TABLE ") + table);
    return refusal;
}

// A name for a table being built beside the one it replaces, used by nothing in the database.
QString buildingName(SQLiteDatabase& db) {
    QStringList taken;
    if (const auto names = db.select(QStringLiteral("SELECT name FROM sqlite_master")))
        for (qint64 r = 0; r < names->recordCount(); ++r) taken << names->value(r, 0);
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("ostrel_loading_%1").arg(n);
        if (!taken.contains(name, Qt::CaseInsensitive)) return name;
    }
}

// Drops the replaced table and gives the new one its name, inside the load's open transaction.
// The rename leaves views and triggers that name the table as they are (they name the new table
// once it has the name), so a view on the old table does not stop the swap.
void swapIn(SQLiteDatabase& db, const QString& replaced, const QString& building, const QString& name) {
    const DbStatus dropped = db.execute(QStringLiteral("DROP TABLE ") + SQLiteDatabase::quoteName(replaced));
    if (!dropped.ok())
        throw LoadRefused(QStringLiteral("the old table could not be dropped (") + dropped.errorMessage + QStringLiteral(")"));
    db.execute(QStringLiteral("PRAGMA legacy_alter_table=ON"));
    const DbStatus renamed = db.execute(QStringLiteral("ALTER TABLE ") + building + QStringLiteral(" RENAME TO ") + name);
    db.execute(QStringLiteral("PRAGMA legacy_alter_table=OFF"));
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
// row was written) but not inserted.
RowsOutcome insertRows(SQLiteDatabase& db, const QString& table, const QString& nameList, RowPipeline& rows) {
    RowInserter inserter(db, table, nameList);
    RowsOutcome outcome;
    while (std::unique_ptr<RowBatch> batch = rows.next()) {
        for (size_t run = 0; run < batch->rows && !outcome.refused; run += kRowsPerHold) {
            const ConnectionHold hold(db);
            for (size_t r = run; r < std::min(batch->rows, run + kRowsPerHold) && !outcome.refused; ++r) {
                const DbStatus written = inserter.write(batch->width, [&](size_t k) { return batch->value(r, k); });
                if (!written.ok()) {
                    outcome.refused = true;
                    outcome.written = written;
                    for (size_t k = 0; k < batch->width; ++k) outcome.values.append(asPrepared(batch->value(r, k)));
                    rows.dropRows();
                }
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

}  // namespace

namespace ModuleFileProcess {

QStringList IncludedColumnNames(const ClassDataFile& record) {
    QStringList names;
    for (qsizetype i = 0; i < record.HeadersCured.size(); ++i)
        if (included(record, i)) names.append(record.HeadersCured[i]);
    return names;
}

QString TableCreateProblem(const QString& tableName, const QStringList& columns) {
    if (tableName.trimmed().isEmpty()) return QStringLiteral("The table has no name: please give it one.");
    if (namesASchema(tableName))
        return QStringLiteral("The table name \"%1\" holds a \".\" outside quotes, which SQLite reads as the name of "
                              "another database: please choose a name without it.")
            .arg(tableName);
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

void SqlTableDropAll(Session& session) {
    const std::shared_ptr<SQLiteDatabase> db = session.MyDataBase;
    if (!db || !db->connect()) return;
    // The whole list is read before anything is dropped.
    QStringList tables;
    for (RecordCursor list(db->tableList()); !list.eof(); list.moveNext())
        tables << list.field(QStringLiteral("tableName"));
    for (const QString& table : tables) {
        // Dropping a large table takes a while: the user interface keeps painting.
        const DbStatus dropped = RunBesideUi(session.yield, [&] {
            Transaction transaction(*db);
            DbStatus status = db->execute(QStringLiteral("DROP TABLE ") + SQLiteDatabase::quoteName(table));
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
    for (RecordCursor tables(db->tableList()); !tables.eof(); tables.moveNext()) {
        const QString name = tables.field(QStringLiteral("tableName"));
        if (name.compare(record.TableNameChosen, Qt::CaseInsensitive) == 0) return name;
    }
    return QString();
}

bool SqlTableLoad(Session& session, ClassDataFile& record, const RowSource& source, bool replaceTable,
                  QString* keptTable) {
    const QStringList names = IncludedColumnNames(record);
    const QString nameList = names.join(QLatin1Char(','));
    const std::shared_ptr<SQLiteDatabase> database = session.MyDataBase;
    if (!database) throw std::runtime_error("no working database");
    SQLiteDatabase& db = *database;

    // The table this load replaces, if any: it stays as it is until the new one is whole.
    const QString replaced = replaceTable ? TableToReplace(session, record) : QString();
    if (keptTable) *keptTable = replaced;

    // Settings that cannot be carried out are refused here, before anything changes; from here
    // on the file is read and prepared on a worker thread while the table is made.
    if (const QString problem = TableCreateProblem(record.TableNameChosen, names); !problem.isEmpty())
        throw LoadRefused(problem);
    auto rows = std::make_unique<RowPipeline>(record, record.FileLines.size(), source);

    // Rows an earlier load left pending after a refused row are kept, as its next commit keeps
    // them; so this file's rows can be undone on their own.
    if (db.isConnected() && db.inTransaction()) RunBesideUi(session.yield, [&] { db.commit(); });
    if (!replaced.isEmpty()) session.host().messageBox(kReplacing + replaced);
    if (!db.connect()) throw std::runtime_error("the working database cannot be opened");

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
    const auto begin = [&] { began = db.execute(QStringLiteral("BEGIN TRANSACTION")).ok(); };
    try {
        begin();
        makeTable();
        RowsOutcome outcome;
        for (;;) {
            try {
                outcome = RunBesideUi(session.yield, [&] { return insertRows(db, building, nameList, *rows); });
                break;
            } catch (const RowPipeline::NotUtf8&) {
                // Its head was plain ASCII, but the file is Windows-1252: its rows are read again
                // (the head, and so the import window's choices, read the same either way).
                rows.reset();
                if (began) RunBesideUi(session.yield, [&] { db.rollback(); });
                begin();
                makeTable();
                rows = std::make_unique<RowPipeline>(record, record.FileLines.size(), source, TextLines::Encoding::Windows1252);
            }
        }

        // Every line left out of the file, in file order, as the preparation logs them.
        for (const QString& line : rows->skippedLog()) session.sqlLog.append(line);
        rows.reset();
        if (building != record.TableNameChosen) RunBesideUi(session.yield, [&] { swapIn(db, replaced, building, record.TableNameChosen); });
        if (outcome.refused) {
            reportRefusedRow(session, record.TableNameChosen, nameList, outcome.values, outcome.written);
            // The rows already written stay pending in the open transaction: the next commit of
            // the working database keeps them.
            return false;
        }
        const DbStatus committed = RunBesideUi(session.yield, [&] { return db.commit(); });
        if (!committed.ok())
            throw LoadRefused(QStringLiteral("the working database could not keep the rows (") + committed.errorMessage +
                              QStringLiteral(")"));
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
