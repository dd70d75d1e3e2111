// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "SoundFiles.h"

// The files of quavon-render's commands as the command line names them.

// The input of modulate and play: "-" is standard input, which may be a pipe; any other name a
// regular file. WAV, FLAC or AIFF, 44100 Hz, 16-bit, mono: what the window's Select... takes,
// and FLAC and AIFF beside WAV. `stop` is asked while it waits for a pipe.
OpenedInput openRenderInput(const std::string& path, const StopRequest& stop = {});

// The output of tone and modulate: "-" is standard output. The container follows the name's
// ending (containerForName); a name whose ending names no container is refused before this.
OutputTarget renderOutput(const std::string& path);
