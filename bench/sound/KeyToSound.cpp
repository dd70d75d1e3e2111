// SPDX-License-Identifier: MIT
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
#include "BenchTools.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

const char* const bench::toolName = "quavon_key_to_sound";

namespace {

using bench::Clock;
using bench::die;
using namespace std::chrono_literals;

constexpr int rate = 44100;
constexpr size_t block = 44; // 1 ms
constexpr pa_sample_spec format{PA_SAMPLE_S16LE, rate, 1};

// The monitor, each sample with the moment it was recorded (the end of its block's read less
// the samples after it), all on one clock.
class Monitor {
  public:
    explicit Monitor(const std::string& server)
        : recorder_(bench::defaultMonitor(server, "key-to-sound", format, block * 2), data_,
                    sizeof data_, [this](Clock::time_point now) { add(now); }) {}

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
    // `now` is when the read of `data_` returned.
    void add(Clock::time_point now) {
        std::lock_guard<std::mutex> hold(lock_);
        for (size_t i = 0; i < block; ++i)
            samples_.emplace_back(now - std::chrono::microseconds((block - 1 - i) * 1000000 / rate),
                                  data_[i]);
    }

    std::mutex lock_;
    std::vector<std::pair<Clock::time_point, int16_t>> samples_;
    int16_t data_[block];
    MonitorRecorder recorder_; // last: it reads into the members above
};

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
    pa_simple* out = bench::openFloor(server, targetMs);
    std::vector<int16_t> sound(2 * deviceFrames, 1000);
    int error = 0;
    pa_simple_write(out, sound.data(), sound.size() * 2, &error);
    const auto heard = monitor.firstSound(start, 2s);
    bench::closeFloor(out);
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

int main(int argc, char** argv) try {
    const auto [server, keys, runs, focus] =
        bench::keyRuns(argc, argv, 2, "usage: quavon_key_to_sound SERVER KEYS [RUNS [WINDOW]]", 20);
    Display* display = bench::openDisplay();
    Monitor monitor(server);
    std::this_thread::sleep_for(200ms);
    Figures start, stop, floor;
    std::printf("run  key-to-sound  floor  key-to-silence   (ms)\n");
    for (int run = 1; run <= runs; ++run) {
        const double f = floorRun(monitor, server);
        monitor.clear();
        const auto pressed = Clock::now();
        bench::press(display, focus, keys);
        const auto heard = monitor.firstSound(pressed, 3s);
        if (!heard)
            die("no sound after the key in run " + std::to_string(run));
        std::this_thread::sleep_for(300ms);
        const auto stopPressed = Clock::now();
        bench::press(display, focus, keys);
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
} catch (const std::exception& e) {
    die(e.what());
}
