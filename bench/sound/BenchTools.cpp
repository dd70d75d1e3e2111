// SPDX-License-Identifier: MIT
#include "BenchTools.h"

#include <X11/extensions/XTest.h>
#include <pulse/error.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace bench {

void die(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", toolName, what.c_str());
    std::exit(1);
}

KeyRuns keyRuns(int argc, char** argv, int needed, const char* usage, int defaultRuns) {
    // argv[0] is the program's name, so needed = 4 asks for argc of at least 5. `needed` must be 2
    // or more, because SERVER and KEYS are read below without a further check.
    if (argc < needed + 1)
        die(usage);
    // Base 0 lets WINDOW be decimal or 0x-prefixed hexadecimal.
    return {argv[1], argv[2], argc > 3 ? std::atoi(argv[3]) : defaultRuns,
            argc > 4 ? std::strtoul(argv[4], nullptr, 0) : 0};
}

// The caller owns the connection and ends it with XCloseDisplay.
Display* openDisplay() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        die("no display");
    return display;
}

void press(Display* display, Window focus, const std::string& keys) {
    // Without a window manager nobody gives the focus back after a passing window.
    if (focus)
        XSetInputFocus(display, focus, RevertToParent, CurrentTime);
    // Every name is resolved before the first event is sent, so an unknown one ends the tool with
    // no key left held down.
    std::vector<KeyCode> codes;
    std::stringstream names(keys);
    std::string name;
    while (std::getline(names, name, '+')) {
        if (name == "alt")
            name = "Alt_L";
        else if (name == "ctrl")
            name = "Control_L";
        const KeySym sym = XStringToKeysym(name.c_str());
        if (sym == NoSymbol)
            die("no key " + name);
        codes.push_back(XKeysymToKeycode(display, sym));
    }
    for (KeyCode code : codes)
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    // Released in reverse, so a modifier encloses its key: "alt+p" sends Alt down, p down, p up,
    // Alt up.
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        XTestFakeKeyEvent(display, *code, False, CurrentTime);
    // Sends what Xlib has buffered and waits until the server has handled it; otherwise the events
    // could sit here while the caller sleeps.
    XSync(display, False);
}

MonitorRecorder::Stream defaultMonitor(const std::string& server, const char* clientName,
                                       const pa_sample_spec& format, uint32_t fragmentBytes) {
    return {server, "@DEFAULT_MONITOR@", clientName, format, fragmentBytes};
}

pa_simple* openFloor(const std::string& server, uint64_t targetMs) {
    const pa_sample_spec format{PA_SAMPLE_S16LE, floorRate, 1};
    pa_buffer_attr buffering{};
    // The largest uint32_t tells PulseAudio to choose the value itself.
    buffering.maxlength = static_cast<uint32_t>(-1);
    // In bytes: 46 ms is 2028 whole frames of 2 bytes, so 4056.
    buffering.tlength = static_cast<uint32_t>(pa_usec_to_bytes(targetMs * 1000, &format));
    buffering.prebuf = static_cast<uint32_t>(-1);
    buffering.minreq = static_cast<uint32_t>(-1);
    int error = 0;
    pa_simple* out = pa_simple_new(server.c_str(), "floor", PA_STREAM_PLAYBACK, nullptr, "floor",
                                   &format, nullptr, &buffering, &error);
    if (!out)
        die(std::string("cannot play: ") + pa_strerror(error));
    return out;
}

void closeFloor(pa_simple* out) {
    int error = 0;
    // Blocks until the buffered sound has played; freeing the stream first would cut off its tail.
    pa_simple_drain(out, &error);
    pa_simple_free(out);
}

} // namespace bench
