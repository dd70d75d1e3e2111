// SPDX-License-Identifier: MIT
// The thread that makes the sound output's calls into SDL: jobs in order, waits that end in
// time however long a job takes, and an end that does not wait for a job that is held up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

#include "SoundThread.h"

namespace {

using Clock = SoundThread::Clock;
using namespace std::chrono_literals;

// A job that holds the thread until it is let go, as a call to a sound server that does not
// answer would.
struct Gate {
    std::promise<void> opened;
    std::shared_future<void> open = opened.get_future().share();
    std::function<void()> job() {
        return [open = open] { open.wait(); };
    }
};

TEST(SoundThread, RunsItsJobsOneAtATimeInTheirOrder) {
    SoundThread& thread = SoundThread::instance();
    std::mutex lock;
    std::vector<int> ran;
    uint64_t last = 0;
    for (int job = 0; job < 50; ++job)
        last = thread.post([&, job] {
            const std::lock_guard<std::mutex> hold(lock);
            ran.push_back(job);
        });
    ASSERT_TRUE(thread.waitFor(last, Clock::now() + 10s));
    std::vector<int> order(50);
    for (int job = 0; job < 50; ++job)
        order[job] = job;
    const std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(ran, order);
}

TEST(SoundThread, WaitsEndInTimeWhileAJobHoldsItUp) {
    SoundThread& thread = SoundThread::instance();
    Gate gate;
    thread.post(gate.job());
    std::atomic<bool> after = false;
    const uint64_t next = thread.post([&] { after = true; });

    const auto start = Clock::now();
    EXPECT_FALSE(thread.waitFor(next, start + 200ms));
    EXPECT_FALSE(thread.waitUntil([&] { return after.load(); }, start + 200ms));
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_FALSE(after) << "a job ran before the one posted ahead of it";
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(thread.heldUp(50ms));
    EXPECT_FALSE(thread.heldUp(10s));
    EXPECT_FALSE(thread.finish(100ms)) << "ended although a job still held it";

    gate.opened.set_value();
    EXPECT_TRUE(thread.waitFor(next, Clock::now() + 10s));
    EXPECT_TRUE(after);
    EXPECT_FALSE(thread.heldUp(0ms));
    EXPECT_TRUE(thread.finish(10s));
    // And it starts again for the next job.
    EXPECT_TRUE(thread.waitFor(thread.post([] {}), Clock::now() + 10s));
}

TEST(SoundThread, RunsATimedJobOnceItsTimeHasComeAndDropsItAtTheEnd) {
    SoundThread& thread = SoundThread::instance();
    thread.waitFor(thread.post([] {}), Clock::now() + 10s); // running
    std::promise<Clock::time_point> ran;
    const auto posted = Clock::now();
    ASSERT_TRUE(thread.postAfter(150ms, [&] { ran.set_value(Clock::now()); }));
    auto when = ran.get_future();
    ASSERT_EQ(when.wait_for(10s), std::future_status::ready);
    EXPECT_GE(when.get() - posted, 150ms);

    std::atomic<bool> late = false;
    ASSERT_TRUE(thread.postAfter(300ms, [&] { late = true; }));
    EXPECT_TRUE(thread.finish(10s));
    EXPECT_FALSE(thread.postAfter(1ms, [] {})) << "a timed job would start no thread";
    std::this_thread::sleep_for(400ms);
    EXPECT_FALSE(late);
}

TEST(SoundThread, LeavesTheEndSignalsToTheProgramsOwnThread) {
    SoundThread& thread = SoundThread::instance();
    std::promise<sigset_t> mask;
    thread.post([&] {
        sigset_t now;
        ::pthread_sigmask(SIG_BLOCK, nullptr, &now);
        mask.set_value(now);
    });
    auto future = mask.get_future();
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    const sigset_t blocked = future.get();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        EXPECT_EQ(sigismember(&blocked, signal), 1) << signal;
    sigset_t mine;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mine);
    EXPECT_EQ(sigismember(&mine, SIGTERM), 0) << "the caller's mask was changed";
}

} // namespace
