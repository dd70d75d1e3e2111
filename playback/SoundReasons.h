// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include "Translatable.h"

// The reasons the sound output gives itself for a failure, where SDL or the system has none to
// give, as the last line of a sound message says them (in English; the window shows them
// translated, from the context "Reason"). A %n stands for a value filled in (filledIn): a number,
// an amount of memory, or a name from SDL, which stay as they are in every language.
namespace SoundReason {
inline constexpr const char* notOpen = TRANSLATABLE_TEXT("Reason", "The sound output is not open.");
inline constexpr const char* noBuffer = TRANSLATABLE_TEXT("Reason", "There is no sound buffer.");
// %1 samples
inline constexpr const char* impossibleBuffer =
    TRANSLATABLE_TEXT("Reason", "A sound buffer of %1 samples is not possible.");
// What the buffer needs (%1) and what is free (%2), each as "12 MB".
inline constexpr const char* notEnoughMemory =
    TRANSLATABLE_TEXT("Reason", "Not enough memory: the buffer needs %1, and %2 are free.");
// The stream of SDL's driver %1 went away; SDL says nothing of its own then.
inline constexpr const char* disconnected =
    TRANSLATABLE_TEXT("Reason", "SDL: the output stream of %1 was disconnected.");
// The library SdlLibrary loads lacks the function %1; the name is the library's own.
inline constexpr const char* missingFunction =
    TRANSLATABLE_TEXT("Reason", "libSDL2-2.0.so.0 has no %1");

// The reasons above, for the window to recognise them.
inline constexpr std::array all{notOpen,         noBuffer,     impossibleBuffer,
                                notEnoughMemory, disconnected, missingFunction};
} // namespace SoundReason
