// SPDX-License-Identifier: MIT
#include "MonitorRecorder.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <stdexcept>
#include <utility>

// Keeps one blocking PulseAudio record stream and drains it on a background thread. The
// constructor connects first and then starts run(), which fills the caller's single block again
// and again and calls the callback after each full read. The next read overwrites the block, so
// the callback must take what it needs before it returns.
MonitorRecorder::MonitorRecorder(const Stream& stream, void* block, size_t blockBytes,
                                 std::function<void(Clock::time_point)> onBlock)
    : block_(block), blockBytes_(blockBytes), onBlock_(std::move(onBlock)) {
    pa_buffer_attr buffering{};
    buffering.maxlength = static_cast<uint32_t>(-1);
    buffering.fragsize = stream.fragmentBytes;
    int error = 0;
    stream_ = pa_simple_new(stream.server.c_str(), stream.clientName, PA_STREAM_RECORD,
                            stream.monitor.c_str(), "monitor", &stream.format, nullptr, &buffering,
                            &error);
    if (!stream_)
        throw std::runtime_error(std::string("cannot record the monitor: ") + pa_strerror(error));
    thread_ = std::thread([this] { run(); });
}

MonitorRecorder::~MonitorRecorder() {
    stop_ = true;
    // Joined before the stream is freed, because run() may still be inside pa_simple_read; stop_
    // is looked at only between blocks.
    thread_.join();
    pa_simple_free(stream_);
}

void MonitorRecorder::run() {
    int error = 0;
    while (!stop_ && pa_simple_read(stream_, block_, blockBytes_, &error) == 0)
        onBlock_(Clock::now());
}
