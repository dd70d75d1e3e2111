// SPDX-License-Identifier: MIT
#include "SoundThread.h"

#include <csignal>
#include <memory>
#include <system_error>

#include <pthread.h>

std::thread threadWithoutEndSignals(std::function<void()>& body) {
    sigset_t ends;
    sigset_t before;
    sigemptyset(&ends);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&ends, signal);
    // The new thread takes the mask it is started with; this one gets its own back.
    ::pthread_sigmask(SIG_BLOCK, &ends, &before);
    // Held apart from the thread, so that it is still there when no thread could be started.
    auto held = std::make_shared<std::function<void()>>(std::move(body));
    std::thread thread;
    try {
        thread = std::thread([held] { (*held)(); });
    } catch (const std::system_error&) {
        body = std::move(*held);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread;
}

SoundThread& SoundThread::instance() {
    // Never destroyed: at the program's end the thread may still be held up in a job, and a
    // destructor would wait for it.
    static SoundThread* thread = new SoundThread;
    return *thread;
}

uint64_t SoundThread::post(std::function<void()> job) {
    std::unique_lock<std::mutex> hold(lock_);
    if (!running_) {
        if (thread_.joinable())
            thread_.join(); // one that ended by finish
        ending_ = false;
        std::function<void()> body = [this] { run(); };
        thread_ = threadWithoutEndSignals(body);
        if (!thread_.joinable())
            return runHere(std::move(job), hold);
        running_ = true;
    }
    jobs_.push_back(std::move(job));
    const uint64_t ticket = ++posted_;
    wake_.notify_one();
    return ticket;
}

uint64_t SoundThread::runHere(std::function<void()> job, std::unique_lock<std::mutex>& hold) {
    // No thread to be had: the job runs on the caller's, the only one then to enter SDL. A sound
    // server that does not answer holds the caller up meanwhile.
    const uint64_t ticket = ++posted_;
    inJob_ = true;
    jobStarted_ = Clock::now();
    hold.unlock();
    job();
    job = nullptr;
    hold.lock();
    inJob_ = false;
    ++ran_;
    done_.notify_all();
    return ticket;
}

bool SoundThread::postAfter(Clock::duration delay, std::function<void()> job) {
    std::unique_lock<std::mutex> hold(lock_);
    if (!running_ || ending_)
        return false; // nothing runs timed jobs now, and no timed job starts the thread
    timed_.emplace(Clock::now() + delay, std::move(job));
    wake_.notify_one();
    return true;
}

bool SoundThread::waitFor(uint64_t ticket, Clock::time_point deadline) {
    std::unique_lock<std::mutex> hold(lock_);
    return done_.wait_until(hold, deadline, [&] { return ran_ >= ticket; });
}

bool SoundThread::waitUntil(const std::function<bool()>& ready, Clock::time_point deadline) {
    std::unique_lock<std::mutex> hold(lock_);
    return done_.wait_until(hold, deadline, ready);
}

bool SoundThread::heldUp(Clock::duration limit) const {
    std::unique_lock<std::mutex> hold(lock_);
    return inJob_ && Clock::now() - jobStarted_ > limit;
}

bool SoundThread::finish(Clock::duration within) {
    std::unique_lock<std::mutex> hold(lock_);
    if (!running_)
        return true;
    if (inJob_ && Clock::now() - jobStarted_ > within)
        return false; // held up already: no use waiting
    ending_ = true;
    timed_.clear();
    wake_.notify_one();
    if (!done_.wait_for(hold, within, [&] { return !running_; }))
        return false;
    hold.unlock();
    thread_.join();
    return true;
}

void SoundThread::run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        std::function<void()> job;
        bool ticketed = false;
        if (!jobs_.empty()) {
            job = std::move(jobs_.front());
            jobs_.pop_front();
            ticketed = true;
        } else if (!timed_.empty() && timed_.begin()->first <= Clock::now()) {
            job = std::move(timed_.begin()->second);
            timed_.erase(timed_.begin());
        } else if (ending_) {
            break;
        } else if (!timed_.empty()) {
            // A copy: the job may be dropped (finish) while this waits.
            const Clock::time_point next = timed_.begin()->first;
            wake_.wait_until(hold, next);
            continue;
        } else {
            wake_.wait(hold);
            continue;
        }
        inJob_ = true;
        jobStarted_ = Clock::now();
        hold.unlock();
        job();
        job = nullptr; // what it held goes before the waiters hear of it
        hold.lock();
        inJob_ = false;
        if (ticketed)
            ++ran_;
        done_.notify_all();
    }
    running_ = false;
    done_.notify_all();
}
