// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "MonitorRecorder.h"

// A PulseAudio server of one test's own, as a desktop runs it: one null sink at 44100 Hz,
// 16-bit, one channel, whose monitor gives back every sample played into it. Its socket, its
// configuration and its home live in a folder of the test, so tests running side by side never
// share a server. Stopped when destroyed. Failures of the harness throw.
class SoundServer {
  public:
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Puts into `environment` what a program needs to find this server as its desktop's
    // server, and takes out whatever would send its sound elsewhere.
    void addTo(QProcessEnvironment& environment) const;

    // The playback streams now open on the server, as `pactl list short sink-inputs` lists
    // them, one line each.
    QStringList sinkInputs() const;
    // The properties of each playback stream now open, as `pactl list sink-inputs` lists them:
    // "media.name" -> "Quavon", ...
    std::vector<std::map<QString, QString>> sinkInputProperties() const;
    // What the server holds of each playback stream now open, in microseconds: its "Buffer
    // Latency" in `pactl list sink-inputs`.
    std::vector<double> sinkInputBufferLatencies() const;

    // Kills the server at once, as a crash would, and waits until it is gone.
    void kill();
    // Starts it again on the same socket, after kill.
    void start();

    // "unix:<socket>"
    QString address() const;

  private:
    QProcessEnvironment environment() const;
    // What pactl prints for these arguments, on this server.
    QString pactl(const QStringList& arguments) const;

    QTemporaryDir folder_;
    QProcess daemon_;
};

// Records the sink's monitor from construction until destruction, on a thread of its own.
class MonitorRecording {
  public:
    explicit MonitorRecording(const SoundServer& server);

    // Everything recorded so far.
    std::vector<int16_t> samples() const;
    // Drops what has been recorded so far.
    void clear();
    // Waits until `count` samples have been recorded from the first one that is not 0, and
    // returns them; throws after a while.
    std::vector<int16_t> waitForSound(size_t count) const;

  private:
    void add();

    mutable std::mutex lock_;
    std::vector<int16_t> samples_;
    int16_t block_[441];
    MonitorRecorder recorder_; // last: it reads into the members above
};
