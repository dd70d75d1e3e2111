#include "RenderProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <pty.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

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

int exitStatus(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

RenderRun runRender(const std::vector<std::string>& arguments) {
    // Files in memory, so that a full pipe cannot stall the program and no file lands anywhere.
    const int out = ::memfd_create("render-out", MFD_CLOEXEC);
    const int err = ::memfd_create("render-err", MFD_CLOEXEC);
    RenderRun run;
    if (out < 0 || err < 0) {
        return run;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        execRender(arguments);
    }
    if (child > 0) {
        run.status = exitStatus(child);
        ::lseek(out, 0, SEEK_SET);
        ::lseek(err, 0, SEEK_SET);
        run.out = readAll(out);
        run.err = readAll(err);
    }
    ::close(out);
    ::close(err);
    return run;
}

RenderRun runRenderOnTerminal(const std::vector<std::string>& arguments,
                              unsigned long fileSizeLimit) {
    termios settings{};
    ::cfmakeraw(&settings);
    int terminal = -1;
    RenderRun run;
    const pid_t child = ::forkpty(&terminal, nullptr, &settings, nullptr);
    if (child == 0) {
        if (fileSizeLimit > 0) {
            // Without the signal, a write past the limit fails with EFBIG like any other.
            ::signal(SIGXFSZ, SIG_IGN);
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
