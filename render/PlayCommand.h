// SPDX-License-Identifier: MIT
#pragma once

#include "RenderArguments.h"

// quavon-render play: the loop that the window's Play sounds, or with an input file the loop of
// its Preview, through the sound output until SIGINT or SIGTERM, or for request.playSeconds.
// Returns the exit status: 0 when the time is up, 130 or 143 after SIGINT or SIGTERM, 1 when
// there is no sound output, the input cannot be used or the output goes away while it sounds.
int playLoop(const RenderRequest& request);
