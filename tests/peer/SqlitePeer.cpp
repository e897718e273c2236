// Another program with a SQLite database open, for the tests of saving and loading database files:
// a process of its own, so that its locks are another process's, as a user's other SQLite tool or
// another copy of this program has them.
//
//   ostrel_sqlite_peer plain  <file>   a plain SQLite connection, as any other program opens one
//   ostrel_sqlite_peer ostrel <file>   the working database of another copy of this program (the
//                                      program's own connection, with its hold on the file)
//   ostrel_sqlite_peer locker <file>   a program that is not SQLite and locks the file itself: it
//                                      has the file open, and takes only the commands "lock" and
//                                      "unlock" below (and "rename-onto")
//
// Reads one SQL statement a line from its input and answers each with one line: "ok" and the
// first column of every row the statement gave, separated by "|", or "error" and SQLite's words.
// The input's end ends the process. Lines that are not SQL:
//   close                     closes the connection ("ok")
//   save <path>               (ostrel) Save Database of the working database onto <path>, as the
//                             program does once the file is chosen: "ok" or "error", then what the
//                             program told the user, joined by " | "
//   choose <path>             (ostrel) the user chooses <path> in Save Database's dialog: the file
//                             is taken as it is now ("ok")
//   save-chosen               (ostrel) Save Database onto the file chosen last, as it was then,
//                             answered as "save" is
//   save-pausing-in-copy <path>
//                             (ostrel) save, but the save stops where it first lets the window
//                             paint once its scratch copy is there (while the copy is written):
//                             answers "copying" and goes on once it reads the line "go on"
//   save-saying-when-waiting <path>
//                             (ostrel) save, but answers "waiting" on a line of its own the first
//                             time the save lets the window paint while another copy's save holds
//                             the file: it waits for that save
//   remove-when-waiting <path>
//                             the next write-when-locked removes the file <path> the moment its
//                             write has to wait for the lock (or, if it never does, once it is
//                             done): what holds the locking program back is let go of only then
//                             ("ok")
//   remove-when-waiting-on-a-page <path>
//                             the same, but the file goes only when the write waits while the
//                             database file is no longer empty (its first page is written): the
//                             locking program is held until the other program has tried to write
//                             after that page was committed ("ok")
//   write-when-locked <sql>   waits (a minute at most) until another process holds the file locked
//                             exclusively, as a save does from the moment it takes the file until
//                             the rename, then runs <sql> waiting up to a minute for a lock;
//                             "error never locked" when no such lock was seen
//   columns <sql>             (plain) runs <sql> and answers with every column of each row, the
//                             columns separated by ",", the rows by "|" (a pragma's whole answer)
//   rename-onto <path>        renames its own database file (the <file> it was started with) onto
//                             <path>, as a program saves by renaming ("ok", or "error" and the
//                             system's words); its connection keeps the file open
//   lock read|write           (locker) takes a lock of that kind over the whole file (fcntl,
//                             F_SETLK: a lock of the process, not SQLite's), without waiting
//                             ("ok", or "error" and the system's words)
//   unlock                    (locker) lets go of it ("ok")
#include "engine/ChosenFile.h"
#include "engine/DatabaseFiles.h"
#include "engine/FileHold.h"
#include "engine/SQLiteDatabase.h"
#include "engine/Session.h"
#include "support/ScriptHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>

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

// How long the peer waits for a lock at most: only a hung test waits that long.
constexpr auto kLongestWait = std::chrono::seconds(60);

bool waitForExclusiveLock(const char* path) {
    const auto until = std::chrono::steady_clock::now() + kLongestWait;
    while (std::chrono::steady_clock::now() < until) {
        if (lockedExclusively(path)) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// The wait of a write-when-locked for the lock, while its line is handled: SQLite's busy handler on
// the plain connection, which removes the file it is to remove at its first call (the write has to
// wait) and then waits in short pauses until the time is up. The file goes at the latest when the
// line is done.
class LockWait {
public:
    // With `database` given, the file goes only at a wait while that file is not empty.
    LockWait(sqlite3* db, std::string removes, std::string database = {})
        : db_(db), removes_(std::move(removes)), database_(std::move(database)) {}
    ~LockWait() {
        if (db_) sqlite3_busy_handler(db_, nullptr, nullptr);
        letGo();
    }
    LockWait(const LockWait&) = delete;
    LockWait& operator=(const LockWait&) = delete;

    void start() {
        until_ = std::chrono::steady_clock::now() + kLongestWait;
        if (db_) sqlite3_busy_handler(db_, &pause, this);
    }
    void letGo() {
        if (!removes_.empty()) ::unlink(removes_.c_str());
        removes_.clear();
    }

private:
    static int pause(void* self, int) {
        auto* wait = static_cast<LockWait*>(self);
        struct stat status {};
        if (wait->database_.empty() || (::stat(wait->database_.c_str(), &status) == 0 && status.st_size > 0))
            wait->letGo();
        if (std::chrono::steady_clock::now() >= wait->until_) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    }

    sqlite3* db_;
    std::string removes_;
    std::string database_;
    std::chrono::steady_clock::time_point until_;
};

// Save Database of the working database onto `path` as the program does once the file is chosen,
// told as the save command tells it. With `pausingInCopy` or `sayingWhenWaiting` the save says so
// where it lets the window paint (see the commands above).
void save(SQLiteDatabase& working, const ChosenFile& chosen, bool pausingInCopy, bool sayingWhenWaiting) {
    const QString& path = chosen.path;
    ScriptHost host;
    Session session(&host);
    session.MyDataBase = std::shared_ptr<SQLiteDatabase>(&working, [](SQLiteDatabase*) {});
    bool paused = false;
    bool waitingSaid = false;
    host.onYield = [&] {
        if (pausingInCopy && !paused &&
            !QDir(QFileInfo(path).absolutePath())
                 .entryList({QFileInfo(path).fileName() + QStringLiteral(".saving-*")}, QDir::Files | QDir::Hidden)
                 .isEmpty()) {
            paused = true;
            std::cout << "copying" << std::endl;
            std::string goOn;
            while (std::getline(std::cin, goOn) && goOn != "go on") {
            }
        }
        if (sayingWhenWaiting && !waitingSaid && FileHold::usersOf(QFile::encodeName(path).constData()).anotherSave) {
            waitingSaid = true;
            std::cout << "waiting" << std::endl;
        }
    };
    const bool done = DatabaseFiles::SaveDatabaseTo(session, chosen) == CommandOutcome::Done;
    std::cout << (done ? "ok " : "error ") << host.messages.join(QStringLiteral(" | ")).toStdString() << std::endl;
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
        std::cerr << "usage: ostrel_sqlite_peer plain|ostrel|locker <file>\n";
        return 2;
    }
    const std::string mode = argv[1];
    sqlite3* plain = nullptr;
    std::unique_ptr<SQLiteDatabase> ostrel;
    int locker = -1;  // the locker's descriptor of the file
    if (mode == "locker") {
        locker = ::open(argv[2], O_RDWR | O_CLOEXEC);
        if (locker < 0) {
            std::cout << "error " << std::strerror(errno) << std::endl;
            return 1;
        }
    } else if (mode == "plain") {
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
    std::string removeWhenWaiting;  // by the next write-when-locked
    bool onAPage = false;           // only once the database file has its first page
    ChosenFile chosen;              // by the last choose
    while (std::getline(std::cin, line)) {
        const std::string renameCommand = "rename-onto ";
        if (line.rfind(renameCommand, 0) == 0) {
            if (std::rename(argv[2], line.substr(renameCommand.size()).c_str()) == 0) std::cout << "ok" << std::endl;
            else std::cout << "error " << std::strerror(errno) << std::endl;
            continue;
        }
        if (locker >= 0) {
            struct flock lock {};
            lock.l_whence = SEEK_SET;  // the whole file: from its first byte, without end
            lock.l_type = line == "lock read" ? F_RDLCK : line == "lock write" ? F_WRLCK : F_UNLCK;
            if (lock.l_type == F_UNLCK && line != "unlock") {
                std::cout << "error the locker takes lock and unlock only" << std::endl;
                continue;
            }
            if (::fcntl(locker, F_SETLK, &lock) == 0) std::cout << "ok" << std::endl;
            else std::cout << "error " << std::strerror(errno) << std::endl;
            continue;
        }
        if (line.rfind("choose ", 0) == 0) {
            chosen = ChosenFile::asNow(QString::fromStdString(line.substr(std::strlen("choose "))));
            std::cout << "ok" << std::endl;
            continue;
        }
        if (line == "save-chosen") {
            if (!ostrel || chosen.isEmpty()) std::cout << "error save-chosen needs the program's own connection and a choice" << std::endl;
            else save(*ostrel, chosen, false, false);
            continue;
        }
        if (line == "close") {
            sqlite3_close_v2(plain);
            plain = nullptr;
            ostrel.reset();
            std::cout << "ok" << std::endl;
            continue;
        }
        std::string rows;
        std::string error;
        const struct {
            std::string command;
            bool pausingInCopy;
            bool sayingWhenWaiting;
        } saves[] = {{"save ", false, false},
                     {"save-pausing-in-copy ", true, false},
                     {"save-saying-when-waiting ", false, true}};
        bool saved = false;
        for (const auto& s : saves) {
            if (line.rfind(s.command, 0) != 0) continue;
            saved = true;
            if (!ostrel) {
                std::cout << "error save needs the program's own connection" << std::endl;
                break;
            }
            save(*ostrel, ChosenFile::asNow(QString::fromStdString(line.substr(s.command.size()))), s.pausingInCopy,
                 s.sayingWhenWaiting);
            break;
        }
        if (saved) continue;
        bool removing = false;
        for (const bool page : {false, true}) {
            const std::string removeCommand = page ? "remove-when-waiting-on-a-page " : "remove-when-waiting ";
            if (removing || line.rfind(removeCommand, 0) != 0) continue;
            removeWhenWaiting = line.substr(removeCommand.size());
            onAPage = page;
            removing = true;
            std::cout << "ok" << std::endl;
        }
        if (removing) continue;
        const std::string whenLocked = "write-when-locked ";
        std::optional<LockWait> lockWait;
        if (line.rfind(whenLocked, 0) == 0) {
            line = line.substr(whenLocked.size());
            lockWait.emplace(plain, std::exchange(removeWhenWaiting, std::string()),
                             std::exchange(onAPage, false) ? std::string(argv[2]) : std::string());
            if (!waitForExclusiveLock(argv[2])) {
                lockWait->letGo();
                std::cout << "error never locked" << std::endl;
                continue;
            }
            lockWait->start();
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
        if (lockWait) lockWait->letGo();
        std::cout << (error.empty() ? "ok " + rows : "error " + error) << std::endl;
    }
    sqlite3_close_v2(plain);
    if (locker >= 0) ::close(locker);
    return 0;
}
