// SPDX-License-Identifier: MIT
#include "Progress.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <random>
#include <vector>

namespace {

// The positions the rule sets when tested after every sample, in order.
std::vector<int> perSamplePositions(uint32_t total) {
    std::vector<int> positions;
    for (uint32_t done = 1; done <= total; ++done) {
        // This asks whether there is a position, not whether it is nonzero, so step 0 of a very
        // long job is kept.
        if (const std::optional<int> position = progressPosition(done, total)) {
            positions.push_back(*position);
        }
    }
    return positions;
}

// The same with a repeat of the position just set left out: setting it again shows nothing.
std::vector<int> withoutRepeats(std::vector<int> positions) {
    // Only neighbouring repeats are removed, which is enough because the positions rise with the
    // samples done.
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

// Reports the running total after each block, as a job does. The last block is cut to what is
// left: 44101 samples in blocks of 4096 make ten full blocks and one of 3141. Taking the smaller
// value also keeps the sum from passing the total.
std::vector<int> blockPositions(uint32_t total, uint32_t block) {
    std::vector<int> positions;
    ProgressSteps steps(total, [&](int position) { positions.push_back(position); });
    for (uint32_t done = 0; done < total;) {
        done += std::min(block, total - done);
        steps.report(done);
    }
    return positions;
}

// Step 0 is absent: in a job of 441000 samples the first sample is already too far above it to
// show it.
std::vector<int> oneToThousand() {
    std::vector<int> all(1000);
    std::iota(all.begin(), all.end(), 1);
    return all;
}

} // namespace

TEST(ProgressPosition, MovesOnlyWhereThePerMilleValueIsAlmostWhole) {
    struct Case {
        uint32_t done;
        uint32_t total;
        std::optional<int> position;
    };
    // The rows without a position mostly sit one sample beside a hit: of 441000 samples, 441 give
    // exactly 1, while 440 give 0.9977 and 442 give 1.0023.
    const Case cases[] = {
        {1, 1, 1000},
        {441, 441000, 1},
        {440, 441000, std::nullopt},
        {442, 441000, std::nullopt},
        {4410, 44100, 100},
        {4411, 44100, std::nullopt},
        // 4366 x 1000 / 44101 = 99.0000227; the samples beside it are 0.023 off.
        {4365, 44101, std::nullopt},
        {4366, 44101, 99},
        {4367, 44101, std::nullopt},
        {44101, 44101, 1000},
        // done x 1000 overflows 32 bits here; q - k = 2.3e-7.
        {429496730, 4294967295u, 100},
        {4294967295u, 4294967295u, 1000},
        // q = 0.0001 exactly is not close enough; a hair less is.
        {1, 10000000, std::nullopt},
        {1, 10000001, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << " of " << c.total);
        EXPECT_EQ(progressPosition(c.done, c.total), c.position);
    }
}

TEST(ProgressSteps, EachJobLengthShowsItsOwnSteps) {
    struct Case {
        uint32_t total;
        std::vector<int> positions;
    };
    // In 441000 samples each step is exactly 441 samples long, so all thousand are met. With the
    // whole job as one block there is a single report, which must still set each step passed on
    // the way.
    const Case cases[] = {
        {441000, oneToThousand()},
        {44101, {99, 198, 297, 396, 1000}},
        {1, {1000}},
    };
    for (const Case& c : cases) {
        for (uint32_t block : {1u, 4096u, c.total}) {
            SCOPED_TRACE(testing::Message() << c.total << " samples in blocks of " << block);
            EXPECT_EQ(blockPositions(c.total, block), c.positions);
        }
    }
}

TEST(ProgressSteps, BlocksSetWhatEverySampleWouldHaveSet) {
    std::vector<uint32_t> totals = {1,    2,     3,     7,      999,     1000,
                                    1001, 44100, 44101, 441000, 1234567, 12345678};
    // The fixed seed gives the same lengths on each run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 generator(1729);
    std::uniform_int_distribution<uint32_t> length(1, 3000000);
    for (int i = 0; i < 5; ++i) {
        totals.push_back(length(generator));
    }
    for (const uint32_t total : totals) {
        const std::vector<int> expected = withoutRepeats(perSamplePositions(total));
        for (const uint32_t block : {1u, 7u, 4096u, total}) {
            SCOPED_TRACE(testing::Message() << total << " samples in blocks of " << block);
            EXPECT_EQ(blockPositions(total, block), expected);
        }
    }
}

TEST(ProgressSteps, LongJobShowsEveryStepOnceFromTheFirstSample) {
    // Past 10,000,000 samples even the first sample is within 0.0001 of a whole step (0), and
    // consecutive samples meet the same step; each step is set once.
    const uint32_t total = 12345678;
    const std::vector<int> perSample = perSamplePositions(total);
    std::vector<int> expected(1001);
    std::iota(expected.begin(), expected.end(), 0);
    // Samples lie 1000 / 12345678 = 0.000081 apart, less than the 0.0001 allowed, so some steps
    // are met by two samples. Without such repeats the next check would prove little.
    EXPECT_GT(perSample.size(), expected.size());
    EXPECT_EQ(withoutRepeats(perSample), expected);
    EXPECT_EQ(blockPositions(total, 4096), expected);
}

TEST(ProgressSteps, ReportsPastTheEndOrAgainSetNothingNew) {
    std::vector<int> positions;
    ProgressSteps steps(1000, [&](int position) { positions.push_back(position); });
    // One sample is one step here, so this report sets 500 positions. Repeating it or going back
    // to 400 adds none.
    steps.report(500);
    steps.report(500);
    steps.report(400);
    ASSERT_EQ(positions.size(), 500u);
    // A count past the end is taken as the end: the other 500 steps follow, and the last is 1000.
    steps.report(5000);
    steps.report(1000);
    EXPECT_EQ(positions.size(), 1000u);
    EXPECT_EQ(positions.back(), 1000);
}

// With a total of zero there is no per mille value to work out, so even a report of one sample
// stays silent.
TEST(ProgressSteps, EmptyJobSetsNothing) {
    int calls = 0;
    ProgressSteps steps(0, [&](int) { ++calls; });
    steps.report(0);
    steps.report(1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(progressPosition(1, 0), std::nullopt);
}
