// SPDX-License-Identifier: MIT
#include "JobStop.h"

#include <atomic>

namespace {

// Counted in a signal handler and read on any thread: only a lock-free atomic is safe in both.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> ends = 0;
std::atomic<int> giveUps = 0;

} // namespace

JobStop::JobStop() : endsBefore_(ends), giveUpsBefore_(giveUps) {}

bool JobStop::requested() const {
    return ending() || giveUps != giveUpsBefore_;
}

bool JobStop::ending() const {
    return ends != endsBefore_;
}

void JobStop::endAll() {
    ++ends;
}

bool JobStop::endAsked() {
    return ends != 0;
}

void JobStop::giveUpWaiting() {
    ++giveUps;
}
