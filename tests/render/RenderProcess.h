#pragma once

#include <string>
#include <vector>

// The built quavon-render, run as a separate process.
struct RenderRun {
    int status = -1; // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// With stdout and stderr captured apart, neither of them a terminal.
RenderRun runRender(const std::vector<std::string>& arguments);

// With stdout and stderr on one pseudo-terminal, whose text comes back in `out` byte for byte
// (the terminal's line-end translation is off). A fileSizeLimit above 0 makes every write past
// that many bytes of a file fail, as on a full disk.
RenderRun runRenderOnTerminal(const std::vector<std::string>& arguments,
                              unsigned long fileSizeLimit = 0);
