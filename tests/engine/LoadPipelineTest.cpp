// The rows of a data file as the worker thread of the loading road hands them on: in file order
// over many batches and chunks, with the values the table stores, the lines left out logged, and
// the errors that end a load handed on after the rows before them.

#include "engine/LoadPipeline.h"
#include "engine/LoadRefused.h"
#include "engine/SkippedLines.h"
#include "support/EngineTest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

using Row = std::vector<std::string>;

// The end of a pipeline's second reading, the one that only looks for a byte that is not UTF-8:
// it reads the file to its end (the rows' own reading is held a few batches in, until the rows are
// taken), closes it there and tells the rows, and then its thread ends. Made before the pipeline
// starts.
class SecondReadingEnd {
public:
    explicit SecondReadingEnd(const QString& path) : size_(QFileInfo(path).size()), threadsBefore_(threads()) {
        notify_ = ::inotify_init1(IN_CLOEXEC);
        watching_ = notify_ >= 0 &&
                    ::inotify_add_watch(notify_, QFile::encodeName(path).constData(), IN_CLOSE_NOWRITE) >= 0;
    }
    ~SecondReadingEnd() {
        if (notify_ >= 0) ::close(notify_);
    }
    SecondReadingEnd(const SecondReadingEnd&) = delete;
    SecondReadingEnd& operator=(const SecondReadingEnd&) = delete;

    bool watching() const { return watching_; }

    // Waits until the file was closed after a reading and the thread that read it to its end is
    // gone. False after two minutes, a bound that only ends a hung test.
    bool waitForIt() const {
        const QDeadlineTimer limit(120000);
        pollfd closed{notify_, POLLIN, 0};
        while (::poll(&closed, 1, 100) <= 0)
            if (limit.hasExpired()) return false;
        while (aThreadReadItWhole()) {
            if (limit.hasExpired()) return false;
            QThread::msleep(1);
        }
        return true;
    }

private:
    static QSet<QString> threads() {
        const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return QSet<QString>(ids.begin(), ids.end());
    }
    // Whether a thread started since this was made is still there and has read (as the system
    // counts each thread's reads) at least as many bytes as the file holds.
    bool aThreadReadItWhole() const {
        QSet<QString> started = threads();
        started.subtract(threadsBefore_);
        for (const QString& id : std::as_const(started)) {
            QFile io(QStringLiteral("/proc/self/task/") + id + QStringLiteral("/io"));
            if (!io.open(QIODevice::ReadOnly)) continue;  // gone meanwhile
            for (const QByteArray& line : io.readAll().split('\n'))
                if (line.startsWith("rchar:") && line.mid(6).trimmed().toLongLong() >= size_) return true;
        }
        return false;
    }

    const qint64 size_;
    const QSet<QString> threadsBefore_;
    int notify_ = -1;
    bool watching_ = false;
};

class LoadPipelineTest : public EngineTest {
protected:
    // A comma-delimited record with a header line and every column included.
    static ClassDataFile delimited(int columns, const QString& delimiter = ",") {
        ClassDataFile r;
        r.DelimiterGuessed = delimiter;
        r.DelimiterGuessedFieldUbound = columns - 1;
        r.HasHeadersAtLineZero = true;
        r.HeadersInclude = QList<bool>(columns, true);
        r.FileLines = {"header"};  // the head: the file has lines
        return r;
    }

    RowSource source(const QString& path, const std::string& recordDelimiter = {}) {
        RowSource s;
        s.path = path;
        s.encoding = TextLines::Encoding::Utf8;
        s.encodingSettled = true;
        s.stamp = TextLines::FileStamp::of(path);
        s.recordDelimiter = recordDelimiter;
        return s;
    }

    // Every row the pipeline hands on, and how many batches carried them.
    static std::vector<Row> drain(RowPipeline& rows, size_t* batches = nullptr) {
        std::vector<Row> out;
        size_t count = 0;
        while (std::unique_ptr<RowBatch> batch = rows.next()) {
            ++count;
            for (size_t r = 0; r < batch->rows; ++r) {
                Row row;
                for (size_t k = 0; k < batch->width; ++k) row.emplace_back(batch->value(r, k));
                out.push_back(row);
            }
            rows.recycle(std::move(batch));
        }
        if (batches) *batches = count;
        return out;
    }
};

TEST_F(LoadPipelineTest, RowsComeInFileOrderOverManyBatches) {
    // Far more rows than one batch holds; the last line has no line end.
    QByteArray bytes("id,name\n");
    std::vector<Row> expected;
    for (int i = 0; i < 60000; ++i) {
        bytes += QByteArray::number(i) + ",O'Brien " + QByteArray::number(i);
        if (i + 1 < 60000) bytes += (i % 2 ? "\r\n" : "\n");
        expected.push_back({std::to_string(i), "O'Brien " + std::to_string(i)});
    }
    ClassDataFile r = delimited(2);
    RowPipeline rows(r, r.FileLines.size(), source(writeFile("many.csv", bytes)));
    QThread::msleep(200);  // the worker fills every place of the queue meanwhile
    size_t batches = 0;
    const std::vector<Row> got = drain(rows, &batches);
    EXPECT_GT(batches, 3u);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_EQ(got, expected);  // one quote stored, as written
    EXPECT_TRUE(rows.skippedLog().isEmpty());
}

TEST_F(LoadPipelineTest, OnlyTheIncludedColumnsAreHandedOn) {
    ClassDataFile r = delimited(3);
    r.HeadersInclude = {false, true, true};
    RowPipeline rows(r, r.FileLines.size(), source(writeFile("cols.csv", "a,b,c\n1,2,3\n4,\"5,5\",6\n")));
    EXPECT_EQ(drain(rows), (std::vector<Row>{{"2", "3"}, {"5,5", "6"}}));
}

TEST_F(LoadPipelineTest, QuotedLineBreaksAcrossChunkBoundaries) {
    // A record with a quoted line break starts a little before the end of the reader's first
    // chunk, one byte later each time: its digits, comma, quotes, CR, LF and last line end each
    // fall on the boundary once.
    for (qsizetype offset = 0; offset <= 24; ++offset) {
        QByteArray bytes("id,note\r\n");
        const qsizetype recordStart = TextLines::Reader::kChunkSize - offset;
        int id = 0;
        while (bytes.size() + 120 < recordStart) bytes += QByteArray::number(id++) + ",plain" + QByteArray(90, 'p') + "\r\n";
        bytes += "f," + QByteArray(recordStart - bytes.size() - 4, 'p') + "\r\n";  // up to the record exactly
        ASSERT_EQ(bytes.size(), recordStart);
        bytes += "87654,\"first\r\nsecond\"\r\n";
        bytes += "last,\"a \"\"quoted\"\" word\"";
        ClassDataFile r = delimited(2);
        RowPipeline rows(r, r.FileLines.size(), source(writeFile("breaks.csv", bytes), ","));
        const std::vector<Row> got = drain(rows);
        ASSERT_EQ(got.size(), static_cast<size_t>(id + 3)) << offset;
        EXPECT_EQ(got.front(), (Row{"0", "plain" + std::string(90, 'p')})) << offset;
        EXPECT_EQ(got[static_cast<size_t>(id)].front(), "f") << offset;
        EXPECT_EQ(got[static_cast<size_t>(id + 1)], (Row{"87654", "first\nsecond"})) << offset;
        EXPECT_EQ(got.back(), (Row{"last", "a \"quoted\" word"})) << offset;
    }
}

TEST_F(LoadPipelineTest, AQuoteThatNeverClosesLeavesPlainLines) {
    ClassDataFile r = delimited(2);
    RowPipeline rows(r, r.FileLines.size(), source(writeFile("open.csv", "a,b\n1,\"x\ny\"\n2,\"never\n3,z\n"), ","));
    EXPECT_EQ(drain(rows), (std::vector<Row>{{"1", "x\ny"}, {"2", "\"never"}, {"3", "z"}}));
}

TEST_F(LoadPipelineTest, LinesLeftOutAreLoggedInFileOrder) {
    QByteArray bytes("h1,h2\n");
    QStringList expected;
    for (int i = 0; i < 1500; ++i) {
        bytes += "1,2\nwrong" + QByteArray::number(i) + "\n";
        if (i < 1000) expected << SkippedLines::marker() << QString("wrong%1").arg(i);
    }
    bytes += "H1,H2\n";  // a repeated header line
    // More rows than the batches that may wait hold, so that the reading cannot have reached the
    // end before the rows are taken, however the threads are scheduled.
    const size_t padding = (RowPipeline::kBatchesWaiting + 2) * RowPipeline::kBatchBytes / 1000 + 1;
    for (size_t i = 0; i < padding; ++i) bytes += "3," + QByteArray(1000, 'x') + "\n";
    // Each line when it is met, in file order; the count of each kind's further lines at the end.
    expected << "Skipped - Header line" << "H1,H2" << SkippedLines::marker() << SkippedLines::furtherLines(500);
    ClassDataFile r = delimited(2);
    r.HeaderLineKnown = "h1,h2";
    RowPipeline rows(r, r.FileLines.size(), source(writeFile("skips.csv", bytes)));
    EXPECT_TRUE(rows.skippedLog().isEmpty());  // nothing before the end
    EXPECT_EQ(drain(rows).size(), 1500u + padding);
    const QStringList log = rows.skippedLog();
    EXPECT_EQ(log, expected);
    EXPECT_EQ(SkippedLines::countIn(log), 1500);
}

TEST_F(LoadPipelineTest, DroppedRowsAreStillPreparedForTheLog) {
    QByteArray bytes("a,b\n");
    for (int i = 0; i < 300000; ++i) bytes += "1,2\n";
    bytes += "late wrong line\n";
    ClassDataFile r = delimited(2);
    RowPipeline rows(r, r.FileLines.size(), source(writeFile("drop.csv", bytes)));
    std::unique_ptr<RowBatch> first = rows.next();
    ASSERT_TRUE(first);
    const size_t firstRows = first->rows;
    rows.dropRows();
    rows.recycle(std::move(first));
    const size_t rest = drain(rows).size();
    EXPECT_LT(firstRows + rest, 300000u);  // the worker stopped keeping rows
    EXPECT_EQ(rows.skippedLog(), (QStringList{SkippedLines::marker(), "late wrong line"}));
}

TEST_F(LoadPipelineTest, ErrorsComeAfterTheRowsBeforeThem) {
    // More than the reader's first chunk before the byte that is not UTF-8.
    QByteArray ascii("a,b\n");
    for (int i = 0; i < 300000; ++i) ascii += "1,2\n";
    const QString late = writeFile("late.csv", ascii + "caf\xE9,x\n");

    // A head read as ASCII, a byte that is not UTF-8 later: the rows are to be read again.
    {
        ClassDataFile r = delimited(2);
        RowSource unsettled = source(late);
        unsettled.encodingSettled = false;
        RowPipeline rows(r, r.FileLines.size(), unsettled);
        EXPECT_THROW(drain(rows), RowPipeline::NotUtf8);
        // Read as Windows-1252, the same file gives every row.
        ClassDataFile again = delimited(2);
        RowPipeline cp1252(again, again.FileLines.size(), unsettled, TextLines::Encoding::Windows1252);
        const std::vector<Row> got = drain(cp1252);
        ASSERT_EQ(got.size(), 300001u);
        EXPECT_EQ(got.back(), (Row{"caf\xC3\xA9", "x"}));
    }
    // A file settled as UTF-8 that is not: it changed since.
    {
        ClassDataFile r = delimited(2);
        RowPipeline rows(r, r.FileLines.size(), source(late));
        EXPECT_THROW(drain(rows), TextLines::FileChangedError);
    }
    // A file that changed since its head was read.
    {
        const QString path = writeFile("grown.csv", ascii);
        const RowSource before = source(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("3,4\n");
        f.close();
        ClassDataFile r = delimited(2);
        RowPipeline rows(r, r.FileLines.size(), before);
        EXPECT_THROW(drain(rows), TextLines::FileChangedError);
    }
    // More fields than include entries: found at the first row.
    {
        ClassDataFile r = delimited(2);
        r.HeadersInclude = {true};
        RowPipeline rows(r, r.FileLines.size(), source(late));
        EXPECT_THROW(drain(rows), std::out_of_range);
    }
}

TEST_F(LoadPipelineTest, AByteThatIsNotUtf8IsFoundAheadOfTheRows) {
    // Eight chunks of ASCII, then one byte that is not UTF-8: a second reading finds it while the
    // rows of the first chunk are still being handed on, so few rows are read in vain.
    QByteArray bytes("a,b\n");
    int lines = 0;
    while (bytes.size() < 8 * TextLines::Reader::kChunkSize) {
        bytes += QByteArray::number(lines++) + ",some text to make the line longer\n";
    }
    bytes += "caf\xE9,x\n";
    ClassDataFile r = delimited(2);
    RowSource unsettled = source(writeFile("late.csv", bytes));
    unsettled.encodingSettled = false;
    SecondReadingEnd secondReading(unsettled.path);
    ASSERT_TRUE(secondReading.watching());
    RowPipeline rows(r, r.FileLines.size(), unsettled);
    // The rows wait for room meanwhile, their reading still in the first chunk.
    ASSERT_TRUE(secondReading.waitForIt()) << "the second reading never ended";
    size_t handedOn = 0;
    EXPECT_THROW(
        {
            while (std::unique_ptr<RowBatch> batch = rows.next()) {
                handedOn += batch->rows;
                rows.recycle(std::move(batch));
            }
        },
        RowPipeline::NotUtf8);
    EXPECT_LT(handedOn, static_cast<size_t>(lines) / 4) << "of " << lines;
}

TEST_F(LoadPipelineTest, SettingsThatCannotWorkThrowBeforeAnythingIsRead) {
    ClassDataFile fixed;
    fixed.IsFixedWidth = true;
    fixed.IsFixedDefineFieldsStarts = {1, 3};
    fixed.IsFixedDefineFieldsLengths = {2};
    fixed.DelimiterGuessed = ",";
    const QString path = writeFile("fixed.txt", "abcd\nefgh\n");
    EXPECT_THROW(RowPipeline(fixed, 2, source(path)), LoadRefused);
    EXPECT_EQ(fixed.DelimiterGuessed, ",");  // unchanged

    ClassDataFile noHeader = delimited(2);
    EXPECT_THROW(RowPipeline(noHeader, 0, source(writeFile("empty.csv", ""))), std::out_of_range);

    // Workable fixed-width settings make the record Tab-delimited, as the cut lines are.
    fixed.IsFixedDefineFieldsLengths = {2, 2};
    RowPipeline rows(fixed, 2, source(path));
    EXPECT_EQ(fixed.DelimiterGuessed, "\t");
    EXPECT_EQ(fixed.DelimiterGuessedFieldUbound, 1);
    fixed.HeadersInclude = {true, true};
    EXPECT_THROW(drain(rows), std::out_of_range);  // the include entries were taken before they were set
}

TEST_F(LoadPipelineTest, APipelineLeftEarlyStopsItsWorker) {
    // Many batches more than may wait: the worker waits for room when the pipeline goes.
    QByteArray bytes("a,b\n");
    while (bytes.size() < (8 << 20)) bytes += "12345,abcdefghij\n";
    const QString path = writeFile("big.csv", bytes);
    for (int taken : {0, 1, 3}) {
        ClassDataFile r = delimited(2);
        RowPipeline rows(r, r.FileLines.size(), source(path));
        for (int i = 0; i < taken; ++i) {
            std::unique_ptr<RowBatch> batch = rows.next();
            ASSERT_TRUE(batch);
            EXPECT_GT(batch->rows, 0u);
        }
    }  // each pipeline's end must not wait for a worker that waits for room
}

}  // namespace
