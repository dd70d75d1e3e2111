// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// What a sound card was fed, as the tests record it: SDL's disk audio driver writes every sample
// to a file, and a PulseAudio sink's monitor gives back every sample played into it.

// Every sample SDL's disk driver has written to `capturePath` so far (16-bit, in the order the
// card was fed); none while there is no such file.
std::vector<int16_t> readDiskCapture(const std::string& capturePath);

// Where SDL's disk driver records in this process ($SDL_DISKAUDIOFILE), and what it has recorded.
std::string soundCapturePath();
std::vector<int16_t> readSoundCapture();

// Looks at `recorded()` until it holds `count` samples from its first sound on (the first sample
// that is not 0: a device plays silence while it waits to be started), and returns those `count`
// samples; none once `within` has passed.
std::optional<std::vector<int16_t>>
waitForSound(const std::function<std::vector<int16_t>()>& recorded, size_t count,
             std::chrono::milliseconds within);

// The `count` samples from the first sound on that SDL's disk driver has fed to its card at
// `capturePath`, once it has; the test fails (with none) if that takes longer than 30 s.
std::vector<int16_t> recordedSound(size_t count,
                                   const std::string& capturePath = soundCapturePath());

// Waits until the card has been fed at least `count` samples, silent or not, and returns them all.
std::vector<int16_t> recordedSamples(size_t count,
                                     const std::string& capturePath = soundCapturePath());

// `loop` repeated to `length` samples.
std::vector<int16_t> repeated(const std::vector<int16_t>& loop, size_t length);

// Sample by sample equality, reported at the first difference rather than as two long lists.
testing::AssertionResult sameSamples(const std::vector<int16_t>& actual,
                                     const std::vector<int16_t>& expected);
