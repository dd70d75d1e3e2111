// SPDX-License-Identifier: MIT
#include "BenchTools.h"

#include <X11/extensions/XTest.h>
#include <pulse/error.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

namespace bench {

void die(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", toolName, what.c_str());
    std::exit(1);
}

KeyRuns keyRuns(int argc, char** argv, int needed, const char* usage, int defaultRuns) {
    if (argc < needed + 1)
        die(usage);
    return {argv[1], argv[2], argc > 3 ? std::atoi(argv[3]) : defaultRuns,
            argc > 4 ? std::strtoul(argv[4], nullptr, 0) : 0};
}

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
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        XTestFakeKeyEvent(display, *code, False, CurrentTime);
    XSync(display, False);
}

Recorder::Recorder(const std::string& server, const char* name, const pa_sample_spec& format,
                   uint32_t fragsize, void* buffer, size_t bytes,
                   std::function<void(Clock::time_point)> onBlock)
    : buffer_(buffer), bytes_(bytes), onBlock_(std::move(onBlock)) {
    pa_buffer_attr buffering{};
    buffering.maxlength = static_cast<uint32_t>(-1);
    buffering.fragsize = fragsize;
    int error = 0;
    stream_ = pa_simple_new(server.c_str(), name, PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "monitor",
                            &format, nullptr, &buffering, &error);
    if (!stream_)
        die(std::string("cannot record the monitor: ") + pa_strerror(error));
    thread_ = std::thread([this] { run(); });
}

Recorder::~Recorder() {
    stop_ = true;
    thread_.join();
    pa_simple_free(stream_);
}

void Recorder::run() {
    int error = 0;
    while (!stop_ && pa_simple_read(stream_, buffer_, bytes_, &error) == 0)
        onBlock_(Clock::now());
}

pa_simple* openFloor(const std::string& server, uint64_t targetMs) {
    const pa_sample_spec format{PA_SAMPLE_S16LE, floorRate, 1};
    pa_buffer_attr buffering{};
    buffering.maxlength = static_cast<uint32_t>(-1);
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
    pa_simple_drain(out, &error);
    pa_simple_free(out);
}

} // namespace bench
