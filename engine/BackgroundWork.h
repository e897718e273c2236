#pragma once
// Heavy work of the user-interface thread done on a worker thread instead: the user-interface
// thread waits for it and meanwhile keeps yielding, so the window paints and its timers tick
// (user input waits, so nothing the user does can start while the work runs).

#include "engine/UiYield.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

// Runs `work` on a worker thread while the calling thread waits for it, yielding through `yield`
// every ~10 ms: it has nothing else to do. Returns what the work returned; rethrows what it threw.
// Whatever the work touches must not be touched by what the yields run: the caller's busy state
// (a load in flight) keeps the user's commands away.
template <class Work>
auto RunBesideUi(UiYield& yield, Work&& work) -> std::invoke_result_t<Work&> {
    using Result = std::invoke_result_t<Work&>;
    std::mutex mutex;
    std::condition_variable finished;
    // Atomic beside the mutex: a wait with a time limit goes through pthread_cond_clockwait, whose
    // taking of the mutex again ThreadSanitizer does not see; the flag's own order (release by the
    // worker, acquire by the waiter) is seen, and carries the work's result and error with it.
    std::atomic<bool> done{false};
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result{};

    std::thread worker([&] {
        try {
            if constexpr (std::is_void_v<Result>) work();
            else result.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex);
        done.store(true, std::memory_order_release);
        finished.notify_all();
    });
    // The worker is waited for whatever happens here, even when a yield throws.
    struct Joiner {
        std::thread& thread;
        ~Joiner() { thread.join(); }
    } joiner{worker};

    std::unique_lock<std::mutex> lock(mutex);
    while (!finished.wait_for(lock, std::chrono::milliseconds(10), [&] { return done.load(std::memory_order_acquire); })) {
        lock.unlock();
        yield.now();
        lock.lock();
    }
    lock.unlock();
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<Result>) return std::move(*result);
}
