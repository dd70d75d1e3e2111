// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaType>
#include <QObject>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "GateLevels.h"
#include "LevelReading.h"

// What a reading of a recording's levels has found since its last news.
struct LevelNews {
    uint64_t reading = 0; // the number start() gave the reading
    LevelProfile columns; // the columns finished since the last news, in order
    uint64_t samplesRead = 0;
    uint64_t samples = 0;     // the recording's, once it is open
    uint32_t columnCount = 0; // the reading's, once the recording is open
    bool last = false;        // the reading has ended, as `end` says
    LevelReading::End end = LevelReading::End::read;
};
Q_DECLARE_METATYPE(LevelNews)

// Reads a recording's levels on a thread of its own, so that the window answers while a long
// recording is read, and hands them on in pieces through `news`. The thread only reads the file
// and counts; the pieces are copies, taken on by whoever receives them, so the two threads share
// nothing but the request to stop.
class LevelReader : public QObject {
    Q_OBJECT

  public:
    explicit LevelReader(QObject* parent = nullptr);
    ~LevelReader() override; // stops a reading under way and waits for its thread

    // Starts reading the levels of the 44100 Hz 16-bit mono WAV file at `path` into `columns`
    // columns; a reading still under way is stopped first. Returns the reading's number, which
    // its news carry: news of an earlier reading may still be on its way.
    uint64_t start(const std::string& path, uint32_t columns);
    // Stops a reading under way (its last news say so) and waits for its thread.
    void stop();

  signals:
    // Sent from the reading's thread: about 64 times over a recording, and once at the end.
    // Connect it queued.
    void news(const LevelNews& news);

  private:
    std::thread thread_;
    std::atomic<bool> stopRequested_ = false;
    uint64_t readings_ = 0;
};
