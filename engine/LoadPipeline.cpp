/*
 * Reads a file on a worker thread and hands its rows to the caller in batches. The Worker reads
 * lines, joining quoted records when a record delimiter is set, drops the header, and prepares
 * each line. It packs the included values into a RowBatch and pushes full batches onto a bounded
 * queue. The caller takes batches with next() and returns them with recycle(); mutex_ and changed_
 * guard full_, empty_, done_ and error_. lineAccount and skippedLog give results only once the
 * worker has called finish.
 */
#include "engine/LoadPipeline.h"

#include "engine/LinePreparation.h"
#include "engine/QuotedRecords.h"
#include "engine/SqlLog.h"

#include <stdexcept>

// The worker's side: everything it reads is its own copy, taken on the caller's thread.
class RowPipeline::Worker {
public:
    // An encoding given here wins, then the one the source settled; with neither, run starts the
    // look ahead. The preparer is built on the caller's thread, so its refusals throw from the
    // RowPipeline constructor before any thread starts.
    Worker(RowPipeline& owner, ClassDataFile& record, size_t lineCount, const RowSource& source,
           std::optional<TextLines::Encoding> encoding)
        : owner_(owner),
          source_(source),
          encoding_(encoding ? encoding : source.encodingSettled ? std::optional(source.encoding) : std::nullopt),
          preparer_(record, lineCount, log_),
          include_(record.HeadersInclude),
          skipHeader_(record.HasHeadersAtLineZero) {}

    void run() {
        // A file whose head was plain ASCII may still turn out to be Windows-1252: a second
        // reading races ahead of the rows only to find out, so that the rows inserted before the
        // file is read again are few.
        std::thread lookAhead;
        if (!encoding_) lookAhead = std::thread([this] { lookForWindows1252(); });
        try {
            read();
            // An exception from read becomes error_, rethrown to the caller by next() on its own
            // thread.
            owner_.finish(nullptr);
        } catch (...) {
            owner_.finish(std::current_exception());
        }
        // Setting readDone_ makes the look ahead's settling predicate false, so the join does not
        // wait for a whole second reading.
        readDone_ = true;
        if (lookAhead.joinable()) lookAhead.join();
    }

    SqlLog log_;  // the lines left out, before anything else is made
    const LinePreparer::Account& lineAccount() const { return preparer_.account(); }

private:
    void lookForWindows1252() {
        try {
            TextLines::Reader reader(source_.path);
            std::vector<std::string_view> lines;
            // A Restart on the first chunk, or settling on Windows-1252, marks the file as not
            // UTF-8; read then throws NotUtf8 at its next chunk.
            if (reader.next(lines) == TextLines::Reader::Step::Restart ||
                reader.settleEncoding(nullptr, [this] { return !readDone_ && !owner_.stopping(); }) ==
                    TextLines::Encoding::Windows1252)
                notUtf8_ = true;
        } catch (...) {
            // The rows' own reading meets and reports whatever went wrong.
        }
    }

    void read() {
        TextLines::Reader reader(source_.path, encoding_);
        std::optional<QuotedRecords::Joiner> joiner;
        if (!source_.recordDelimiter.empty()) joiner.emplace(source_.recordDelimiter);
        batch_ = owner_.emptyBatch();
        auto onRecord = [this](std::string_view record) { take(record); };

        std::vector<std::string_view> lines;
        for (;;) {
            // Checked once per chunk of lines, so a stop or a finding of the look ahead ends the
            // read within one chunk.
            if (stopped_ || owner_.stopping()) return;
            if (notUtf8_) throw NotUtf8();
            const TextLines::Reader::Step step = reader.next(lines);
            if (step == TextLines::Reader::Step::Restart) {
                // A file read in a given encoding is not what it was when that was settled.
                if (encoding_) throw TextLines::FileChangedError(source_.path);
                throw NotUtf8();
            }
            for (std::string_view line : lines) {
                if (joiner) joiner->add(line, onRecord);
                else take(line);
                if (stopped_) return;
            }
            if (step == TextLines::Reader::Step::End) break;
        }
        // Passes on whatever record the joiner still holds, such as one whose quote never closed.
        if (joiner) joiner->finish(onRecord);
        if (stopped_) return;
        // The read is refused if the file changed against the stamp it was settled with.
        TextLines::checkUnchanged(source_.path, source_.stamp);
        // Called only after the whole file was given, so the counts past the first 1,000 are
        // complete.
        preparer_.finish();
        if (batch_->rows > 0) owner_.handOn(std::move(batch_));
    }

    // One record of the file: prepared, and its included values added to the batch.
    void take(std::string_view record) {
        if (stopped_) return;
        // The first record is the header line: it is dropped before the preparer sees it.
        if (skipHeader_) {
            skipHeader_ = false;
            return;
        }
        const std::vector<std::string_view>* fields = preparer_.prepare(record);
        // With dropRows_ set, lines are still prepared so the account keeps counting, but no row
        // is stored.
        if (!fields || owner_.dropRows_.load(std::memory_order_relaxed)) return;
        // For example, four fields with include {1,0,1,1} give positions 0, 2, 3 and a width of 3.
        if (!positionsSettled_) {
            // Settled at the first row kept: every row kept has as many fields.
            for (size_t j = 0; j < fields->size(); ++j) {
                if (j >= static_cast<size_t>(include_.size())) throw std::out_of_range("column without an include entry");
                if (include_[static_cast<qsizetype>(j)]) positions_.push_back(j);
            }
            positionsSettled_ = true;
        }
        RowBatch& batch = *batch_;
        batch.width = positions_.size();
        for (size_t j : positions_) {
            batch.text.append(StoredValue((*fields)[j], buffer_));
            // ends holds cumulative offsets into text: field k of the batch spans ends[k-1] to
            // ends[k].
            batch.ends.push_back(batch.text.size());
        }
        ++batch.rows;
        // The size counts the text plus the end offsets; a false handOn means the pipeline is
        // stopping.
        if (batch.text.size() + batch.ends.size() * sizeof(size_t) >= kBatchBytes) {
            if (!owner_.handOn(std::move(batch_))) {
                stopped_ = true;
                return;
            }
            batch_ = owner_.emptyBatch();
        }
    }

    RowPipeline& owner_;
    const RowSource source_;
    const std::optional<TextLines::Encoding> encoding_;
    LinePreparer preparer_;
    const QList<bool> include_;
    bool skipHeader_;
    bool positionsSettled_ = false;
    std::vector<size_t> positions_;
    std::unique_ptr<RowBatch> batch_;
    std::string buffer_;
    bool stopped_ = false;
    std::atomic<bool> notUtf8_{false};   // found by the look ahead
    std::atomic<bool> readDone_{false};  // the look ahead is no longer needed
};

RowPipeline::RowPipeline(ClassDataFile& record, size_t lineCount, const RowSource& source,
                         std::optional<TextLines::Encoding> encoding)
    : worker_(std::make_unique<Worker>(*this, record, lineCount, source, encoding)) {
    // Started only after worker_ is fully built, since the thread uses it at once.
    thread_ = std::thread([this] { worker_->run(); });
}

RowPipeline::~RowPipeline() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so a handOn waiting on changed_ cannot miss it.
        stop_.store(true, std::memory_order_relaxed);
    }
    changed_.notify_all();
    thread_.join();
}

std::unique_ptr<RowBatch> RowPipeline::emptyBatch() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (empty_.empty()) return std::make_unique<RowBatch>();
    std::unique_ptr<RowBatch> batch = std::move(empty_.back());
    empty_.pop_back();
    return batch;
}

bool RowPipeline::handOn(std::unique_ptr<RowBatch> batch) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Back-pressure: the worker blocks while kBatchesWaiting full batches are queued.
    changed_.wait(lock, [&] { return full_.size() < kBatchesWaiting || stopping(); });
    if (stopping()) return false;
    full_.push_back(std::move(batch));
    changed_.notify_all();
    return true;
}

void RowPipeline::finish(std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = error;
    done_ = true;
    changed_.notify_all();
}

std::unique_ptr<RowBatch> RowPipeline::next() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Queued batches are delivered before done_ is reported, so every row handed on arrives before
    // an error is rethrown.
    changed_.wait(lock, [&] { return !full_.empty() || done_; });
    if (!full_.empty()) {
        std::unique_ptr<RowBatch> batch = std::move(full_.front());
        full_.pop_front();
        // Wakes a worker blocked in handOn now that the queue has room.
        changed_.notify_all();
        return batch;
    }
    if (error_) std::rethrow_exception(error_);
    return nullptr;
}

void RowPipeline::recycle(std::unique_ptr<RowBatch> batch) {
    if (!batch) return;
    batch->clear();
    std::lock_guard<std::mutex> lock(mutex_);
    // At most kBatchesWaiting + 1 spare batches are kept; any others are freed.
    if (empty_.size() <= kBatchesWaiting) empty_.push_back(std::move(batch));
}

LinePreparer::Account RowPipeline::lineAccount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The worker's account no longer changes once done_ is set, so the copy taken then is final;
    // before that an empty Account is returned.
    return done_ ? worker_->lineAccount() : LinePreparer::Account();
}

QStringList RowPipeline::skippedLog() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_ ? worker_->log_.lines() : QStringList();
}
