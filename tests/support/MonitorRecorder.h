// SPDX-License-Identifier: MIT
#pragma once

#include <pulse/sample.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

struct pa_simple;

// A PulseAudio sink's monitor, read on a thread of its own from construction until destruction:
// `blockBytes` at a time into `block`, after each of which `onBlock` is told the moment the read
// returned. The sound tests and the sound benchmarks record through this. Reading stops when it
// is destroyed, so it must go before whatever `block` and `onBlock` touch. Throws
// std::runtime_error when the monitor cannot be recorded.
class MonitorRecorder {
  public:
    using Clock = std::chrono::steady_clock;

    struct Stream {
        std::string server;  // "unix:<socket>"
        std::string monitor; // the source, e.g. "@DEFAULT_MONITOR@"
        const char* clientName;
        pa_sample_spec format;
        uint32_t fragmentBytes; // how much the server gathers before it sends
    };

    MonitorRecorder(const Stream& stream, void* block, size_t blockBytes,
                    std::function<void(Clock::time_point)> onBlock);
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

  private:
    void run();

    pa_simple* stream_ = nullptr;
    void* block_;
    size_t blockBytes_;
    std::function<void(Clock::time_point)> onBlock_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};
