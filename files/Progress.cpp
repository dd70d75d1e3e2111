// SPDX-License-Identifier: MIT
#include "Progress.h"

#include <algorithm>
#include <cmath>
#include <utility>

std::optional<int> progressPosition(uint32_t done, uint32_t total) {
    if (total == 0) {
        return std::nullopt;
    }
    const double q = static_cast<double>(done) * 1000.0 / static_cast<double>(total);
    const uint64_t k = static_cast<uint64_t>(done) * 1000 / total;
    if (std::fabs(q - static_cast<double>(k)) < 0.0001) {
        return static_cast<int>(k);
    }
    return std::nullopt;
}

ProgressSteps::ProgressSteps(uint32_t total, std::function<void(int position)> setPosition)
    : total_(total), setPosition_(std::move(setPosition)) {}

// Within the samples whose per-mille floor is k, q grows with the sample number, so it is
// closest to k at the first of them, i_k = ceil(k x n / 1000). Position k is therefore set by
// some sample of the block exactly when the per-sample rule holds at i_k. A position that the
// per-sample rule would set on several samples in a row is set once.
void ProgressSteps::report(uint32_t done) {
    if (total_ == 0) {
        return;
    }
    const uint64_t n = total_;
    const uint64_t last = std::min<uint64_t>(done, n) * 1000 / n;
    for (; static_cast<uint64_t>(nextStep_) <= last; ++nextStep_) {
        const uint64_t k = static_cast<uint64_t>(nextStep_);
        // Samples are counted from 1, so position 0 can only be met at the first sample.
        const uint64_t first = std::max<uint64_t>((k * n + 999) / 1000, 1);
        // With fewer than 1000 samples some positions are skipped over by every sample.
        if (first * 1000 / n != k) {
            continue;
        }
        const std::optional<int> position = progressPosition(static_cast<uint32_t>(first), total_);
        if (position && setPosition_) {
            setPosition_(*position);
        }
    }
}
