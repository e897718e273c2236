// Work done on a worker thread while the user-interface thread waits and keeps yielding.

#include "engine/BackgroundWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

TEST(BackgroundWorkTest, TheCallerYieldsUntilTheWorkIsDone) {
    // The work ends only once the caller has yielded three times, so a caller that only waited
    // would never see it end.
    std::atomic<int> yields{0};
    std::thread::id yieldedOn;
    UiYield yield([&] {
        yieldedOn = std::this_thread::get_id();
        ++yields;
    });
    std::thread::id workedOn;
    const std::string result = RunBesideUi(yield, [&] {
        workedOn = std::this_thread::get_id();
        while (yields.load() < 3) std::this_thread::yield();
        return std::string("done");
    });
    EXPECT_EQ(result, "done");
    EXPECT_GE(yields.load(), 3);
    EXPECT_EQ(yieldedOn, std::this_thread::get_id());  // the yields run on the caller's thread
    EXPECT_NE(workedOn, std::this_thread::get_id());
}

TEST(BackgroundWorkTest, WhatTheWorkThrowsReachesTheCaller) {
    UiYield yield;
    EXPECT_THROW(RunBesideUi(yield, [] { throw std::out_of_range("no such line"); }), std::out_of_range);
    int runs = 0;
    RunBesideUi(yield, [&] { ++runs; });  // work without a result
    EXPECT_EQ(runs, 1);
}

TEST(BackgroundWorkTest, AYieldThatThrowsStillWaitsForTheWork) {
    std::atomic<bool> finished{false};
    std::atomic<bool> thrown{false};
    UiYield yield([&] {
        thrown = true;
        throw std::runtime_error("the window went away");
    });
    EXPECT_THROW(RunBesideUi(yield,
                             [&] {
                                 while (!thrown.load()) std::this_thread::yield();
                                 finished = true;
                             }),
                 std::runtime_error);
    EXPECT_TRUE(finished.load());  // the worker was waited for before the error went on
}

}  // namespace
