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
