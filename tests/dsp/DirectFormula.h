// SPDX-License-Identifier: MIT
#pragma once

// The engine's rules evaluated sample by sample from the per-index functions, with no table:
// the reference the fast rendering and modulation loops must match bit for bit.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The frequencies of the sameness checks: the whole range with its ends, periods that divide
// 44100 and ones that do not, and three outside it (a period too long to tabulate, 2 and 1).
inline constexpr float spreadOfFrequencies[] = {
    1, 2, 3, 7, 13, 55, 100, 261, 440, 441, 999, 1000, 2500, 4999, 5000, 0.5f, 22050, 44100};

// Sine, sawtooth, square, the three silent types and two values no radio gives.
inline constexpr int32_t everyWaveType[] = {-1, 0, 1, 2, 3, 4, 5, 7};

std::vector<int16_t> renderDirect(int32_t waveType, float frequencyHz, size_t count);

// The gate-and-mix rule from a fresh run, evaluating the oscillator only where the gate opens.
std::vector<int16_t> modulateDirect(int32_t waveType, float frequencyHz, float gateDb,
                                    uint32_t mixPercent, std::span<const int16_t> input);

// The exact oscillator written out from its definition, sample by sample from the output's own
// count k, with none of the engine's periods, indices or tables: phase p = ((k + 1) x f) mod
// 44100 for whole hertz f, the wave's formula, and trunc(value x 16384.0).
std::vector<int16_t> renderExactDirect(int32_t waveType, int32_t frequencyHz, size_t count);

// The exact oscillator's value for output sample k, as renderExactDirect works it out.
double exactValueDirect(int32_t waveType, int32_t frequencyHz, uint64_t k);

// The gate-and-mix rule over the exact oscillator, from the same definition.
std::vector<int16_t> modulateExactDirect(int32_t waveType, int32_t frequencyHz, float gateDb,
                                         uint32_t mixPercent, std::span<const int16_t> input);

// How many samples the gate of a slider position (0 .. 800, -position / 10 dB) lets through, as
// the modulation rule with no mix decides it: each open sample comes out as itself, never 0, as
// every threshold is 3 or more.
uint64_t passedDirect(std::span<const int16_t> input, int gatePosition);

// What the level view says for an input at a gate position, worked out from passedDirect:
// "40.72 % of the samples open the gate at -30.0 dB (95562 of 234662)", the share truncated.
std::string shareSentenceDirect(std::span<const int16_t> input, int gatePosition);

// Input that exercises the gate: stretches of loud samples over the whole 16-bit range, quiet
// ones below the threshold, zeros, and values right at the threshold and the range ends.
std::vector<int16_t> gateTestInput(int32_t threshold, size_t count, uint32_t seed);

// The test name of a table row that carries its own, for INSTANTIATE_TEST_SUITE_P.
inline constexpr auto rowName = [](const auto& info) { return std::string(info.param.name); };

// A frequency as part of a test name: "440Hz", "0_5Hz".
std::string frequencyName(float frequencyHz);
