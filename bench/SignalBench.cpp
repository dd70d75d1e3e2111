// SPDX-License-Identifier: MIT
// Cost per sample of the signal engine, next to a plain copy of as many 16-bit samples. Each
// benchmark reports the time of one sample as "s/sample" with an SI prefix (41.2p is 41.2 ps),
// besides the samples per second.

#include "Modulation.h"
#include "Oscillator.h"
#include "Rendering.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace {

// Modulate and Preview hand the engine blocks of this order.
constexpr size_t blockSamples = 4096;

void reportPerSample(benchmark::State& state) {
    const double samples = static_cast<double>(state.iterations()) * blockSamples;
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    // Samples per second, inverted.
    state.counters["s/sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// An input block and an output block in one allocation, half a page apart: two adjacent vectors
// can put the output a few bytes past a multiple of 4 KiB from the input, and the false store
// to load dependencies that makes would slow the copy and the engine alike.
struct Blocks {
    std::vector<int16_t> storage = std::vector<int16_t>(3 * blockSamples);
    std::span<int16_t> in{storage.data(), blockSamples};
    std::span<int16_t> out{storage.data() + blockSamples + 1024, blockSamples};
};

// Random samples whose magnitude lies in [low, high], either sign.
void fillRandom(std::span<int16_t> samples, int32_t low, int32_t high) {
    std::mt19937 generator(20240607);
    std::uniform_int_distribution<int32_t> magnitude(low, high);
    std::bernoulli_distribution negative(0.5);
    for (int16_t& s : samples) {
        const int32_t m = magnitude(generator);
        s = static_cast<int16_t>(negative(generator) ? -m : m);
    }
}

void copySamples(benchmark::State& state) {
    Blocks blocks;
    fillRandom(blocks.in, 0, 32767);
    for (auto _ : state) {
        benchmark::DoNotOptimize(blocks.in.data());
        std::copy(blocks.in.begin(), blocks.in.end(), blocks.out.begin());
        benchmark::DoNotOptimize(blocks.out.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}
BENCHMARK(copySamples)->Name("copy")->UseRealTime();

void render(benchmark::State& state, WaveType wave) {
    OscillatorRendering rendering(wave, 440.0f);
    Blocks blocks;
    for (auto _ : state) {
        rendering.render(blocks.out);
        benchmark::DoNotOptimize(blocks.out.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}
BENCHMARK_CAPTURE(render, sine, Sine)->UseRealTime();
BENCHMARK_CAPTURE(render, sawtooth, Sawtooth)->UseRealTime();
BENCHMARK_CAPTURE(render, square, Square)->UseRealTime();

// The per-sample formula without a table, for comparison.
void renderDirect(benchmark::State& state, WaveType wave) {
    Blocks blocks;
    int32_t index = 0;
    for (auto _ : state) {
        for (int16_t& sample : blocks.out) {
            index = nextOscillatorIndex(index, 440.0f);
            sample = toSample16(oscillatorSample(wave, 440.0f, index));
        }
        benchmark::DoNotOptimize(blocks.out.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}
BENCHMARK_CAPTURE(renderDirect, sine, Sine)->UseRealTime();

enum class Gate { Open, Half, Closed };

void modulate(benchmark::State& state, Gate gate, uint32_t mixPercent) {
    // Open: gate -80 dB (threshold 3), every magnitude at least 3. Half: gate -6 dB (threshold
    // 16422), magnitudes spread evenly so about half pass, in random order. Closed: gate 0 dB
    // (threshold 32768), which no sample but -32768 reaches.
    const float gateDb = gate == Gate::Open ? -80.0f : gate == Gate::Half ? -6.0f : 0.0f;
    Blocks blocks;
    fillRandom(blocks.in, gate == Gate::Open ? 3 : 0, 32767);
    ModulationRun run(WaveType::Sine, 440.0f, gateDb, mixPercent);
    for (auto _ : state) {
        benchmark::DoNotOptimize(blocks.in.data());
        run.process(blocks.in, blocks.out);
        benchmark::DoNotOptimize(blocks.out.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}
// Mix 30, whose dry share rounds short of the exact one, takes the same loop as every mix.
BENCHMARK_CAPTURE(modulate, open_mix50, Gate::Open, 50)->UseRealTime();
BENCHMARK_CAPTURE(modulate, half_mix50, Gate::Half, 50)->UseRealTime();
BENCHMARK_CAPTURE(modulate, closed_mix50, Gate::Closed, 50)->UseRealTime();
BENCHMARK_CAPTURE(modulate, half_mix30, Gate::Half, 30)->UseRealTime();

// processSample one call at a time, as a caller without blocks would use it.
void modulatePerSample(benchmark::State& state) {
    Blocks blocks;
    fillRandom(blocks.in, 0, 32767);
    ModulationRun run(WaveType::Sine, 440.0f, -6.0f, 50);
    for (auto _ : state) {
        benchmark::DoNotOptimize(blocks.in.data());
        for (size_t k = 0; k < blockSamples; ++k) {
            blocks.out[k] = run.processSample(blocks.in[k]);
        }
        benchmark::DoNotOptimize(blocks.out.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}
BENCHMARK(modulatePerSample)->Name("modulateSampleBySample/half_mix50")->UseRealTime();

} // namespace
