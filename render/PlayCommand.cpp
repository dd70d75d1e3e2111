// SPDX-License-Identifier: MIT
#include "PlayCommand.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <limits>

#include <pthread.h>

#include "Modulation.h"
#include "Progress.h"
#include "RenderFiles.h"
#include "RenderMessages.h"
#include "Rendering.h"
#include "SoundFiles.h"
#include "SoundOutput.h"

namespace {

int64_t monotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// What awaitEnding gives when the output went away while it sounded.
constexpr int outputLost = -1;

// Waits for one of `endings`, for at most `seconds` (0: for as long as it takes), looking at the
// output as often as the window does. Gives the signal, 0 when the time ran out first, or
// outputLost.
int awaitEnding(const sigset_t& endings, uint32_t seconds, SoundOutput& sound) {
    constexpr int64_t watch = 100'000'000; // nanoseconds between two looks at the output
    const int64_t deadline = seconds == 0 ? std::numeric_limits<int64_t>::max()
                                          : monotonicNanoseconds() + seconds * 1'000'000'000LL;
    for (;;) {
        if (sound.lost()) {
            return outputLost;
        }
        const int64_t left = deadline - monotonicNanoseconds();
        if (left <= 0) {
            return 0;
        }
        const int64_t wait = std::min(left, watch);
        const timespec span{static_cast<time_t>(wait / 1'000'000'000),
                            static_cast<long>(wait % 1'000'000'000)};
        const int signal = ::sigtimedwait(&endings, nullptr, &span);
        if (signal > 0) {
            return signal;
        }
    }
}

// Play's loop: whole periods of the tone, at most one second (exactly one with --exact).
bool fillWithTone(SoundOutput& sound, const Settings& settings) {
    const Pitch pitch = pitchFor(settings.exactPitch);
    if (!sound.createBuffer(static_cast<size_t>(loopLength(settings.frequencyHz, pitch)))) {
        reportFailure(SoundMessage::bufferFailed, {}, sound.failureReason());
        return false;
    }
    OscillatorRendering(settings.waveType, settings.frequencyHz, pitch).render(sound.buffer());
    return true;
}

// Preview's loop: the whole input through the gate and the mix, the samples Modulate... writes.
bool fillWithModulation(SoundOutput& sound, InputFile& input, const Settings& settings) {
    const uint32_t frames = input.info().frames;
    if (!sound.createBuffer(frames)) {
        reportFailure(SoundMessage::bufferFailed, {}, sound.failureReason());
        return false;
    }
    ModulationRun run(settings.waveType, settings.frequencyHz, settings.gateDb, settings.mixPercent,
                      pitchFor(settings.exactPitch));
    ProgressSteps progress(frames, {});
    if (const FileError error = modulateIntoBuffer(input, run, sound.buffer(), progress)) {
        reportFailure(error);
        return false;
    }
    return true;
}

} // namespace

int playLoop(const RenderRequest& request) {
    // The input must have the shape of the sound output, as Preview demands. It is read first,
    // while a signal still ends the program at once, since standard input may keep it waiting.
    OpenedInput input;
    if (!request.inputPath.empty()) {
        input = openRenderInput(request.inputPath);
        if (!input.file) {
            reportFailure(input.error);
            return 1;
        }
    }
    // The server buffers the stream as it buffers the window's.
    SoundOutput::prepareProcess();
    // Ctrl+C, SIGTERM and a closed terminal end the sound. They are blocked before SDL starts a
    // thread, so that its threads inherit the mask and the signals wait here for awaitEnding.
    sigset_t endings;
    sigemptyset(&endings);
    sigaddset(&endings, SIGINT);
    sigaddset(&endings, SIGTERM);
    sigaddset(&endings, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &endings, nullptr);

    SoundOutput sound;
    if (!sound.open()) {
        reportFailure(SoundMessage::outputFailed, {}, sound.failureReason());
        return 1;
    }
    const bool filled = input.file ? fillWithModulation(sound, *input.file, request.settings)
                                   : fillWithTone(sound, request.settings);
    if (!filled) {
        return 1;
    }
    sound.startLoop();
    const int ending = awaitEnding(endings, request.playSeconds, sound);
    if (ending == outputLost) {
        reportFailure(SoundMessage::outputLost, {}, sound.failureReason());
        return 1;
    }
    sound.close();
    return ending == 0 ? 0 : 128 + ending;
}
