// Another program with a SQLite database open, for the tests of saving and loading database files:
// a process of its own, so that its locks are another process's, as a user's other SQLite tool or
// another copy of this program has them.
//
//   ostrel_sqlite_peer plain  <file>   a plain SQLite connection, as any other program opens one
//   ostrel_sqlite_peer ostrel <file>   the working database of another copy of this program (the
//                                      program's own connection, with its hold on the file)
//
// Reads one SQL statement a line from its input and answers each with one line: "ok" and the
// first column of every row the statement gave, separated by "|", or "error" and SQLite's words.
// The line "close" closes the connection ("ok"); the input's end ends the process.
#include "engine/SQLiteDatabase.h"

#include <sqlite3.h>

#include <iostream>
#include <memory>
#include <string>

namespace {

int collect(void* rows, int columns, char** values, char**) {
    auto* out = static_cast<std::string*>(rows);
    if (columns > 0) {
        if (!out->empty()) *out += '|';
        *out += values[0] ? values[0] : "NULL";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: ostrel_sqlite_peer plain|ostrel <file>\n";
        return 2;
    }
    const std::string mode = argv[1];
    sqlite3* plain = nullptr;
    std::unique_ptr<SQLiteDatabase> ostrel;
    if (mode == "plain") {
        if (sqlite3_open_v2(argv[2], &plain, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            std::cout << "error " << sqlite3_errmsg(plain) << std::endl;
            return 1;
        }
    } else {
        ostrel = std::make_unique<SQLiteDatabase>();
        ostrel->setDatabaseFile(QString::fromLocal8Bit(argv[2]));
        if (!ostrel->connect()) {
            std::cout << "error " << ostrel->errorMessage().toStdString() << std::endl;
            return 1;
        }
    }
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "close") {
            sqlite3_close_v2(plain);
            plain = nullptr;
            ostrel.reset();
            std::cout << "ok" << std::endl;
            continue;
        }
        std::string rows;
        std::string error;
        if (plain) {
            char* message = nullptr;
            if (sqlite3_exec(plain, line.c_str(), &collect, &rows, &message) != SQLITE_OK)
                error = message ? message : "?";
            sqlite3_free(message);
        } else if (ostrel) {
            const SelectOutcome outcome = ostrel->selectOutcome(QString::fromStdString(line));
            if (outcome.error) error = outcome.errorMessage.toStdString();
            else
                for (qint64 r = 0; r < outcome.records->recordCount(); ++r)
                    rows += (r ? "|" : "") + outcome.records->value(r, 0).toStdString();
        } else {
            error = "closed";
        }
        std::cout << (error.empty() ? "ok " + rows : "error " + error) << std::endl;
    }
    sqlite3_close_v2(plain);
    return 0;
}
