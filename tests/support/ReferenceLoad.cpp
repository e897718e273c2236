/*
 * Loads a delimited file into the session's working database in steps a caller runs in order:
 * PrepareLines compacts the record's lines in place, SqlTableDrop removes any table of the chosen
 * name, SqlTableCreate makes one with a varchar column per included column, and SqlTableInsertInto
 * binds each fitting line's included fields into one prepared INSERT. Messages go through the
 * session's host, and skipped or left-out lines go into its SQL log.
 */
#include "support/ReferenceLoad.h"

#include "engine/BackgroundWork.h"
#include "engine/LinePreparation.h"
#include "engine/LoadChecks.h"
#include "engine/LineSplitter.h"
#include "engine/Session.h"
#include "engine/SkippedLines.h"
#include "engine/TableStatements.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The statements and messages are written out here on their own, not taken from the program's
// road: a comparison of the two roads then also compares what each writes and shows.

namespace {

const QString kReplacing = QStringLiteral("Replacing existing Table: ");
const QString kColumnsAdded =
    QStringLiteral("Columns have probably been added recently. Delete ini for table and recreate.");

// Throws rather than returning null, so a step that needs a working database stops there;
// SqlTableDrop reads the pointer itself and returns quietly instead.
SQLiteDatabase& workingDatabase(Session& session) {
    if (!session.MyDataBase) throw std::runtime_error("no working database");
    return *session.MyDataBase;
}

// A record whose HeadersInclude is shorter than the line's field count throws instead of reading
// past the list.
bool included(const ClassDataFile& record, size_t i) {
    if (static_cast<qsizetype>(i) >= record.HeadersInclude.size())
        throw std::out_of_range("column without an include entry");
    return record.HeadersInclude[static_cast<qsizetype>(i)];
}

// For table t, names "a,b" and a count of 2 this gives INSERT INTO t (a,b) VALUES (?,?); the name
// list and the count come in apart, so the caller keeps them matched.
QString insertStatement(const QString& table, const QString& nameList, size_t valueCount) {
    QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + nameList + QStringLiteral(") VALUES (");
    for (size_t k = 0; k < valueCount; ++k) sql += k ? QStringLiteral(",?") : QStringLiteral("?");
    return sql + QLatin1Char(')');
}

}  // namespace

namespace ReferenceLoad {

void PrepareLines(Session& session, ClassDataFile& record) {
    LineList& lines = record.FileLines;
    LinePreparer preparer(record, lines.size(), session.sqlLog);
    // With a header line, reading starts at 1, so out counts only kept data lines.
    const size_t first = record.HasHeadersAtLineZero ? 1 : 0;
    size_t out = 0;
    for (size_t i = first; i < lines.size(); ++i) {
        session.yield.sometimes();
        // A line the preparer leaves out is not copied, so later lines slide down over its slot.
        if (!preparer.prepare(lines[i])) continue;
        const std::string_view prepared = preparer.prepared();
        // A view that differs from the line's own storage in data or length is copied into a new
        // string; otherwise the line is moved down unchanged. Example: header, A kept, B left out,
        // C kept gives lines[0]=A, lines[1]=C, out=2.
        if (prepared.data() != lines[i].data() || prepared.size() != lines[i].size()) lines[out] = std::string(prepared);
        else if (out != i) lines[out] = std::move(lines[i]);
        ++out;
    }
    preparer.finish();
    // Slots from out on hold moved-from or left-out lines and are cut off.
    lines.resize(out);
}

void SqlTableDrop(Session& session, const ClassDataFile& record) {
    SQLiteDatabase* db = session.MyDataBase.get();
    if (!db || !db->connect()) return;
    for (RecordCursor tables(db->tableList()); !tables.eof(); tables.moveNext()) {
        const QString name = tables.field(QStringLiteral("tableName"));
        // The comparison ignores case, so a table SALES matches a chosen name of sales; the DROP
        // then uses the chosen spelling.
        if (name.compare(record.TableNameChosen, Qt::CaseInsensitive) != 0) continue;
        session.host().messageBox(kReplacing + name);
        // A lost connection after the message skips this table only, and the loop goes on.
        if (!db->connect()) continue;
        const QString drop = QStringLiteral("DROP TABLE ") + record.TableNameChosen;
        // Each drop is committed in its own transaction; a refusal only shows its message and the
        // loop goes on.
        const DbStatus dropped = RunBesideUi(session.yield, [&] {
            Transaction transaction(*db);
            DbStatus status = db->execute(drop);
            transaction.commit();
            return status;
        });
        if (!dropped.ok()) session.host().messageBox(dropped.errorMessage);
    }
}

void SqlTableCreate(Session& session, const ClassDataFile& record) {
    const QStringList names = ModuleFileProcess::IncludedColumnNames(record);
    SQLiteDatabase& db = workingDatabase(session);
    if (!db.connect()) return;
    const QString table = record.TableNameChosen;
    // The one transaction covers the create and, when the insert cannot be prepared, the drop; it
    // is committed on every path, a refused create included.
    Transaction transaction(db);
    QStringList columns;
    // Pieces are joined with " ,", so id and name give CREATE TABLE sales (id varchar ,name
    // varchar).
    for (const QString& name : names) columns.append(name + QStringLiteral(" varchar"));
    const DbStatus created = db.execute(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") +
                                        columns.join(QStringLiteral(" ,")) + QStringLiteral(")"));
    if (!created.ok()) {
        session.host().messageBox(created.errorMessage);
    } else if (!names.isEmpty()) {
        const QString insert = insertStatement(table, names.join(QLatin1Char(',')), static_cast<size_t>(names.size()));
        // The prepared insert is used only as a test and not kept; a refusal drops the new table
        // again.
        if (!db.prepare(insert)) {
            session.host().messageBox(table + QStringLiteral(" - ") + db.errorMessage() + QStringLiteral(" - SQL was: ") +
                                      insert);
            db.execute(QStringLiteral("DROP TABLE ") + table);
        }
    }
    transaction.commit();
}

bool SqlTableInsertInto(Session& session, const ClassDataFile& record) {
    const QString table = record.TableNameChosen;
    const QString nameList = ModuleFileProcess::IncludedColumnNames(record).join(QLatin1Char(','));
    SQLiteDatabase& db = workingDatabase(session);
    const std::string delimiter = LineSplitter::delimiterOf(record.DelimiterGuessed);
    SkippedLines skipped(session.sqlLog);

    // One transaction for the whole file, begun at the first fitting line (joined when one is
    // open); an error that escapes undoes what this file began.
    bool started = false;
    bool began = false;
    std::vector<size_t> valuePositions;
    std::unique_ptr<SQLiteDatabase::Statement> insert;
    std::vector<std::string> buffers;
    LineSplitter splitter;
    try {
        for (const std::string& line : record.FileLines) {
            const auto& fields = splitter.split(line, delimiter);
            // DelimiterGuessedFieldUbound is the last field index, so with a ubound of 1 only
            // lines of exactly 2 fields are inserted.
            if (static_cast<qint64>(fields.size()) - 1 != record.DelimiterGuessedFieldUbound) {
                skipped.add(line);
                session.yield.sometimes();
                continue;
            }
            // The first fitting line fixes which positions are bound, one buffer per value, and
            // prepares the statement with that many placeholders; later lines reuse all three.
            if (!started) {
                started = true;
                for (size_t j = 0; j < fields.size(); ++j)
                    if (included(record, j)) valuePositions.push_back(j);
                buffers.resize(valuePositions.size());
                // BEGIN is sent only when no transaction is open; began records it, so only a
                // transaction begun here is rolled back on an exception.
                if (!db.inTransaction()) began = db.execute(QStringLiteral("BEGIN TRANSACTION")).ok();
                insert = db.prepare(insertStatement(table, nameList, valuePositions.size()));
            }
            // If prepare gave no statement, no row is written and the line still counts as
            // handled.
            DbStatus written{true, db.errorCode(), db.errorMessage()};
            if (insert) {
                for (size_t k = 0; k < valuePositions.size(); ++k)
                    insert->bindTextNoCopy(static_cast<int>(k) + 1, StoredValue(fields[valuePositions[k]], buffers[k]));
                written = insert->stepAndReset();
            }
            if (!written.ok()) {
                QStringList quoted;
                for (size_t j : valuePositions)
                    quoted.append(QLatin1Char('\'') + TextLines::toQString(fields[j]) + QLatin1Char('\''));
                session.host().messageBox(table + QStringLiteral(" - ") + written.errorMessage +
                                          QStringLiteral(" - SQL was: INSERT INTO ") + table + QStringLiteral(" (") +
                                          nameList + QStringLiteral(") VALUES (") + quoted.join(QLatin1Char(',')) +
                                          QStringLiteral(")"));
                session.host().messageBox(kColumnsAdded);
                skipped.finish();
                // The rows before it stay pending in the open transaction.
                return false;
            }
            session.yield.sometimes();
        }
    } catch (...) {
        // The statement is released before the rollback, as before the final commit, so none
        // outlives the transaction.
        insert.reset();
        if (began) db.rollback();
        throw;
    }
    insert.reset();
    skipped.finish();
    // The commit runs whether the transaction was begun here or joined.
    db.commit();
    session.host().updateSQLinfo();
    session.sqlLog.show();
    return true;
}

}  // namespace ReferenceLoad
