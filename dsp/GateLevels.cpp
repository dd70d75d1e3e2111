// SPDX-License-Identifier: MIT
#include "GateLevels.h"

#include "Modulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// Tallies each sample by how many distinct gate thresholds its magnitude reaches, then turns the
// tallies into per-column counts that answer for every slider position. One lookup table, built on
// first use, gives the counting and the later queries the same threshold order. LevelCounter fills
// one column at a time and hands finished ones over as a LevelProfile, whose append joins
// successive batches in recording order.
constexpr int32_t fullScale = 32768;

// Widening before the negation gives -32768 the magnitude 32768, which int16_t cannot hold and
// which is the last index of the lookup tables.
int32_t magnitude(int16_t s) {
    const int32_t value = s;
    return value < 0 ? -value : value;
}

// The slider's 801 thresholds as the counting needs them. Several positions share a threshold
// near -80 dB, so a sample is counted once against the distinct thresholds, and each position
// reads the count of its own.
struct GateTable {
    std::vector<int32_t> thresholds; // distinct, lowest first
    std::array<uint16_t, gatePositionCount> rankOfPosition{};
    // Per magnitude 0 .. 32768: how many distinct thresholds it reaches, and the highest gate
    // (lowest position) it opens, gatePositionCount for none.
    std::vector<uint16_t> reached;
    std::vector<uint16_t> highestGate;

    GateTable() : reached(fullScale + 1), highestGate(fullScale + 1, gatePositionCount) {
        std::array<int32_t, gatePositionCount> atPosition{};
        for (int p = 0; p < gatePositionCount; ++p) {
            atPosition[p] = gateThresholdAtPosition(p);
            thresholds.push_back(atPosition[p]);
        }
        std::sort(thresholds.begin(), thresholds.end());
        thresholds.erase(std::unique(thresholds.begin(), thresholds.end()), thresholds.end());
        for (int p = 0; p < gatePositionCount; ++p) {
            // The search hits exactly, since each position's threshold is in the list; positions
            // that share a threshold get the same rank.
            rankOfPosition[p] = static_cast<uint16_t>(
                std::lower_bound(thresholds.begin(), thresholds.end(), atPosition[p]) -
                thresholds.begin());
            // Every threshold of the slider lies within 0 .. 32768.
            uint16_t& highest = highestGate[static_cast<size_t>(atPosition[p])];
            // Among positions sharing a threshold the lowest one wins, whatever the loop order.
            highest = std::min<uint16_t>(highest, static_cast<uint16_t>(p));
        }
        // A magnitude reaches every threshold at or below it, and opens every gate they do.
        uint16_t count = 0;
        for (int32_t m = 0; m <= fullScale; ++m) {
            // The count carries over as m rises, so one pass fills the table. With thresholds 3, 4
            // and 6, magnitude 5 would get the count 2.
            while (count < thresholds.size() && thresholds[count] <= m) {
                ++count;
            }
            reached[m] = count;
            if (m > 0) {
                highestGate[m] = std::min(highestGate[m], highestGate[m - 1]);
            }
        }
    }
};

const GateTable& gateTable() {
    // Initialised once even if several threads arrive together, and constant afterwards, so
    // readers need no lock.
    static const GateTable table;
    return table;
}

} // namespace

int32_t gateThresholdAtPosition(int position) {
    return gateThreshold(GateScale::decibelsAt(position));
}

double gateScaleHeight(int32_t magnitude) {
    const uint16_t highest = gateTable().highestGate[std::clamp(magnitude, 0, fullScale)];
    return highest == gatePositionCount ? 0.0 : gateScaleHeightAtPosition(highest);
}

double gateScaleHeightAtPosition(int position) {
    return static_cast<double>(gatePositionCount - position) / gatePositionCount;
}

uint64_t GateShare::hundredthsOfPercent() const {
    if (samples == 0) {
        return 0;
    }
    // The product is taken in 128 bits because open * 10000 can pass 2^64. Dividing last keeps the
    // precision: 2 of 3 samples give 6666.
    return static_cast<uint64_t>(static_cast<SquareSum>(open) * 10000 / samples);
}

std::string GateShare::percentText() const {
    const uint64_t hundredths = hundredthsOfPercent();
    char text[32];
    // The padding keeps a leading zero in the decimals: 4007 becomes "40.07", not "40.7".
    std::snprintf(text, sizeof text, "%llu.%02llu",
                  static_cast<unsigned long long>(hundredths / 100),
                  static_cast<unsigned long long>(hundredths % 100));
    return text;
}

uint64_t LevelProfile::columnOpen(uint32_t column, int position) const {
    const GateTable& table = gateTable();
    // Each column owns a run of thresholds.size() entries, indexed by rank. Neither column nor
    // position is checked, so both must be in range.
    return atOrAbove_[size_t{column} * table.thresholds.size() + table.rankOfPosition[position]];
}

double LevelProfile::columnShare(uint32_t column, int position) const {
    return static_cast<double>(columnOpen(column, position)) /
           static_cast<double>(columnSamples_[column]);
}

GateShare LevelProfile::share(int position) const {
    const GateTable& table = gateTable();
    const size_t stride = table.thresholds.size();
    GateShare share{0, samples_};
    const uint64_t* open = atOrAbove_.data() + table.rankOfPosition[position];
    for (uint32_t c = 0; c < columns(); ++c) {
        share.open += open[c * stride];
    }
    return share;
}

int32_t LevelProfile::peak() const {
    return peaks_.empty() ? 0 : *std::max_element(peaks_.begin(), peaks_.end());
}

double LevelProfile::rms() const {
    if (samples_ == 0) {
        return 0.0;
    }
    SquareSum total = 0;
    for (const SquareSum squares : squares_) {
        total += squares;
    }
    // Dividing the grand total weights every sample equally; averaging the columns' own figures
    // would not, as their sizes can differ by one.
    return std::sqrt(static_cast<double>(total) / static_cast<double>(samples_));
}

// All the vectors must grow together: columns() is taken from peaks_, and atOrAbove_ is addressed
// by column number.
void LevelProfile::append(const LevelProfile& more) {
    samples_ += more.samples_;
    columnSamples_.insert(columnSamples_.end(), more.columnSamples_.begin(),
                          more.columnSamples_.end());
    peaks_.insert(peaks_.end(), more.peaks_.begin(), more.peaks_.end());
    squares_.insert(squares_.end(), more.squares_.begin(), more.squares_.end());
    atOrAbove_.insert(atOrAbove_.end(), more.atOrAbove_.begin(), more.atOrAbove_.end());
}

// Without samples there are 0 columns, so add() never enters its loop and columnEnd() never
// divides by zero. The extra tally slot is for samples that reach no threshold.
LevelCounter::LevelCounter(uint64_t samples, uint32_t columns)
    : samples_(samples),
      columns_(static_cast<uint32_t>(std::min<uint64_t>(std::max<uint32_t>(columns, 1), samples))),
      reached_(gateTable().thresholds.size() + 1) {}

uint64_t LevelCounter::columnEnd(uint32_t column) const {
    // For 10 samples in 3 columns the ends are 3, 6 and 10. The last end always equals samples_.
    return static_cast<uint64_t>(static_cast<SquareSum>(column + 1) * samples_ / columns_);
}

// The recording may be split between calls at any point; an unfinished column's tallies, peak and
// squares wait in the members for the next call.
void LevelCounter::add(std::span<const int16_t> samples) {
    const uint16_t* const reachedBy = gateTable().reached.data();
    uint64_t* const reached = reached_.data();
    size_t at = 0;
    while (at < samples.size() && column_ < columns_) {
        const uint64_t end = columnEnd(column_);
        const size_t count =
            static_cast<size_t>(std::min<uint64_t>(samples.size() - at, end - added_));
        // A stretch of at most 2^33 samples keeps its sum of s^2 (each at most 2^30) in 64 bits.
        for (size_t done = 0; done < count;) {
            const size_t stretch = std::min<size_t>(count - done, size_t{1} << 33);
            int32_t peak = peak_;
            uint64_t squares = 0;
            for (const int16_t s : samples.subspan(at + done, stretch)) {
                const int32_t m = magnitude(s);
                // One increment per sample is enough here; finishColumn() later spreads it over
                // all the thresholds reached.
                ++reached[reachedBy[m]];
                peak = std::max(peak, m);
                squares += static_cast<uint64_t>(m * m);
            }
            peak_ = peak;
            squares_ += squares;
            done += stretch;
        }
        at += count;
        added_ += count;
        if (added_ == end) {
            finishColumn();
        }
    }
}

void LevelCounter::finishColumn() {
    const uint64_t first = column_ == 0 ? 0 : columnEnd(column_ - 1);
    finished_.samples_ += added_ - first;
    finished_.columnSamples_.push_back(added_ - first);
    finished_.peaks_.push_back(peak_);
    finished_.squares_.push_back(squares_);
    // The samples at or above threshold r are those that reach more than r thresholds.
    const size_t thresholds = reached_.size() - 1;
    const size_t start = finished_.atOrAbove_.size();
    finished_.atOrAbove_.resize(start + thresholds);
    uint64_t above = 0;
    // Summing from the top down turns tallies into counts. If 5, 2 and 1 samples reach 0, 1 and 2
    // thresholds, rank 1 gets 1 and rank 0 gets 3.
    for (size_t r = thresholds; r-- > 0;) {
        above += reached_[r + 1];
        finished_.atOrAbove_[start + r] = above;
    }
    std::fill(reached_.begin(), reached_.end(), 0);
    peak_ = 0;
    squares_ = 0;
    ++column_;
}

LevelProfile LevelCounter::takeFinishedColumns() {
    LevelProfile taken = std::move(finished_);
    // Moving leaves the plain samples_ count as it was, so without this reset the next batch would
    // include the samples already handed over.
    finished_ = LevelProfile();
    return taken;
}
