// Key-to-first-sample and key-to-silence at a PulseAudio sink's monitor.
//
//   quavon_key_to_sound SERVER KEYS [RUNS [WINDOW]]
//
// Records the default sink's monitor of the PulseAudio server at SERVER ("unix:/path") in
// blocks of 1 ms, and RUNS times (default 20): presses KEYS (xdotool's names, "+" between
// held keys, e.g. "Return" or "alt+p") on $DISPLAY, into WINDOW if given, to start the sound, notes
// when the first sample that is not 0 reached the monitor, presses the keys again after 300 ms and
// notes when the last one did. Each run is paired with the floor: this program opening a fresh
// playback stream of its own and writing one buffer of sound, which is the least any program that
// opens its stream on the key can do. Prints every pair and the medians and maxima.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int rate = 44100;
constexpr size_t block = 44; // 1 ms

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "quavon_key_to_sound: %s\n", what.c_str());
    std::exit(1);
}

// The monitor, each sample with the moment it was recorded (the end of its block's read less
// the samples after it), all on one clock.
class Monitor {
  public:
    explicit Monitor(const std::string& server) {
        const pa_sample_spec format{PA_SAMPLE_S16LE, rate, 1};
        pa_buffer_attr buffering{};
        buffering.maxlength = static_cast<uint32_t>(-1);
        buffering.fragsize = block * 2;
        int error = 0;
        stream_ =
            pa_simple_new(server.c_str(), "key-to-sound", PA_STREAM_RECORD, "@DEFAULT_MONITOR@",
                          "monitor", &format, nullptr, &buffering, &error);
        if (!stream_)
            die(std::string("cannot record the monitor: ") + pa_strerror(error));
        thread_ = std::thread([this] { run(); });
    }
    ~Monitor() {
        stop_ = true;
        thread_.join();
        pa_simple_free(stream_);
    }

    // When the first sample that is not 0 arrived after `from`.
    std::optional<Clock::time_point> firstSound(Clock::time_point from, Clock::duration wait) {
        const auto deadline = Clock::now() + wait;
        while (Clock::now() < deadline) {
            {
                std::lock_guard<std::mutex> hold(lock_);
                for (const auto& [at, sample] : samples_)
                    if (at >= from && sample != 0)
                        return at;
            }
            std::this_thread::sleep_for(1ms);
        }
        return std::nullopt;
    }

    // When the last sample that is not 0 arrived, once `quiet` of silence has followed it.
    std::optional<Clock::time_point> lastSound(Clock::time_point from, Clock::duration quiet) {
        const auto deadline = Clock::now() + 5s;
        while (Clock::now() < deadline) {
            {
                std::lock_guard<std::mutex> hold(lock_);
                std::optional<Clock::time_point> last;
                for (const auto& [at, sample] : samples_)
                    if (sample != 0)
                        last = at;
                if (last && !samples_.empty() && samples_.back().first - *last > quiet)
                    return *last < from ? from : *last;
            }
            std::this_thread::sleep_for(1ms);
        }
        return std::nullopt;
    }

    void clear() {
        std::lock_guard<std::mutex> hold(lock_);
        samples_.clear();
    }

  private:
    void run() {
        int16_t data[block];
        int error = 0;
        while (!stop_ && pa_simple_read(stream_, data, sizeof data, &error) == 0) {
            const auto now = Clock::now();
            std::lock_guard<std::mutex> hold(lock_);
            for (size_t i = 0; i < block; ++i)
                samples_.emplace_back(
                    now - std::chrono::microseconds((block - 1 - i) * 1000000 / rate), data[i]);
        }
    }

    pa_simple* stream_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_ = false;
    std::mutex lock_;
    std::vector<std::pair<Clock::time_point, int16_t>> samples_;
};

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

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Quavon's device buffer, and the target length it asks the server for (twice that, in ms).
constexpr uint32_t deviceFrames = 1024;
constexpr uint64_t targetMs = 46;

// The floor: a fresh stream of our own, buffered as Quavon's and fed two device buffers of
// sound, as SDL feeds the first two at once.
double floorRun(Monitor& monitor, const std::string& server) {
    monitor.clear();
    const auto start = Clock::now();
    const pa_sample_spec format{PA_SAMPLE_S16LE, rate, 1};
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
    std::vector<int16_t> sound(2 * deviceFrames, 1000);
    pa_simple_write(out, sound.data(), sound.size() * 2, &error);
    const auto heard = monitor.firstSound(start, 2s);
    pa_simple_drain(out, &error);
    pa_simple_free(out);
    std::this_thread::sleep_for(100ms);
    return heard ? ms(*heard - start) : -1.0;
}

struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    std::string summary() {
        std::sort(values.begin(), values.end());
        if (values.empty())
            return "none";
        char text[100];
        std::snprintf(text, sizeof text, "median %.1f ms, min %.1f, max %.1f",
                      values[values.size() / 2], values.front(), values.back());
        return text;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        die("usage: quavon_key_to_sound SERVER KEYS [RUNS [WINDOW]]");
    const std::string server = argv[1];
    const std::string keys = argv[2];
    const int runs = argc > 3 ? std::atoi(argv[3]) : 20;
    const Window focus = argc > 4 ? std::strtoul(argv[4], nullptr, 0) : 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        die("no display");
    Monitor monitor(server);
    std::this_thread::sleep_for(200ms);
    Figures start, stop, floor;
    std::printf("run  key-to-sound  floor  key-to-silence   (ms)\n");
    for (int run = 1; run <= runs; ++run) {
        const double f = floorRun(monitor, server);
        monitor.clear();
        const auto pressed = Clock::now();
        press(display, focus, keys);
        const auto heard = monitor.firstSound(pressed, 3s);
        if (!heard)
            die("no sound after the key in run " + std::to_string(run));
        std::this_thread::sleep_for(300ms);
        const auto stopPressed = Clock::now();
        press(display, focus, keys);
        const auto silent = monitor.lastSound(stopPressed, 150ms);
        if (!silent)
            die("the sound did not stop in run " + std::to_string(run));
        std::printf("%3d  %12.1f  %5.1f  %14.1f\n", run, ms(*heard - pressed), f,
                    ms(*silent - stopPressed));
        start.add(ms(*heard - pressed));
        stop.add(ms(*silent - stopPressed));
        floor.add(f);
        std::this_thread::sleep_for(200ms);
    }
    std::printf("key-to-sound   %s\nfloor          %s\nkey-to-silence %s\n",
                start.summary().c_str(), floor.summary().c_str(), stop.summary().c_str());
    XCloseDisplay(display);
    return 0;
}
