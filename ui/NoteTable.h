// SPDX-License-Identifier: MIT
#pragma once

#include <span>

// The notes of the frequency slider's popup menu: six octave submenus, "6" at the top down to
// "1", each with the twelve notes from "C" to "B". Each item has its command id and the slider
// position (in hundredths of a hertz) that it sets. The positions are fixed values, not computed.
struct Note {
    int commandId;
    int position;
    const char* name;   // "C", "C#", ... "B"
    const char* octave; // "1" ... "6"
};

// The 72 notes in menu order: octave "6" first, each octave from "C" to "B".
std::span<const Note> noteTable();

// The note with this command id, or nullptr for any other command.
const Note* findNote(int commandId);
