// SPDX-License-Identifier: MIT
#include "RenderFiles.h"

#include <unistd.h>

// Turns the names on the command line into an opened input and an output target, with "-" standing
// for the process's own streams.
OpenedInput openRenderInput(const std::string& path, const StopRequest& stop) {
    // As sox and most sound tools read it.
    if (path == "-") {
        return openStandardInput(true, InputContainers::wavFlacAiff, stop);
    }
    return openInputFile(path, true, InputContainers::wavFlacAiff);
}

OutputTarget renderOutput(const std::string& path) {
    OutputTarget target =
        path == "-" ? OutputTarget("standard output", STDOUT_FILENO) : OutputTarget(path);
    // A name that yields no container falls back to WAV.
    target.container = containerForName(path).value_or(Container::wav);
    return target;
}
