// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include "Translatable.h"

// The reasons the file code gives itself for a failure, where the system has none to give, as
// the second line of a file message says them (in English; the window shows them translated, from
// the context "Reason"). A %n stands for a value filled in (filledIn): a reason the system gave
// or a file's name, which stay as they are in every language.
namespace FileReason {
// Of an input, when it is opened and while it is read.
inline constexpr const char* noSamples = TRANSLATABLE_TEXT("Reason", "No samples in the file");
inline constexpr const char* tooLong = TRANSLATABLE_TEXT("Reason", "Too long");
inline constexpr const char* notRegular = TRANSLATABLE_TEXT("Reason", "Not a regular file");
inline constexpr const char* shrank =
    TRANSLATABLE_TEXT("Reason", "the file became shorter while it was read");
// Of a target that another program moved or replaced under the write.
inline constexpr const char* replacedWhileOpened =
    TRANSLATABLE_TEXT("Reason", "the file was moved or replaced while it was opened");
inline constexpr const char* replacedWhileWritten =
    TRANSLATABLE_TEXT("Reason", "the file was moved or replaced while it was written");
// A copy into a linked file that failed (%1), after which its old contents could not be written
// back either (%2): lost, or kept under the name %3 beside it.
inline constexpr const char* oldContentsLost =
    TRANSLATABLE_TEXT("Reason", "%1; the old contents could not be put back (%2) and are lost");
inline constexpr const char* oldContentsKept = TRANSLATABLE_TEXT(
    "Reason", "%1; the old contents could not be put back (%2) and are kept in %3");

// The reasons above, for the window to recognise them.
inline constexpr std::array all{
    noSamples,       tooLong,        notRegular, shrank, replacedWhileOpened, replacedWhileWritten,
    oldContentsLost, oldContentsKept};

// Only quavon-render reads standard input and writes FLAC or AIFF; the window never shows these.
inline constexpr const char* standardInputIsTerminal = "Standard input is a terminal";
inline constexpr const char* onlyWavDirect = "Only WAV can be written into a pipe or a device";
} // namespace FileReason
