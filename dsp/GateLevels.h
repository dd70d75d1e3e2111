// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "SliderScales.h"

// The exact sum of s^2 over any number of samples.
__extension__ using SquareSum = unsigned __int128;

// Where the gate opens in a recording, for every gate level the slider can give, by the gate's
// own per-sample rule: a sample opens it when |s| >= gateThreshold(gateDb), with |-32768| =
// 32768. The level view and quavon-render's analyze both take their figures from here.

// The gate slider's positions, 0 (0.0 dB) to 800 (-80.0 dB).
inline constexpr int gatePositionCount = GateScale::positions.highest + 1;

// The threshold of a slider position: gateThreshold(GateScale::decibelsAt(position)).
int32_t gateThresholdAtPosition(int position);

// How high a magnitude reaches on the gate's scale, from 0 (it opens no gate: below 3) to 1 (it
// opens the gate at 0.0 dB: -32768 alone), the height of the highest gate it opens. A column's
// peak stands at or above the gate line of a position exactly when one of its samples opens
// that gate.
double gateScaleHeight(int32_t magnitude);

// The gate line of a slider position on that scale: (801 - position) / 801, so that -80.0 dB
// stands one step above the floor of magnitudes that open nothing.
double gateScaleHeightAtPosition(int position);

// The samples that open a gate, out of how many.
struct GateShare {
    uint64_t open = 0;
    uint64_t samples = 0;

    // The share in hundredths of a percent, truncated toward zero, so 10000 only when every
    // sample opens the gate; 0 without samples.
    uint64_t hundredthsOfPercent() const;
    // That share with two decimals, e.g. "40.72".
    std::string percentText() const;
};

// A recording's levels cut into columns of consecutive samples. With n samples in c columns,
// column k holds the samples from k * n / c (rounded down) up to the next column's first, so
// the columns differ by one sample at most and none is empty.
class LevelProfile {
  public:
    uint32_t columns() const { return static_cast<uint32_t>(peaks_.size()); }
    // All the samples of the columns.
    uint64_t samples() const { return samples_; }

    uint64_t columnSamples(uint32_t column) const { return columnSamples_[column]; }
    // The largest |s| of a column, 0 .. 32768.
    int32_t columnPeak(uint32_t column) const { return peaks_[column]; }
    // The samples of a column that open the gate of a slider position.
    uint64_t columnOpen(uint32_t column, int position) const;
    // The share of a column's samples that open that gate, 0 .. 1.
    double columnShare(uint32_t column, int position) const;

    // Over all the columns.
    GateShare share(int position) const;
    int32_t peak() const;
    // The square root of the mean of s^2 over all samples, 0 without samples.
    double rms() const;

    // Takes on the columns of `more`, which follow these in the recording.
    void append(const LevelProfile& more);

  private:
    friend class LevelCounter;
    uint64_t samples_ = 0;
    std::vector<uint64_t> columnSamples_;
    std::vector<int32_t> peaks_;
    std::vector<SquareSum> squares_; // the sum of s^2 per column
    // Per column, the samples at or above each distinct threshold, lowest threshold first.
    std::vector<uint64_t> atOrAbove_;
};

// Counts a recording's samples into the columns of a LevelProfile as they come, one pass over
// each sample.
class LevelCounter {
  public:
    // A recording of `samples` samples in min(columns, samples) columns, one at least for a
    // recording that has samples.
    LevelCounter(uint64_t samples, uint32_t columns);

    // The next samples of the recording; any beyond its length are left out.
    void add(std::span<const int16_t> samples);

    uint64_t samplesAdded() const { return added_; }
    uint64_t samples() const { return samples_; }
    uint32_t columns() const { return columns_; }
    // Whether every sample has been added.
    bool complete() const { return added_ == samples_; }

    // The columns whose samples are all in, since the last call.
    LevelProfile takeFinishedColumns();

  private:
    uint64_t columnEnd(uint32_t column) const;
    void finishColumn();

    uint64_t samples_;
    uint32_t columns_;
    uint64_t added_ = 0;
    uint32_t column_ = 0; // the column being counted
    // The column being counted: its samples by how many distinct thresholds they reach.
    std::vector<uint64_t> reached_;
    int32_t peak_ = 0;
    SquareSum squares_ = 0;
    LevelProfile finished_;
};
