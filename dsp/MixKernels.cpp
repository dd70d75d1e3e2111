#include "MixKernels.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

IntegerMix integerMixFor(int32_t threshold, int32_t dryPercent) {
    IntegerMix mix{};
    mix.dryPercent = static_cast<uint16_t>(dryPercent);
    // floor(dry% x 2^16 / 100), short of the share by less than 2^-16: the estimate is off by at
    // most one for magnitudes up to 2^15. 100% cannot be written in 16 bits; 65535 is close enough.
    mix.dryShare16 = static_cast<uint16_t>(std::min(dryPercent * 65536 / 100, 65535));
    mix.hundred = 100;
    mix.gate = static_cast<uint16_t>(threshold <= 0 ? 0 : threshold > 32768 ? 32769 : threshold);
    return mix;
}

bool matchesDryShare(int32_t mixPercent) {
    // The gate opens for every sample and the wet part is 0, which leaves the dry part.
    const IntegerMix mix = integerMixFor(0, 100 - mixPercent);
    const double dryShare = (100.0 - mixPercent) / 100.0;
    for (int32_t s = -32768; s <= 32767; ++s) {
        if (mixSampleInteger(static_cast<int16_t>(s), 0, 0, mix) !=
            static_cast<int32_t>(dryShare * s)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<IntegerMix> IntegerMix::forMix(int32_t threshold, int32_t mixPercent) {
    if (mixPercent < 0 || mixPercent > 100) {
        return std::nullopt;
    }
    // Checking all 65536 inputs takes a while in a slow build; each mix value is checked once.
    static std::once_flag checked[101];
    static bool matches[101];
    std::call_once(checked[mixPercent],
                   [mixPercent] { matches[mixPercent] = matchesDryShare(mixPercent); });
    if (!matches[mixPercent]) {
        return std::nullopt;
    }
    return integerMixFor(threshold, 100 - mixPercent);
}

bool splitWet(double wet, int16_t& wetFloor, int16_t& wetFraction) {
    const double whole = std::floor(wet);
    if (!(whole >= -32768.0 && whole <= 32767.0)) {
        return false;
    }
    const double fraction = wet - whole;
    // |w + d| stays below 2^16, where doubles lie at most 2^-37 apart: w + d rounds by at most
    // 2^-38 and cannot reach a whole number from a fraction this far from one.
    constexpr double margin = 0x1p-36;
    if (fraction != 0.0 && (fraction < margin || fraction > 1.0 - margin)) {
        return false;
    }
    wetFloor = static_cast<int16_t>(whole);
    wetFraction = fraction != 0.0 ? 1 : 0;
    return true;
}

namespace {

// The loops are built once for each instruction set below; the integer and double operations are
// the same at every vector width, so every build gives the same samples.
[[gnu::always_inline]] inline void doubleLoop(const int16_t* in, const double* wet, int16_t* out,
                                              size_t count, int32_t threshold, double dryShare) {
    for (size_t k = 0; k < count; ++k) {
        out[k] = mixSampleDouble(in[k], wet[k], threshold, dryShare);
    }
}

[[gnu::always_inline]] inline void integerLoop(const int16_t* in, const int16_t* wetFloor,
                                               const int16_t* wetFraction, int16_t* out,
                                               size_t count, const IntegerMix& mix) {
    const IntegerMix local = mix;
    for (size_t k = 0; k < count; ++k) {
        out[k] = mixSampleInteger(in[k], wetFloor[k], wetFraction[k], local);
    }
}

void doubleBaseline(const int16_t* in, const double* wet, int16_t* out, size_t count,
                    int32_t threshold, double dryShare) {
    doubleLoop(in, wet, out, count, threshold, dryShare);
}

void integerBaseline(const int16_t* in, const int16_t* wetFloor, const int16_t* wetFraction,
                     int16_t* out, size_t count, const IntegerMix& mix) {
    integerLoop(in, wetFloor, wetFraction, out, count, mix);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QUAVON_X86_LEVELS 1

[[gnu::target("arch=x86-64-v3")]] void doubleV3(const int16_t* in, const double* wet, int16_t* out,
                                                size_t count, int32_t threshold, double dryShare) {
    doubleLoop(in, wet, out, count, threshold, dryShare);
}

[[gnu::target("arch=x86-64-v3")]] void integerV3(const int16_t* in, const int16_t* wetFloor,
                                                 const int16_t* wetFraction, int16_t* out,
                                                 size_t count, const IntegerMix& mix) {
    integerLoop(in, wetFloor, wetFraction, out, count, mix);
}

[[gnu::target("arch=x86-64-v4")]] void doubleV4(const int16_t* in, const double* wet, int16_t* out,
                                                size_t count, int32_t threshold, double dryShare) {
    doubleLoop(in, wet, out, count, threshold, dryShare);
}

[[gnu::target("arch=x86-64-v4")]] void integerV4(const int16_t* in, const int16_t* wetFloor,
                                                 const int16_t* wetFraction, int16_t* out,
                                                 size_t count, const IntegerMix& mix) {
    integerLoop(in, wetFloor, wetFraction, out, count, mix);
}
#endif

std::vector<MixLoops> findMixLoops() {
    std::vector<MixLoops> loops;
#ifdef QUAVON_X86_LEVELS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("x86-64-v4")) {
        loops.push_back({"x86-64-v4", doubleV4, integerV4});
    }
    if (__builtin_cpu_supports("x86-64-v3")) {
        loops.push_back({"x86-64-v3", doubleV3, integerV3});
    }
#endif
    loops.push_back({"baseline", doubleBaseline, integerBaseline});
    return loops;
}

} // namespace

std::span<const MixLoops> availableMixLoops() {
    static const std::vector<MixLoops> loops = findMixLoops();
    return loops;
}

void mixBlockDouble(const int16_t* in, const double* wet, int16_t* out, size_t count,
                    int32_t threshold, double dryShare) {
    static const auto loop = availableMixLoops().front().mixDouble;
    loop(in, wet, out, count, threshold, dryShare);
}

void mixBlockInteger(const int16_t* in, const int16_t* wetFloor, const int16_t* wetFraction,
                     int16_t* out, size_t count, const IntegerMix& mix) {
    static const auto loop = availableMixLoops().front().mixInteger;
    loop(in, wetFloor, wetFraction, out, count, mix);
}
