#pragma once
// Queries of megabytes as other programs write them (a script of many short lines, an INSERT of
// many rows on one line), and a watchdog that turns a window that never comes back into a failure.

#include <QLocale>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace longqueries {

// About `units` UTF-16 units of SQL in lines of 80 characters ("\n" ends each, the last too):
// keywords, qualified names "t.a" and "t.b" and a literal on every line.
inline QString queryInLines(qsizetype units) {
    QString text;
    text.reserve(units + 80);
    for (int i = 0; text.size() < units; ++i)
        text += QStringLiteral("SELECT t.a, t.b FROM t WHERE x = 'v%1' AND y IN (1, 2)").arg(i).leftJustified(79) +
                QLatin1Char('\n');
    return text;
}

// A generated INSERT of about `units` UTF-16 units on one line, with no line end.
inline QString queryOnOneLine(qsizetype units) {
    QString text = QStringLiteral("INSERT INTO t (a, b) VALUES ");
    text.reserve(units + 40);
    for (int i = 0; text.size() < units; ++i) text += QStringLiteral("(%1, 'v'),").arg(i);
    text.chop(1);
    return text;
}

// An INSERT of a file's bytes as one blob literal of `units` hexadecimal digits, as SQLite's .dump
// writes one: a single run with no place to break the line, 38 characters of SQL around it.
inline QString hexBlobInsert(qsizetype units) {
    static const char digits[] = "0123456789ABCDEF";
    QString hex(units, Qt::Uninitialized);
    quint32 state = 12345;
    for (QChar& c : hex) {
        state = state * 1103515245u + 12345u;
        c = QLatin1Char(digits[(state >> 16) & 15]);
    }
    return QStringLiteral("INSERT INTO files VALUES (1, 'a.pdf', X'") + hex + QStringLiteral("');");
}

// One line of exactly `length` characters: `head`, then items from `item(i)` separated by ", "
// while they fit, then `tail`; the last item is padded with zeros to the length.
template <class Item>
QString lineOfLength(qsizetype length, const QString& head, Item&& item, const QString& tail) {
    QString line = head;
    line.reserve(length);
    for (int i = 1;; ++i) {
        const QString next = (i > 1 ? QStringLiteral(", ") : QString()) + item(i);
        if (line.size() + next.size() + tail.size() > length) break;
        line += next;
    }
    while (line.size() + tail.size() < length) line += QLatin1Char('0');
    return line + tail;
}

// Query files as users have them, each with one long ordinary line: the breaks of the line are
// everywhere. An IN list of numbers, of `length` characters on its line.
inline QString inListOfNumbers(qsizetype length) {
    return QStringLiteral("/* Orders of the list */\n") +
           lineOfLength(length, QStringLiteral("SELECT * FROM orders WHERE id IN ("),
                        [](int i) { return QString::number(1000000 + i); }, QStringLiteral(")")) +
           QLatin1Char('\n');
}

// An IN list of quoted codes, on one line of `length` characters, the file's only line.
inline QString inListOfCodes(qsizetype length) {
    return lineOfLength(length, QStringLiteral("SELECT * FROM customers WHERE code IN ("),
                        [](int i) { return QStringLiteral("'C%1'").arg(i, 6, 10, QLatin1Char('0')); },
                        QStringLiteral(");"));
}

// A dump as SQLite's shell writes one, whose INSERT holds a text value of `valueLength` characters
// of words and blanks.
inline QString dumpWithLongText(qsizetype valueLength) {
    const QString words = QStringLiteral("the quick brown fox jumps over the lazy dog ");
    return QStringLiteral("PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\nCREATE TABLE notes(id INTEGER, body TEXT);\n"
                          "INSERT INTO notes VALUES(1,'") +
           words.repeated(valueLength / words.size() + 1).left(valueLength) +
           QStringLiteral("');\nCOMMIT;\n");
}

// The program's own saved query after two of its lines were joined with Delete: a line of
// `length` characters of SQL.
inline QString savedQueryWithJoinedLines(qsizetype length) {
    const QString head = QStringLiteral("SELECT region, ");
    const QString joined = lineOfLength(
        length, head,
        [](int i) { return QStringLiteral("SUM(CASE WHEN month = %1 THEN amount END) AS m%1").arg(i); },
        QStringLiteral(" FROM sales GROUP BY region"));
    return QStringLiteral("/* Monthly totals */\n") + joined + QStringLiteral("\nORDER BY region\n");
}

// One line of `runs` runs of `runLength` characters with no place to break the line (letters),
// joined by blanks: 20 runs of 49,999 make 999,999 characters.
inline QString runsJoinedByBlanks(int runs, qsizetype runLength) {
    QStringList parts;
    for (int i = 0; i < runs; ++i) parts << QString(runLength, QChar(u'a' + i % 26));
    return parts.join(QLatin1Char(' '));
}

// A letter followed by `marks` combining marks (acute, grave, diaeresis in turn): one character
// cluster on the screen.
inline QString letterWithMarks(qsizetype marks) {
    static const char16_t kMarks[] = {u'\u0301', u'\u0300', u'\u0308'};
    QString text(marks + 1, Qt::Uninitialized);
    text[0] = QLatin1Char('e');
    for (qsizetype i = 1; i <= marks; ++i) text[i] = QChar(kMarks[i % 3]);
    return text;
}

// `clusters` letters of `marks` combining marks each, joined by blanks.
inline QString lettersWithMarks(int clusters, qsizetype marks) {
    QStringList parts;
    for (int i = 0; i < clusters; ++i) parts << letterWithMarks(marks);
    return parts.join(QLatin1Char(' '));
}

// `characters` characters of Thai words with no blank between them, as Thai is written.
inline QString thaiWithoutBlanks(qsizetype characters) {
    const QString words = QStringLiteral("ภาษาไทยเขียนติดกันโดยไม่เว้นวรรคระหว่างคำสวัสดีครับขอบคุณมาก");
    return words.repeated(characters / words.size() + 1).left(characters);
}

// `characters` ideographs of CJK Extension B (outside the Basic Multilingual Plane: two UTF-16
// units each), with no blank between them.
inline QString cjkExtensionB(qsizetype characters) {
    QString text;
    text.reserve(2 * characters);
    for (qsizetype i = 0; i < characters; ++i) {
        const char32_t c = U'\U00020000' + static_cast<char32_t>(i % 0xA6D0);
        text += QChar(QChar::highSurrogate(c));
        text += QChar(QChar::lowSurrogate(c));
    }
    return text;
}

// One line of `length` UTF-16 units alternating `first` and `second` (each a character), with a
// blank after every `blankEvery` characters (none where 0): `a`+`β`, `a`+`क`, `a`+`א` or `1`+`١`,
// where Qt lays out a new item at every character, the script or the direction changing.
inline QString alternating(const QString& first, const QString& second, qsizetype length, qsizetype blankEvery = 0) {
    QString line;
    line.reserve(length + 2);
    qsizetype sinceBlank = 0;
    while (line.size() < length) {
        if (blankEvery && sinceBlank == blankEvery) {
            line += QLatin1Char(' ');
            sinceBlank = 0;
            continue;
        }
        line += (sinceBlank % 2 ? second : first);
        ++sinceBlank;
    }
    line.truncate(length);
    return line;
}

// `count` lines of `length` characters each (letters, a blank after every 198), joined by line ends.
inline QString longLines(int count, qsizetype length) {
    const QString line = alternating(QStringLiteral("w"), QStringLiteral("w"), length, 198);
    QStringList lines;
    for (int i = 0; i < count; ++i) lines << line;
    return lines.join(QLatin1Char('\n'));
}

// A query over a minified JSON array of strings, as a tool writes one (no blank anywhere in the
// array), on one line of `length` characters: `SELECT value FROM json_each('["item00000",…]');`
// (the last item padded with zeros to the length).
inline QString jsonArrayQuery(qsizetype length) {
    const QString head = QStringLiteral("SELECT value FROM json_each('[");
    const QString tail = QStringLiteral("]');");
    QString text = head;
    for (int i = 0; text.size() + 12 + tail.size() <= length; ++i)
        text += (i ? QStringLiteral(",") : QString()) + QStringLiteral("\"item%1\"").arg(i, 5, 10, QLatin1Char('0'));
    text.insert(text.size() - 1, QString(length - text.size() - tail.size(), QLatin1Char('0')));
    return text + tail + QLatin1Char('\n');
}

// A dump as SQLite's shell writes one, holding a blob of `digits` hexadecimal digits (a file of
// digits / 2 bytes) on its INSERT line.
inline QString dumpWithBlob(qsizetype digits) {
    const QString insert = hexBlobInsert(digits);
    return QStringLiteral("PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\nCREATE TABLE files(id, name, data);\n") +
           insert + QStringLiteral("\nCOMMIT;\n");
}

// A count as the program's messages show it: "5,242,880".
inline QString grouped(qsizetype n) {
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    return numbers.toString(static_cast<qint64>(n));
}

// Ends the test program when its scope has not been left after `seconds`, far beyond any normal
// time: a window's thread that never comes back cannot fail the test from inside.
class HangWatchdog {
public:
    explicit HangWatchdog(const char* what, int seconds = 480)
        : thread_([this, what, seconds] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return left_; })) {
                  std::fprintf(stderr, "%s: the window's thread did not come back within %d s\n", what, seconds);
                  std::_Exit(3);
              }
          }) {}
    ~HangWatchdog() {
        {
            std::lock_guard lock(mutex_);
            left_ = true;
        }
        done_.notify_one();
        thread_.join();
    }
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool left_ = false;
    std::thread thread_;
};

}  // namespace longqueries
