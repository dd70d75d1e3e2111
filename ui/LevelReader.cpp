// SPDX-License-Identifier: MIT
#include "LevelReader.h"

#include <algorithm>
#include <functional>

#include "SoundThread.h"

namespace {

// The news of a reading come in about this many pieces, however long the recording.
constexpr uint32_t pieces = 64;

} // namespace

LevelReader::LevelReader(QObject* parent) : QObject(parent) {}

LevelReader::~LevelReader() {
    // The thread's function uses this object, so it has to end before the members go; destroying a
    // std::thread that is still joinable would also end the program.
    stop();
}

uint64_t LevelReader::start(const std::string& path, uint32_t columns) {
    stop();
    // Cleared only after stop() has joined the old thread, which might otherwise miss its request
    // and read on.
    stopRequested_ = false;
    const uint64_t reading = ++readings_;
    std::function<void()> read = [this, path, columns, reading] {
        // 1000 columns come in pieces of at least 15; with fewer than 64 columns, each finished
        // one is enough for a piece.
        const uint32_t piece = std::max<uint32_t>(columns / pieces, 1);
        LevelNews pending;
        pending.reading = reading;
        const LevelReading result = readLevels(
            path, true, columns,
            [&](LevelCounter& counter) {
                pending.columns.append(counter.takeFinishedColumns());
                pending.samplesRead = counter.samplesAdded();
                pending.samples = counter.samples();
                pending.columnCount = counter.columns();
                if (pending.columns.columns() >= piece) {
                    emit news(pending);
                    // Only the columns start afresh: the counts are totals, overwritten at the
                    // next call.
                    pending.columns = LevelProfile();
                }
            },
            [this] { return stopRequested_.load(); });
        // Columns short of a full piece go out with the last news, which is sent however the
        // reading ended.
        pending.columns.append(result.columns);
        pending.last = true;
        pending.end = result.end;
        emit news(pending);
    };
    thread_ = threadWithoutEndSignals(read);
    if (!thread_.joinable())
        read(); // no thread to be had: read here, the window waiting meanwhile
    return reading;
}

void LevelReader::stop() {
    stopRequested_ = true;
    // A joined thread is no longer joinable, so stopping twice, or before any start, does nothing
    // here.
    if (thread_.joinable())
        thread_.join();
}
