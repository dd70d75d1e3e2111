// SPDX-License-Identifier: MIT
// How long a key takes to light a lamp of the window, as the X server shows it.
//
//   quavon_lamp_timer WINDOW KEYS X Y RRGGBB [TIMEOUT_MS]
//
// Presses KEYS (xdotool's names, "+" between held keys, e.g. "alt+r") into WINDOW through the
// XTEST extension, then looks at the pixel X, Y of the window every half millisecond until it has
// the colour RRGGBB. Prints the milliseconds from the key to that look; exits 1 when the colour
// does not come within TIMEOUT_MS (default 5000), 2 on a usage or display error.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "FakeKeys.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "quavon_lamp_timer: %s\n", what.c_str());
    std::exit(2);
}

// The pixel's colour as 0xRRGGBB, or -1 while the window cannot be read.
long pixelAt(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return -1;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return static_cast<long>(pixel & 0xFFFFFF);
}

int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6)
        fail("usage: quavon_lamp_timer WINDOW KEYS X Y RRGGBB [TIMEOUT_MS]");
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const int x = std::atoi(argv[3]);
    const int y = std::atoi(argv[4]);
    const long wanted = std::strtol(argv[5], nullptr, 16);
    const auto timeout = std::chrono::milliseconds(argc > 6 ? std::atoi(argv[6]) : 5000);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        fail("no display");
    XSetErrorHandler(ignoreErrors); // a window being redrawn may refuse a read for a moment
    const auto pressed = Clock::now();
    std::string unknown;
    if (!pressKeys(display, argv[2], unknown))
        fail("no key " + unknown);
    while (Clock::now() - pressed < timeout) {
        if (pixelAt(display, window, x, y) == wanted) {
            std::printf("%.1f\n",
                        std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::printf("timeout\n");
    return 1;
}
