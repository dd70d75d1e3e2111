// SPDX-License-Identifier: MIT
// Dropouts in a sine loop at a sound server's sink monitor, for Quavon's Play against the floor.
//
//   quavon_dropouts SERVER KEYS RUNS WINDOW [SECONDS]
//
// Records the default sink's monitor of the PulseAudio-protocol server at SERVER ("unix:/path")
// as 32-bit float at the sink's own rate, so the server resamples nothing on the way back.
// Each run first plays the floor: this program opening a playback stream of its own, 44100 Hz
// 16-bit mono with the target length Quavon asks for (FLOOR_MS, default 46 ms), and feeding it
// SECONDS (default 1.2) of a sine from a plain blocking loop. Then it presses KEYS on $DISPLAY into
// WINDOW to start Quavon's loop, lets it sound for SECONDS, and presses KEYS again to stop it.
//
// Between the first and the last sound of a take, a dropout is a run of at least 0.25 ms of
// zeros or a step out of the sine: x[n+1] - 2 cos(w) x[n] + x[n-1] is 0 for any sine of angular
// step w (fitted to the take, so resampling does not matter) and jumps wherever samples are
// missing. Prints each run that has one, and the counts for Quavon and the floor.
//
// A self-check first plays a floor with a 5 ms hole of zeros in it, which must be found.
#include "BenchTools.h"

#include <pulse/error.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

const char* const bench::toolName = "quavon_dropouts";

namespace {

using bench::Clock;
using bench::die;
using namespace std::chrono_literals;

class Monitor {
  public:
    // Fragments of 2048 frames: the server's graph runs at the shortest period any stream
    // asks for, and the recorder must not be the one that sets it.
    Monitor(const std::string& server, int rate)
        : rate_(rate), block_(static_cast<size_t>(rate / 200)),
          recorder_(bench::defaultMonitor(
                        server, "dropouts",
                        pa_sample_spec{PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(rate), 1},
                        static_cast<uint32_t>(2048 * sizeof(float))),
                    block_.data(), block_.size() * sizeof(float),
                    [this](Clock::time_point) { add(); }) {}

    void clear() {
        std::lock_guard<std::mutex> hold(lock_);
        samples_.clear();
    }
    std::vector<float> take() {
        std::lock_guard<std::mutex> hold(lock_);
        return samples_;
    }
    bool sounding() {
        std::lock_guard<std::mutex> hold(lock_);
        const size_t tail = std::min<size_t>(samples_.size(), rate_ / 20);
        return std::any_of(samples_.end() - static_cast<std::ptrdiff_t>(tail), samples_.end(),
                           [](float x) { return std::fabs(x) > silence; });
    }
    // Waits until sound has been followed by 100 ms of silence.
    void waitForSilence() {
        const auto deadline = Clock::now() + 5s;
        while (Clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
            if (!sounding())
                return;
        }
        die("the sound did not stop");
    }

    static constexpr float silence = 1e-4f;

  private:
    void add() {
        std::lock_guard<std::mutex> hold(lock_);
        samples_.insert(samples_.end(), block_.begin(), block_.end());
    }

    int rate_;
    std::mutex lock_;
    std::vector<float> samples_;
    std::vector<float> block_;
    MonitorRecorder recorder_; // last: it reads into the members above
};

struct Dropout {
    double atMs;
    double lengthMs;
    const char* kind;
};

// The dropouts between the first and the last sound of a take.
std::vector<Dropout> dropouts(const std::vector<float>& x, int rate, double* worstResidual,
                              double* worstAtMs) {
    auto loud = [](float v) { return std::fabs(v) > Monitor::silence; };
    const auto first = std::find_if(x.begin(), x.end(), loud);
    const auto last = std::find_if(x.rbegin(), x.rend(), loud).base();
    std::vector<Dropout> found;
    if (first >= last)
        return found;
    // The edges of the take are a start and a stop, not dropouts.
    const size_t margin = static_cast<size_t>(rate / 200);
    const size_t begin = static_cast<size_t>(first - x.begin()) + margin;
    const size_t end =
        static_cast<size_t>(last - x.begin()) - std::min(margin, size_t(last - first));
    if (begin + 2 >= end)
        return found;
    double peak = 0, xx = 0, xy = 0;
    for (size_t n = begin; n < end; ++n)
        peak = std::max(peak, std::fabs(double(x[n])));
    for (size_t n = begin + 1; n + 1 < end; ++n) {
        xx += double(x[n]) * x[n];
        xy += double(x[n]) * (double(x[n - 1]) + x[n + 1]);
    }
    const double twoCos = xy / xx;
    const double stepLimit = 0.01 * peak;
    const size_t zerosLimit = static_cast<size_t>(rate / 4000); // 0.25 ms
    auto ms = [rate, first, &x](size_t n) {
        return 1000.0 * double(n - size_t(first - x.begin())) / rate;
    };
    *worstResidual = 0;
    *worstAtMs = 0;
    size_t zeros = 0;
    size_t lastStep = 0;
    for (size_t n = begin + 1; n + 1 < end; ++n) {
        const double r = double(x[n + 1]) - twoCos * x[n] + x[n - 1];
        if (std::fabs(r) > stepLimit) {
            if (lastStep == 0 || n > lastStep + margin)
                found.push_back({ms(n), 0.0, "step"});
            lastStep = n;
        } else if (std::fabs(r) / peak > *worstResidual) {
            *worstResidual = std::fabs(r) / peak;
            *worstAtMs = ms(n);
        }
        if (!loud(x[n])) {
            ++zeros;
        } else {
            if (zeros >= zerosLimit)
                found.push_back({ms(n - zeros), 1000.0 * double(zeros) / rate, "zeros"});
            zeros = 0;
        }
    }
    return found;
}

// A playback stream of our own with a target length of `targetMs`, the rest left to the server,
// fed in 1024-frame buffers as SDL feeds Quavon's.
void playFloor(const std::string& server, double seconds, double holeAtSeconds, unsigned targetMs) {
    constexpr int rate = bench::floorRate;
    pa_simple* out = bench::openFloor(server, targetMs);
    int error = 0;
    const size_t total = static_cast<size_t>(seconds * rate);
    const size_t holeAt = static_cast<size_t>(holeAtSeconds * rate);
    const size_t holeEnd = holeAt + (holeAtSeconds > 0 ? rate / 200 : 0);
    std::vector<int16_t> chunk(1024);
    for (size_t at = 0; at < total; at += chunk.size()) {
        for (size_t i = 0; i < chunk.size(); ++i) {
            const size_t n = at + i;
            const bool hole = n >= holeAt && n < holeEnd;
            chunk[i] = hole ? 0
                            : static_cast<int16_t>(16000 * std::sin(2 * std::numbers::pi * 441.0 *
                                                                    double(n) / rate));
        }
        if (pa_simple_write(out, chunk.data(), chunk.size() * 2, &error) < 0)
            die(std::string("cannot write: ") + pa_strerror(error));
    }
    bench::closeFloor(out);
}

int report(const char* who, int run, const std::vector<Dropout>& found, double residual,
           double residualAtMs) {
    for (const Dropout& d : found)
        std::printf("run %3d %-6s %-5s at %7.1f ms, %4.1f ms long\n", run, who, d.kind, d.atMs,
                    d.lengthMs);
    // A fifth of the limit: not a dropout, but worth a look.
    if (residual > 0.002)
        std::printf("run %3d %-6s near miss at %7.1f ms, a step of %.4f of the peak\n", run, who,
                    residualAtMs, residual);
    return found.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) try {
    const auto [server, keys, runs, focus] = bench::keyRuns(
        argc, argv, 4, "usage: quavon_dropouts SERVER KEYS RUNS WINDOW [SECONDS [RATE [FLOOR_MS]]]",
        0);
    const double seconds = argc > 5 ? std::atof(argv[5]) : 1.2;
    const int rate = argc > 6 ? std::atoi(argv[6]) : 48000;
    const unsigned floorMs = argc > 7 ? unsigned(std::strtoul(argv[7], nullptr, 10)) : 46;
    Display* display = bench::openDisplay();
    Monitor monitor(server, rate);
    std::this_thread::sleep_for(200ms);
    double residual = 0, at = 0, worstFloor = 0, worstQuavon = 0;

    monitor.clear();
    playFloor(server, seconds, 0.6, floorMs);
    monitor.waitForSilence();
    const auto check = dropouts(monitor.take(), rate, &residual, &at);
    if (check.size() != 1 && check.size() != 2) // a step, or a step and its zeros
        die("the self-check's 5 ms hole was not found as one dropout");
    std::printf("self-check: the 5 ms hole is found (%s at %.1f ms)\n", check[0].kind,
                check[0].atMs);
    std::printf("floor: a stream with a target length of %u ms\n", floorMs);

    int quavonRuns = 0, floorRuns = 0;
    for (int run = 1; run <= runs; ++run) {
        monitor.clear();
        playFloor(server, seconds, 0, floorMs);
        monitor.waitForSilence();
        const auto floorTake = monitor.take();
        const auto floorFound = dropouts(floorTake, rate, &residual, &at);
        floorRuns += report("floor", run, floorFound, residual, at);
        worstFloor = std::max(worstFloor, residual);

        monitor.clear();
        bench::press(display, focus, keys);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        bench::press(display, focus, keys);
        monitor.waitForSilence();
        const auto take = monitor.take();
        if (std::none_of(take.begin(), take.end(),
                         [](float v) { return std::fabs(v) > Monitor::silence; }))
            die("no sound from Quavon in run " + std::to_string(run));
        const auto found = dropouts(take, rate, &residual, &at);
        quavonRuns += report("quavon", run, found, residual, at);
        worstQuavon = std::max(worstQuavon, residual);
        std::fflush(stdout);
    }
    std::printf("largest step that is no dropout, of the peak: quavon %.5f, floor %.5f\n",
                worstQuavon, worstFloor);
    std::printf("runs with a dropout: quavon %d of %d, floor %d of %d\n", quavonRuns, runs,
                floorRuns, runs);
    XCloseDisplay(display);
    return 0;
} catch (const std::exception& e) {
    die(e.what());
}
