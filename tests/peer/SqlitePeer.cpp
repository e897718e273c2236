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
// The input's end ends the process. Lines that are not SQL:
//   close                     closes the connection ("ok")
//   save <path>               (ostrel) Save Database of the working database onto <path>, as the
//                             program does once the file is chosen: "ok" or "error", then what the
//                             program told the user, joined by " | "
//   write-when-locked <sql>   waits (20 s at most) until another process holds the file locked
//                             exclusively, as a save does from the moment it takes the file until
//                             the rename, then runs <sql> waiting up to 10 s for a lock;
//                             "error never locked" when no such lock was seen
//   columns <sql>             (plain) runs <sql> and answers with every column of each row, the
//                             columns separated by ",", the rows by "|" (a pragma's whole answer)
#include "engine/DatabaseFiles.h"
#include "engine/SQLiteDatabase.h"
#include "engine/Session.h"
#include "support/ScriptHost.h"

#include <QCoreApplication>
#include <sqlite3.h>

#include <chrono>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

int collect(void* rows, int columns, char** values, char**) {
    auto* out = static_cast<std::string*>(rows);
    if (columns > 0) {
        if (!out->empty()) *out += '|';
        *out += values[0] ? values[0] : "NULL";
    }
    return 0;
}

// Whether another process holds SQLite's exclusive lock on the file (a write lock over its shared
// bytes, which SQLite takes from 1 GiB + 2 on).
bool lockedExclusively(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000000 + 2;
    lock.l_len = 510;
    const bool found = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type == F_WRLCK;
    ::close(fd);
    return found;
}

bool waitForExclusiveLock(const char* path) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (lockedExclusively(path)) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

int collectColumns(void* rows, int columns, char** values, char**) {
    auto* out = static_cast<std::string*>(rows);
    if (!out->empty()) *out += '|';
    for (int c = 0; c < columns; ++c) {
        if (c > 0) *out += ',';
        *out += values[c] ? values[c] : "NULL";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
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
        const std::string saveCommand = "save ";
        const std::string whenLocked = "write-when-locked ";
        if (line.rfind(saveCommand, 0) == 0) {
            if (!ostrel) {
                std::cout << "error save needs the program's own connection" << std::endl;
                continue;
            }
            ScriptHost host;
            Session session(&host);
            session.MyDataBase = std::shared_ptr<SQLiteDatabase>(ostrel.get(), [](SQLiteDatabase*) {});
            const bool done = DatabaseFiles::SaveDatabaseTo(session, QString::fromStdString(line.substr(saveCommand.size()))) ==
                              CommandOutcome::Done;
            std::cout << (done ? "ok " : "error ") << host.messages.join(QStringLiteral(" | ")).toStdString()
                      << std::endl;
            continue;
        }
        if (line.rfind(whenLocked, 0) == 0) {
            line = line.substr(whenLocked.size());
            if (!waitForExclusiveLock(argv[2])) {
                std::cout << "error never locked" << std::endl;
                continue;
            }
            if (plain) sqlite3_busy_timeout(plain, 10000);
        }
        const std::string columnsCommand = "columns ";
        if (line.rfind(columnsCommand, 0) == 0) {
            if (!plain) {
                std::cout << "error columns needs a plain connection" << std::endl;
                continue;
            }
            char* message = nullptr;
            if (sqlite3_exec(plain, line.substr(columnsCommand.size()).c_str(), &collectColumns, &rows, &message) !=
                SQLITE_OK)
                error = message ? message : "?";
            sqlite3_free(message);
            std::cout << (error.empty() ? "ok " + rows : "error " + error) << std::endl;
            continue;
        }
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
