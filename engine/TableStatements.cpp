#include "engine/TableStatements.h"

#include "engine/LineSplitter.h"
#include "engine/Session.h"
#include "engine/SkippedLines.h"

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

SQLiteDatabase& workingDatabase(Session& session) {
    if (!session.MyDataBase) throw std::runtime_error("no working database");
    return *session.MyDataBase;
}

// Whether column i goes into the table; every column needs its entry.
bool included(const ClassDataFile& record, qsizetype i) {
    if (i >= record.HeadersInclude.size()) throw std::out_of_range("column without an include entry");
    return record.HeadersInclude[i];
}

// The names of the included columns, in column order.
QStringList includedNames(const ClassDataFile& record) {
    QStringList names;
    for (qsizetype i = 0; i < record.HeadersCured.size(); ++i)
        if (included(record, i)) names.append(record.HeadersCured[i]);
    return names;
}

// A value as a single-quoted SQL literal stores it: each pair of single quotes stands for one.
// A lone single quote (a field that never had its quotes doubled) is kept as it is.
std::string_view storedValue(std::string_view field, std::string& buffer) {
    const void* quote = std::memchr(field.data(), '\'', field.size());
    if (!quote) return field;
    buffer.clear();
    for (size_t i = 0; i < field.size(); ++i) {
        buffer.push_back(field[i]);
        if (field[i] == '\'' && i + 1 < field.size() && field[i + 1] == '\'') ++i;
    }
    return buffer;
}

// The statement that inserts one row: the included columns by name, one bound value each.
QString insertStatement(const ClassDataFile& record, const QString& nameList, size_t valueCount) {
    QString sql = QStringLiteral("INSERT INTO ") + record.TableNameChosen + QStringLiteral(" (") + nameList +
                  QStringLiteral(") VALUES (");
    for (size_t k = 0; k < valueCount; ++k) sql += k ? QStringLiteral(",?") : QStringLiteral("?");
    sql += QLatin1Char(')');
    return sql;
}

}  // namespace

namespace ModuleFileProcess {

void SqlTableDrop(Session& session, const ClassDataFile& record) {
    SQLiteDatabase* db = session.MyDataBase.get();
    if (!db || !db->connect()) return;
    // The list is read whole before anything is dropped.
    for (RecordCursor tables(db->tableList()); !tables.eof(); tables.moveNext()) {
        const QString name = tables.field(QStringLiteral("tableName"));
        if (name.compare(record.TableNameChosen, Qt::CaseInsensitive) == 0) {
            session.host().messageBox(kReplacing + name);
            if (db->connect()) {
                Transaction transaction(*db);
                const DbStatus dropped = db->execute(QStringLiteral("DROP TABLE ") + record.TableNameChosen);
                if (!dropped.ok()) session.host().messageBox(dropped.errorMessage);
                transaction.commit();
            }
        }
    }
}

void SqlTableCreate(Session& session, const ClassDataFile& record) {
    const QStringList names = includedNames(record);
    QStringList columns;
    for (const QString& name : names) columns.append(name + QStringLiteral(" varchar"));

    SQLiteDatabase& db = workingDatabase(session);
    if (!db.connect()) return;
    const QString sql = QStringLiteral("CREATE TABLE ") + record.TableNameChosen + QStringLiteral(" (") +
                        columns.join(QStringLiteral(" ,")) + QStringLiteral(")");
    Transaction transaction(db);
    const DbStatus created = db.execute(sql);
    if (!created.ok()) {
        session.host().messageBox(created.errorMessage);
    } else if (!names.isEmpty()) {
        // A column its own insert cannot name (an empty name, which SQLite would take for a
        // column called "varchar", or a name with a blank or a Tab that SQLite reads as a name
        // and a type) would refuse every row: such a table is not made.
        const QString insert = insertStatement(record, names.join(QLatin1Char(',')), static_cast<size_t>(names.size()));
        if (!db.prepare(insert)) {
            const QString refusal = record.TableNameChosen + QStringLiteral(" - ") + db.errorMessage() +
                                    QStringLiteral(" - SQL was: ") + insert;
            db.execute(QStringLiteral("DROP TABLE ") + record.TableNameChosen);
            session.host().messageBox(refusal);
        }
    }
    transaction.commit();
}

void SqlTableDropAll(Session& session) {
    const std::shared_ptr<SQLiteDatabase> db = session.MyDataBase;
    if (!db || !db->connect()) return;
    // The whole list is read before anything is dropped.
    QStringList tables;
    for (RecordCursor list(db->tableList()); !list.eof(); list.moveNext())
        tables << list.field(QStringLiteral("tableName"));
    for (const QString& table : tables) {
        Transaction transaction(*db);
        const DbStatus dropped = db->execute(QStringLiteral("DROP TABLE ") + SQLiteDatabase::quoteName(table));
        if (!dropped.ok()) session.host().messageBox(dropped.errorMessage);
        transaction.commit();
    }
}

bool SqlTableInsertInto(Session& session, const ClassDataFile& record) {
    const QString nameList = includedNames(record).join(QLatin1Char(','));
    SQLiteDatabase& db = workingDatabase(session);
    // One transaction for the whole file; an error that escapes undoes the rows of this file.
    std::optional<Transaction> transaction;

    const std::string delimiter = LineSplitter::delimiterOf(record.DelimiterGuessed);
    const qint64 expectedUbound = record.DelimiterGuessedFieldUbound;
    SkippedLines skipped(session.sqlLog);
    // Field positions whose values are bound, in order; settled at the first fitting line.
    std::vector<size_t> valuePositions;
    std::unique_ptr<SQLiteDatabase::Statement> insert;
    bool prepared = false;

    LineSplitter splitter;
    std::vector<std::string> buffers;  // one per bound value whose quotes are undone
    for (const std::string& line : record.FileLines) {
        const auto& fields = splitter.split(line, delimiter);
        if (static_cast<qint64>(fields.size()) - 1 != expectedUbound) {
            skipped.add(line);
            session.yield.sometimes();
            continue;
        }

        if (!prepared) {
            prepared = true;
            for (size_t j = 0; j < fields.size(); ++j)
                if (included(record, static_cast<qsizetype>(j))) valuePositions.push_back(j);
            buffers.resize(valuePositions.size());
            transaction.emplace(db);
            insert = db.prepare(insertStatement(record, nameList, valuePositions.size()));
        }

        DbStatus written;
        if (!insert) {
            written = DbStatus{true, db.errorCode(), db.errorMessage()};  // the statement was refused
        } else {
            // The values are bound without a copy: the fields and the buffers stay put until
            // the row is written.
            if (std::memchr(line.data(), '\'', line.size())) {
                for (size_t k = 0; k < valuePositions.size(); ++k)
                    insert->bindTextNoCopy(static_cast<int>(k) + 1, storedValue(fields[valuePositions[k]], buffers[k]));
            } else {
                for (size_t k = 0; k < valuePositions.size(); ++k)
                    insert->bindTextNoCopy(static_cast<int>(k) + 1, fields[valuePositions[k]]);
            }
            written = insert->stepAndReset();
        }
        if (!written.ok()) {
            // Shown as the statement a row is written as, with its values in single quotes.
            QStringList values;
            for (size_t j : valuePositions)
                values.append(QLatin1Char('\'') + TextLines::toQString(fields[j]) + QLatin1Char('\''));
            const QString statement = QStringLiteral("INSERT INTO ") + record.TableNameChosen + QStringLiteral(" (") +
                                      nameList + QStringLiteral(") VALUES (") + values.join(QLatin1Char(',')) +
                                      QStringLiteral(")");
            session.host().messageBox(record.TableNameChosen + QStringLiteral(" - ") + written.errorMessage +
                                      QStringLiteral(" - SQL was: ") + statement);
            session.host().messageBox(kColumnsAdded);
            skipped.finish();
            // The rows already written stay pending in the open transaction; the next commit of
            // the working database keeps them, as the file's load never commits after a refusal.
            if (transaction) transaction->leaveOpen();
            return false;
        }
        session.yield.sometimes();
    }

    skipped.finish();
    if (transaction) transaction->commit();
    else db.commit();
    session.host().updateSQLinfo();
    session.sqlLog.show();
    return true;
}

}  // namespace ModuleFileProcess
