// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"

// What SDL's disk driver fed to its "card", from the first sound on: the device plays silence
// while it waits to be started, so the recording begins with whole buffers of zeros.
inline std::vector<int16_t> recordedSound(size_t samples) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<int16_t> recorded;
    for (;;) {
        recorded = readSoundCapture();
        size_t first = 0;
        while (first < recorded.size() && recorded[first] == 0)
            ++first;
        if (recorded.size() - first >= samples)
            return std::vector<int16_t>(recorded.begin() + first,
                                        recorded.begin() + first + samples);
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "only " << recorded.size() - first << " of " << samples
                          << " samples were played";
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Waits until the card has been fed at least `samples` samples, silent or not.
inline std::vector<int16_t> recordedSamples(size_t samples) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<int16_t> recorded;
    while ((recorded = readSoundCapture()).size() < samples &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(recorded.size(), samples);
    return recorded;
}

// `loop` repeated to `length` samples.
inline std::vector<int16_t> repeated(const std::vector<int16_t>& loop, size_t length) {
    std::vector<int16_t> out(length);
    for (size_t i = 0; i < length; ++i)
        out[i] = loop[i % loop.size()];
    return out;
}
