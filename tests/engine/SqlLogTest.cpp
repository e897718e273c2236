// The SQL log's text for a display that adds lines: what a display at a given place lacks, in
// slices, and when it must start again.

#include "engine/SqlLog.h"
#include "support/EngineTest.h"

namespace {

QString showAll(const SqlLog& log, SqlLogPlace& place, QString shown, qsizetype slice) {
    for (;;) {
        bool restart = false;
        const QString added = log.textAfter(place, &restart, slice);
        if (restart) shown.clear();
        shown += added;
        if (log.shownAt(place)) return shown;
    }
}

TEST(SqlLog, TextAfterAPlaceAddsTheMissingLinesJoinedByCrLf) {
    SqlLog log;
    SqlLogPlace place;
    bool restart = false;
    EXPECT_EQ(log.textAfter(place, &restart), "");
    EXPECT_TRUE(restart);  // a display that never showed this log starts empty
    EXPECT_TRUE(log.shownAt(place));

    log.append("one");
    EXPECT_FALSE(log.shownAt(place));
    EXPECT_EQ(log.textAfter(place, &restart), "one");
    EXPECT_FALSE(restart);
    log.append("two");
    log.append("");
    log.append("four");
    EXPECT_EQ(log.textAfter(place, &restart), "\r\ntwo\r\n\r\nfour");
    EXPECT_FALSE(restart);
    EXPECT_EQ(log.textAfter(place, &restart), "");
    EXPECT_TRUE(log.shownAt(place));
}

TEST(SqlLog, SlicesOfAnySizeMakeTheWholeText) {
    SqlLog log;
    for (int i = 0; i < 10; ++i) log.append(QStringLiteral("line %1").arg(i));
    log.append("");  // an empty first or last line of a slice still counts
    for (qsizetype slice : {1, 2, 3, 7, 11, 50}) {
        SqlLogPlace place;
        EXPECT_EQ(showAll(log, place, QString(), slice), log.text()) << slice;
    }
    SqlLog startsEmpty;
    startsEmpty.append("");
    startsEmpty.append("b");
    SqlLogPlace place;
    EXPECT_EQ(showAll(startsEmpty, place, QString(), 1), "\r\nb");
}

TEST(SqlLog, AClearedLogOrAnotherLogStartsTheDisplayAgain) {
    SqlLog log;
    log.append("a");
    log.append("b");
    SqlLogPlace place;
    QString shown = showAll(log, place, QString(), -1);
    ASSERT_EQ(shown, "a\r\nb");

    // Cleared and refilled with more lines than were shown: the old ones must not stay.
    log.clear();
    log.append("x");
    log.append("y");
    log.append("z");
    EXPECT_FALSE(log.shownAt(place));
    EXPECT_EQ(showAll(log, place, shown, -1), "x\r\ny\r\nz");

    SqlLog other;
    other.append("x");
    other.append("y");
    other.append("z");
    other.append("w");
    EXPECT_FALSE(other.shownAt(place));
    EXPECT_EQ(showAll(other, place, "x\r\ny\r\nz", -1), other.text());
}

// A display's shown form of a line, counting what it reads: a line's first ten characters.
qsizetype charsRead = 0;
QString firstTen(const QString& line) {
    charsRead += line.size();
    return line.left(10);
}

// A display bounds each line (firstTen here). Lines of megabytes end a batch before it has read
// more than a few megabytes, however many lines the display asks for; the next batch takes up at
// the line after the last one given, so the batches together make the whole log, each line once.
TEST(SqlLog, ABatchOfLinesOfMegabytesEndsEarlyAndTheNextTakesUpAfterIt) {
    constexpr qsizetype kMiB = 1024 * 1024;
    const struct {
        const char* what;
        QList<qsizetype> lines;  // line lengths
    } cases[] = {
        {"twenty lines of 1 MiB", QList<qsizetype>(20, kMiB)},
        {"short lines among lines of 1 MiB", {5, kMiB, 3, kMiB, kMiB, kMiB, kMiB, 0, kMiB, kMiB, kMiB, 7, kMiB, kMiB, 2}},
        {"one line of 12 MiB among short ones", {4, 12 * kMiB, 6, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SqlLog log;
        QString expected;
        qsizetype total = 0;
        for (qsizetype i = 0; i < c.lines.size(); ++i) {
            // Each line begins with its number, so a line given twice or out of order shows.
            const QString line =
                QString::number(i).leftJustified(3, u'.') + QString(std::max<qsizetype>(c.lines[i] - 3, 0), u'm');
            log.append(line);
            expected += (i ? QStringLiteral("\r\n") : QString()) + line.left(10);
            total += line.size();
        }
        SqlLogPlace place;
        QString shown;
        charsRead = 0;
        int batches = 0;
        while (!log.shownAt(place)) {
            ASSERT_LT(++batches, 1000);
            const qsizetype before = place.lines;
            const qsizetype readBefore = charsRead;
            bool restart = false;
            shown += log.textAfter(place, &restart, 1000, firstTen);
            EXPECT_EQ(restart, before == 0);
            EXPECT_GT(place.lines, before);  // every batch gives a line at least
            // No more than a few megabytes before the batch's last line.
            EXPECT_LE(charsRead - readBefore - log.lines().at(place.lines - 1).size(), 5 * kMiB);
        }
        EXPECT_GT(batches, 1);
        EXPECT_EQ(charsRead, total);  // each line read once
        EXPECT_EQ(shown, expected);
    }
}

using SqlLogShown = EngineTest;

TEST_F(SqlLogShown, TheHostShowsTheLogByAddingWhatItLacks) {
    session.sqlLog.append("first");
    session.sqlLog.show();
    EXPECT_EQ(host.sqlLogText, "first");
    session.sqlLog.append("second");
    session.sqlLog.append("third");
    session.sqlLog.show();
    session.sqlLog.show();  // nothing new: nothing added
    EXPECT_EQ(host.sqlLogText, "first\r\nsecond\r\nthird");
    EXPECT_EQ(host.sqlLogText, session.sqlLog.text());
}

}  // namespace
