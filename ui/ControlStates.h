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
