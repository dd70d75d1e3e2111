// SPDX-License-Identifier: MIT
#pragma once

// Internal to the signal engine: one period of a per-index value, laid out for block loops.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The period the index steps through. A frequency without a period keeps the index at 0, which
// behaves as a period of one sample.
inline int32_t steppingPeriod(int32_t periodSamples) {
    return std::max<int32_t>(periodSamples, 1);
}

// Longer periods (only below 1 Hz) are not kept in a table; the callers work those out directly.
inline constexpr int32_t longestTabledPeriod = 1 << 16;

// From any index a block loop reads this many values straight on without a wrap, so that a block
// of that size is one pass even when the period is only a few samples.
inline constexpr size_t tableRun = 8192;

// The values for index 1, 2, ..., period - 1, 0, 1, ...: the values that follow index i start at
// entry i and run on for tableRun entries. valueAt is called once for each index of the period.
template <typename T, typename ValueAt>
std::vector<T> buildPeriodTable(int32_t period, ValueAt valueAt) {
    if (period <= 0 || period > longestTabledPeriod) {
        return {};
    }
    const size_t length = static_cast<size_t>(period);
    std::vector<T> onePeriod(length);
    for (size_t i = 0; i < length; ++i) {
        onePeriod[i] = valueAt(static_cast<int32_t>(i));
    }
    std::vector<T> table(length - 1 + tableRun);
    for (size_t j = 0; j < table.size(); ++j) {
        table[j] = onePeriod[(j + 1) % length];
    }
    return table;
}
