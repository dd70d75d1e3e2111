// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

// Starts `body` on a thread of its own with the end signals blocked, as the sound thread and the
// threads SDL starts have them, so that the signals always reach the program's own thread, and
// takes it. When the system gives no thread (too many, no memory), gives an unjoinable thread and
// leaves `body` with the caller, to be run some other way.
std::thread threadWithoutEndSignals(std::function<void()>& body);

// The one thread that makes the sound output's calls into SDL: jobs run one at a time, in the
// order they were posted, so SDL is never entered from two threads at once, and a sound server
// that does not answer holds up this thread alone, never the one that posted. The end signals
// are blocked on it (and so on the threads SDL starts from it): they always reach the program's
// own thread.
class SoundThread {
  public:
    using Clock = std::chrono::steady_clock;

    // The process's one sound thread, started by the first job.
    static SoundThread& instance();

    // Runs `job` after every job posted before it; gives its ticket for waitFor.
    uint64_t post(std::function<void()> job);
    // Runs `job` once `delay` has passed, between the others. It has no ticket. False (and
    // nothing is kept) when the thread is not running or is ending.
    bool postAfter(Clock::duration delay, std::function<void()> job);

    // Waits until the job with `ticket` (and so every one before it) has run, at most until
    // `deadline`. True when it has.
    bool waitFor(uint64_t ticket, Clock::time_point deadline);
    // Waits until `ready` holds, asking again after each job, at most until `deadline`.
    bool waitUntil(const std::function<bool()>& ready, Clock::time_point deadline);

    // Whether the job running now has been running for longer than `limit`: the thread is held
    // up (by a sound server that does not answer), and waiting for it would only hold up the
    // caller as well.
    bool heldUp(Clock::duration limit) const;

    // Ends the thread once the jobs posted so far have run; timed jobs still waiting are dropped.
    // True when it has ended within `within`; false when a job still holds it up. A later post
    // starts it again.
    bool finish(Clock::duration within);

  private:
    SoundThread() = default;
    void run();
    uint64_t runHere(std::function<void()> job, std::unique_lock<std::mutex>& hold);

    mutable std::mutex lock_;
    std::condition_variable wake_; // the thread: a job came, or it is to end
    std::condition_variable done_; // the waiters: a job has run
    std::deque<std::function<void()>> jobs_;
    std::multimap<Clock::time_point, std::function<void()>> timed_;
    uint64_t posted_ = 0;
    uint64_t ran_ = 0;
    bool running_ = false; // a thread is there
    bool ending_ = false;
    Clock::time_point jobStarted_{}; // while a job runs
    bool inJob_ = false;
    std::thread thread_;
};
