// SPDX-License-Identifier: MIT
#pragma once

#include <span>

// Which controls of the main dialog fit the sound state: nothing that would change a sounding
// loop's settings, and never Play and Preview at once.
struct ControlChange {
    int controlId;
    bool enable;
};

// The changes for the first case that applies: no sound, playing, previewing, idle. Controls not
// listed keep their state.
std::span<const ControlChange> controlChanges(bool soundEnabled, bool playing, bool previewing);

// Where the focus must go before `changes` are applied when they would disable the control that
// has it (`focusedId`); 0 when it can stay. Left to the toolkit, the focus would run on along the
// tab order to the next enabled control, which can be Quit, so that the next Enter ends the
// program. It goes instead to the button that stops the sound now sounding, or with no sound
// sounding to the first tab stop, the Sine radio, which no state disables.
int focusBeforeChanges(int focusedId, std::span<const ControlChange> changes, bool playing,
                       bool previewing);
