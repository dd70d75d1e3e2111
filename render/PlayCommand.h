// SPDX-License-Identifier: MIT
#pragma once

#include "RenderArguments.h"

// quavon-render play: the loop that the window's Play sounds, or with an input file the loop of
// its Preview, through the sound output until SIGINT, SIGTERM or SIGHUP, or for
// request.playSeconds. Returns the exit status: 0 when the time is up, 128 + the signal after
// one of them, 1 when there is no sound output, the input cannot be used or the output goes away
// while it sounds.
int playLoop(const RenderRequest& request);
