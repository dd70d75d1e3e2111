// SPDX-License-Identifier: MIT
#include "JobStop.h"

namespace {

volatile std::sig_atomic_t ends = 0;
volatile std::sig_atomic_t giveUps = 0;

} // namespace

JobStop::JobStop() : endsBefore_(ends), giveUpsBefore_(giveUps) {}

bool JobStop::requested() const {
    return ending() || giveUps != giveUpsBefore_;
}

bool JobStop::ending() const {
    return ends != endsBefore_;
}

void JobStop::endAll() {
    ends = ends + 1;
}

void JobStop::giveUpWaiting() {
    giveUps = giveUps + 1;
}
