// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

#include "GateLevels.h"
#include "SoundFiles.h"

// A recording's levels, read from its file: every sample, as Modulate... and Preview read it,
// counted into the columns of a LevelProfile.

struct LevelReading {
    enum class End {
        read,    // every sample was read, and the file stayed as it was
        refused, // openInputFile refused it: `error` says why
        shorter, // the file was cut while it was read: it delivered fewer samples than it had
        failed,  // a read failed (the disk, say): `error` says why
        changed, // the file was written to while it was read
        gone,    // the path named another file or none by the end, or while it was read
        stopped, // asked to stop
    };
    End end = End::refused;
    FileError error; // with refused, shorter and failed
    InputInfo info;
    // The columns that afterBlock did not take: all of them when it takes none.
    LevelProfile columns;
};

// Reads the input at `path`, opened and checked by openInputFile with `checkShape`, in `columns`
// columns (fewer for a recording of fewer samples). After each block it calls afterBlock, if
// given, with the counter, which may take the columns finished so far; between blocks it asks
// `stop`, if given. Both are called on the thread that reads. Every few blocks, and at the end,
// it looks whether the file is still as it was opened, and ends as soon as it is not.
LevelReading readLevels(const std::string& path, bool checkShape, uint32_t columns,
                        const std::function<void(LevelCounter&)>& afterBlock = {},
                        const std::function<bool()>& stop = {});

// The same for an input opened already (by openInputFile or openStandardInput); a refused one
// ends as `refused` with its error.
LevelReading readLevels(OpenedInput input, uint32_t columns,
                        const std::function<void(LevelCounter&)>& afterBlock = {},
                        const std::function<bool()>& stop = {});
