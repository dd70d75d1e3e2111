// SPDX-License-Identifier: MIT
#include "RenderProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The argument pointers borrow from the strings, which is enough because a successful exec
// replaces the process. If it fails, _exit ends the forked copy with 127 without running the
// test's exit handlers or flushing its copied stdio buffers.
[[noreturn]] void execRender(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(QUAVON_RENDER_PROGRAM));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Death by a signal gives -1, so a status such as 130 means the program itself exited with 128 +
// SIGINT (2).
int exitStatus(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads from the current offset until the end or an error other than EINTR; either way the text
// gathered so far is returned.
std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A terminal whose other side has closed reports EIO rather than the end.
        if (got <= 0) {
            return text;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
}

} // namespace

RenderProcess::RenderProcess(const std::vector<std::string>& arguments,
                             const Environment& environment, const std::function<bool()>& inChild) {
    // Files in memory, so that a full pipe cannot stall the program and no file lands anywhere.
    out_ = ::memfd_create("render-out", MFD_CLOEXEC);
    // Close-on-exec removes these descriptors from the program, while the dup2 copies on 1 and 2
    // do not carry the flag and stay open.
    err_ = ::memfd_create("render-err", MFD_CLOEXEC);
    if (out_ < 0 || err_ < 0) {
        return;
    }
    child_ = ::fork();
    if (child_ == 0) {
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(out_, STDOUT_FILENO);
        ::dup2(err_, STDERR_FILENO);
        for (const auto& [name, value] : environment) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        // Runs after the redirections and environment are in place, so anything it writes to
        // descriptor 2 lands in the captured stderr.
        if (inChild && !inChild()) {
            ::_exit(126);
        }
        execRender(arguments);
    }
}

// After an explicit wait() this does nothing, since the pid and both descriptors are already -1.
RenderProcess::~RenderProcess() {
    wait();
}

// The guard matters: kill with pid -1 would signal every process the test is permitted to reach.
void RenderProcess::signal(int number) {
    if (child_ > 0) {
        ::kill(child_, number);
    }
}

RenderRun RenderProcess::wait() {
    RenderRun run;
    if (child_ > 0) {
        run.status = exitStatus(child_);
        // A reaped pid may be reused, so forgetting it keeps a later signal() from hitting a
        // stranger.
        child_ = -1;
        ::lseek(out_, 0, SEEK_SET);
        ::lseek(err_, 0, SEEK_SET);
        // The program wrote through duplicates that share these offsets; without rewinding,
        // reading would start at the end and return nothing.
        run.out = readAll(out_);
        run.err = readAll(err_);
    }
    for (int* fd : {&out_, &err_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    return run;
}

RenderRun runRender(const std::vector<std::string>& arguments, const Environment& environment,
                    const std::function<bool()>& inChild) {
    return RenderProcess(arguments, environment, inChild).wait();
}

// The user changes last, because giving up root first would take away the right to change the
// groups.
bool becomeUser(uid_t user) {
    return ::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0;
}

RenderRun runRenderOnTerminal(const std::vector<std::string>& arguments,
                              unsigned long fileSizeLimit) {
    // Raw mode turns output processing off, so "\n" does not arrive as "\r\n".
    termios settings{};
    ::cfmakeraw(&settings);
    int terminal = -1;
    RenderRun run;
    const pid_t child = ::forkpty(&terminal, nullptr, &settings, nullptr);
    if (child == 0) {
        if (fileSizeLimit > 0) {
            // Without the signal, a write past the limit fails with EFBIG like any other.
            ::signal(SIGXFSZ, SIG_IGN);
            // Both the limit and the ignored signal survive exec, so they hold in the program.
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        execRender(arguments);
    }
    if (child > 0) {
        // Read while the program writes: a terminal holds only a few kilobytes.
        run.out = readAll(terminal);
        run.status = exitStatus(child);
        ::close(terminal);
    }
    return run;
}
