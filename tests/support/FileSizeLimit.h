#pragma once
// A full disk for tests: while a FileSizeLimit lives, the process may not make any file longer
// than the given number of bytes. A write past the limit fails ("File too large") the way a write
// on a full disk fails, buffered writes included, and the process goes on, as SIGXFSZ is ignored
// meanwhile (as the program ignores it from its start, FileWrite::prepareProcess). The old limit
// and the old handling of the signal come back when it goes.

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

// Runs the work with files limited to `bytes` bytes and returns what it returns.
template <typename Work>
decltype(auto) withFileSizeLimit(rlim_t bytes, Work&& work) {
    FileSizeLimit limit(bytes);
    return work();
}
