// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// How far a long sample-by-sample job has got, as a bar of 0..1000.
//
// After each sample the job reports (done, total), done counted from 1. The bar moves only on
// samples where q = done x 1000.0 / total lies within 0.0001 of k = floor(done x 1000 / total);
// it is then set to k. So the number of steps a job shows depends on its length: 441000 samples
// show every step, 44101 samples only 99, 198, 297, 396 and 1000.
std::optional<int> progressPosition(uint32_t done, uint32_t total);

// The same rule for a job that works in blocks: report(done) after a block whose last sample is
// `done` calls setPosition for every position progressPosition would have set for the samples of
// that block, in order, without testing each sample. A position that the per-sample rule would
// set on several samples in a row (jobs past 10,000,000 samples) is set once: setting it again
// shows nothing new. `done` beyond the total counts as the total; setPosition may be empty.
class ProgressSteps {
  public:
    ProgressSteps(uint32_t total, std::function<void(int position)> setPosition);
    void report(uint32_t done);

  private:
    uint32_t total_;
    std::function<void(int)> setPosition_;
    int nextStep_ = 0; // the lowest position not yet considered
};
