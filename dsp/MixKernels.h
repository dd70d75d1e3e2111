#pragma once

// Internal to the signal engine: the gate-and-mix rule with the wet part (o x 16384) x (m / 100)
// already worked out, one sample at a time and over blocks, in double and in 16-bit integers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// modulateSample from the wet part: trunc(wet + trunc(dryShare x s)) where |s| >= threshold,
// otherwise 0; dryShare is (100 - m) / 100. Both sides of the gate are computed and one is
// picked, so that a loop over this has no branch.
inline int16_t mixSampleDouble(int16_t s, double wet, int32_t threshold, double dryShare) {
    const int32_t dry = static_cast<int32_t>(dryShare * static_cast<double>(s));
    const int32_t sum = static_cast<int32_t>(wet + static_cast<double>(dry));
    const int32_t magnitude = s < 0 ? -int32_t{s} : int32_t{s};
    const int32_t keep = -static_cast<int32_t>(magnitude >= threshold);
    return static_cast<int16_t>(sum & keep);
}

// The same rule in 16-bit integers, whose loops vectorise at 8 to 32 samples an instruction. It
// applies only where it gives the very bits of the double rule; forMix and splitWet decide.
// All its arithmetic is modulo 2^16, as in the vector lanes.
struct IntegerMix {
    // The dry part is ±floor(|s| x dryPercent / 100): first estimated as
    // floor(|s| x dryShare16 / 2^16), which is that or one less, then corrected by the remainder.
    uint16_t dryPercent;
    uint16_t dryShare16;
    // 100, kept as data so that the vector loop multiplies by it rather than shifting and adding.
    uint16_t hundred;
    // A sample passes when |s| >= gate, 0 .. 32769.
    uint16_t gate;

    // The integer form for a run, or none where trunc(dryShare x s) is not ±floor(|s| x
    // dryPercent / 100) for every 16-bit s. That happens for a few mix values, where the rounded
    // share falls just short at some multiples of 100.
    static std::optional<IntegerMix> forMix(int32_t threshold, int32_t mixPercent);
};

// A wet value as floor(w) and whether w has a fraction. With a whole dry part d, trunc(w + d) is
// then floor(w) + d, plus 1 where that is negative and w has a fraction. False where w lies so
// close to a whole number that w + d could round onto one, or where floor(w) does not fit.
bool splitWet(double wet, int16_t& wetFloor, int16_t& wetFraction);

// trunc(wet + dry) gated, from splitWet of the wet value. The same as mixSampleDouble wherever
// floor(wet) + dry fits in 16 bits, as it does for every mix of 0..100 with an oscillator value
// in -1..1.
inline int16_t mixSampleInteger(int16_t s, int16_t wetFloor, int16_t wetFraction,
                                const IntegerMix& mix) {
    // |-32768| is 32768, right as an unsigned 16-bit value.
    const auto magnitude = static_cast<uint16_t>(s < 0 ? -int32_t{s} : int32_t{s});
    const auto estimate = static_cast<uint16_t>((uint32_t{magnitude} * mix.dryShare16) >> 16);
    // magnitude x dryPercent - estimate x 100 lies in 0 .. 199, so its low 16 bits are enough.
    const auto rest =
        static_cast<uint16_t>(static_cast<uint16_t>(uint32_t{magnitude} * mix.dryPercent) -
                              static_cast<uint16_t>(uint32_t{estimate} * mix.hundred));
    const auto dryMagnitude = static_cast<uint16_t>(estimate + (rest >= mix.hundred ? 1 : 0));
    const auto sign = static_cast<uint16_t>(s >> 15);
    const auto dry = static_cast<uint16_t>((dryMagnitude ^ sign) - sign);
    const auto sum = static_cast<uint16_t>(static_cast<uint16_t>(wetFloor) + dry);
    // Truncation toward zero lifts a negative sum with a fraction by one.
    const auto negative = static_cast<uint16_t>(static_cast<int16_t>(sum) >> 15);
    const auto result =
        static_cast<uint16_t>(sum + (static_cast<uint16_t>(wetFraction) & negative));
    return static_cast<int16_t>(magnitude >= mix.gate ? result : 0);
}

// The block forms: out[k] from in[k] and the wet value (or its split) at position k, in the
// widest build of the loops this processor runs.
void mixBlockDouble(const int16_t* in, const double* wet, int16_t* out, size_t count,
                    int32_t threshold, double dryShare);
void mixBlockInteger(const int16_t* in, const int16_t* wetFloor, const int16_t* wetFraction,
                     int16_t* out, size_t count, const IntegerMix& mix);

// One build of the block loops, vectorised for one instruction set.
struct MixLoops {
    const char* name;
    void (*mixDouble)(const int16_t* in, const double* wet, int16_t* out, size_t count,
                      int32_t threshold, double dryShare);
    void (*mixInteger)(const int16_t* in, const int16_t* wetFloor, const int16_t* wetFraction,
                       int16_t* out, size_t count, const IntegerMix& mix);
};

// Every build this processor can run, widest first; the block forms above use the first.
std::span<const MixLoops> availableMixLoops();
