// SPDX-License-Identifier: MIT
// Time from exec to the first top-level window mapped on $DISPLAY.
//
//   quavon_map_timer PROGRAM [ARG ...]
//
// Watches the root window for windows being mapped (no window manager: a top-level window's
// map request is granted at once), starts PROGRAM, and prints the milliseconds from just
// before its exec to the first MapNotify of one of its windows; then ends it. The X event
// comes as it happens, so no polling interval blurs the figure; a 1 ms timeout on the wait
// only bounds how late a dead program is noticed.
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: quavon_map_timer PROGRAM [ARG ...]\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("quavon_map_timer: no display\n", stderr);
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                const double ms = std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count();
                std::printf("%.1f\n", ms);
                std::fflush(stdout);
                kill(child, SIGTERM);
                waitpid(child, nullptr, 0);
                return 0;
            }
        }
        poll(&connection, 1, 1);
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fputs("quavon_map_timer: the program ended without a window\n", stderr);
            return 1;
        }
    }
}
