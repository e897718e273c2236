#pragma once
// The rows of one data file on their way into its table. A worker thread reads the file chunk by
// chunk, decodes it, joins quoted line breaks into records, leaves out the header line, prepares
// each line (LinePreparer) and splits it into the values of the included columns, and hands the
// rows on in batches while the rows before them are being inserted. Only a few batches wait at a
// time, so the file's text is never held whole: memory stays that of the table.

#include "engine/ClassDataFile.h"
#include "engine/LinePreparation.h"
#include "engine/TextLines.h"

#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Rows of values, held in one text: row r's values are values [r * width, (r + 1) * width).
struct RowBatch {
    std::string text;         // the values, one after another
    std::vector<size_t> ends;  // where each value ends in text
    size_t rows = 0;
    size_t width = 0;          // values per row

    std::string_view value(size_t row, size_t k) const {
        const size_t i = row * width + k;
        const size_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(text).substr(begin, ends[i] - begin);
    }
    void clear() {
        text.clear();
        ends.clear();
        rows = 0;
    }
};

// Where a file's rows come from: the file, how its head was read, and whether its lines are
// joined into records.
struct RowSource {
    QString path;
    TextLines::Encoding encoding = TextLines::Encoding::Utf8;
    // False when only ASCII was seen in the head: a later byte may make the file Windows-1252.
    bool encodingSettled = false;
    // The file as it was when its head was read: if it changed since, the rows are not loaded.
    TextLines::FileStamp stamp;
    // Comma or Tab when a quoted field may hold line breaks (QuotedRecords); empty for plain lines.
    std::string recordDelimiter;
};

class RowPipeline {
public:
    // The file turned out not to be UTF-8 though its head was: every row handed out so far was
    // decoded wrongly, and the file is to be read again as Windows-1252. While the encoding is not
    // settled a second reading races ahead of the rows to find this out early.
    class NotUtf8 : public std::exception {
    public:
        const char* what() const noexcept override { return "the file is not UTF-8"; }
    };

    // Takes what it needs of the record's settings (a fixed-width record's delimiter becomes
    // Tab, see LinePreparer; settings that cannot be carried out throw std::out_of_range) and
    // starts reading on a worker thread. `lineCount` is the number of lines the record's head
    // holds. With `encoding` the file is read in that encoding, else in the source's.
    RowPipeline(ClassDataFile& record, size_t lineCount, const RowSource& source,
                std::optional<TextLines::Encoding> encoding = std::nullopt);
    // Stops the worker (at its next chunk or batch) and waits for it.
    ~RowPipeline();
    RowPipeline(const RowPipeline&) = delete;
    RowPipeline& operator=(const RowPipeline&) = delete;

    // The next batch of rows, in file order, waiting for it; null after the last. Throws what
    // the reading threw once the batches before it were handed out: NotUtf8,
    // TextLines::FileChangedError when the file changed since its head was read,
    // std::runtime_error when it cannot be read, std::out_of_range when a row has a column
    // without an include entry.
    std::unique_ptr<RowBatch> next();
    // Gives a batch back for the worker to fill again.
    void recycle(std::unique_ptr<RowBatch> batch);
    // From now on the lines are still prepared (so every line left out is logged) but no longer
    // handed on as rows.
    void dropRows() { dropRows_.store(true, std::memory_order_relaxed); }
    // The SQL log entries of the lines left out, in file order: complete once next() returned
    // null.
    QStringList skippedLog() const;
    // What became of the file's data lines (LinePreparer::Account): complete once next() returned
    // null; empty before.
    LinePreparer::Account lineAccount() const;

    // A batch is handed on once its text reaches this size; this many wait at most.
    static constexpr size_t kBatchBytes = 256 << 10;
    static constexpr size_t kBatchesWaiting = 4;

private:
    class Worker;

    // Worker side: a batch to fill, and handing a full one on; false when the pipeline stops.
    std::unique_ptr<RowBatch> emptyBatch();
    bool handOn(std::unique_ptr<RowBatch> batch);
    void finish(std::exception_ptr error);
    bool stopping() const { return stop_.load(std::memory_order_relaxed); }

    std::unique_ptr<Worker> worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> dropRows_{false};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<RowBatch>> full_;
    std::vector<std::unique_ptr<RowBatch>> empty_;
    bool done_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};
