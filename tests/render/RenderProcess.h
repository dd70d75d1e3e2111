// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

// The built quavon-render, run as a separate process.
struct RenderRun {
    int status = -1; // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Variables set for the program alone, on top of the test's own environment.
using Environment = std::vector<std::pair<std::string, std::string>>;

// quavon-render started with stdout and stderr captured apart, neither of them a terminal; it
// runs while the test goes on, and can be sent signals. inChild, if set, runs in the new process
// just before the program starts there (to take on another user, say); false ends the process
// with 126 instead.
class RenderProcess {
  public:
    explicit RenderProcess(const std::vector<std::string>& arguments,
                           const Environment& environment = {},
                           const std::function<bool()>& inChild = {});
    ~RenderProcess(); // waits for a program still running
    RenderProcess(const RenderProcess&) = delete;
    RenderProcess& operator=(const RenderProcess&) = delete;

    void signal(int number);
    pid_t pid() const { return child_; }
    // Waits for the end and gives what the program did.
    RenderRun wait();

  private:
    pid_t child_ = -1;
    int out_ = -1;
    int err_ = -1;
};

// Runs the program to its end.
RenderRun runRender(const std::vector<std::string>& arguments, const Environment& environment = {},
                    const std::function<bool()>& inChild = {});

// For inChild: the process takes on this user, and the group of the same number.
bool becomeUser(uid_t user);

// With stdout and stderr on one pseudo-terminal, whose text comes back in `out` byte for byte
// (the terminal's line-end translation is off). A fileSizeLimit above 0 makes every write past
// that many bytes of a file fail, as on a full disk.
RenderRun runRenderOnTerminal(const std::vector<std::string>& arguments,
                              unsigned long fileSizeLimit = 0);
