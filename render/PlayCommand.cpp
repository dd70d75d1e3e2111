// SPDX-License-Identifier: MIT
#include "PlayCommand.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>

#include <pthread.h>

#include "Modulation.h"
#include "ModulationFill.h"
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

// What awaitEnding gives when the output went away while it sounded, when its stream was
// refused after all, and when the fill of a Preview's loop failed.
constexpr int outputLost = -1;
constexpr int streamRefused = -2;
constexpr int fillFailed = -3;

constexpr int64_t watch = 100'000'000; // nanoseconds between two looks at the output

// One of `endings` that arrives within `nanoseconds`, or 0.
int nextEnding(const sigset_t& endings, int64_t nanoseconds) {
    const timespec span{static_cast<time_t>(nanoseconds / 1'000'000'000),
                        static_cast<long>(nanoseconds % 1'000'000'000)};
    const int signal = ::sigtimedwait(&endings, nullptr, &span);
    return signal > 0 ? signal : 0;
}

// Waits for one of `endings`, for at most `seconds` (0: for as long as it takes), looking at the
// output as often as the window does. Gives the signal, 0 when the time ran out first, or one of
// the failures above.
int awaitEnding(const sigset_t& endings, uint32_t seconds, SoundOutput& sound) {
    const int64_t deadline = seconds == 0 ? std::numeric_limits<int64_t>::max()
                                          : monotonicNanoseconds() + seconds * 1'000'000'000LL;
    for (;;) {
        if (sound.lost()) {
            return outputLost;
        }
        if (sound.refused()) {
            return streamRefused;
        }
        if (sound.fillFailed()) {
            return fillFailed;
        }
        const int64_t left = deadline - monotonicNanoseconds();
        if (left <= 0) {
            return 0;
        }
        if (const int signal = nextEnding(endings, std::min(left, watch))) {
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
    sound.startLoop();
    return true;
}

// Preview's loop: the whole input through the gate and the mix, the samples Modulate... writes,
// sounding as soon as its first blocks are in; the fill holds the input until it is through.
bool fillWithModulation(SoundOutput& sound, std::unique_ptr<InputFile> input,
                        const Settings& settings) {
    if (!sound.createBuffer(input->info().frames)) {
        reportFailure(SoundMessage::bufferFailed, {}, sound.failureReason());
        return false;
    }
    const std::string path = input->path();
    if (!sound.startLoopWhileFilling(modulationProducer(
            std::move(input),
            ModulationRun(settings.waveType, settings.frequencyHz, settings.gateDb,
                          settings.mixPercent, pitchFor(settings.exactPitch))))) {
        reportFailure({FileMessage::openFailed, path, sound.failureReason()});
        return false;
    }
    return true;
}

// The program's end: the sound is released, but a sound server that does not answer cannot
// hold it up. The exit status of a signal is 128 plus its number.
int ended(SoundOutput& sound, int status) {
    sound.close();
    if (!SoundOutput::finish(SoundOutput::closeWait)) {
        std::fflush(nullptr);
        std::_Exit(status); // SDL's threads would be waited for at a normal exit
    }
    return status;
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
    // The output is looked for on the sound thread, and a signal ends the wait for it.
    SoundOutput::probeAhead();
    while (SoundOutput::probing()) {
        if (const int signal = nextEnding(endings, watch)) {
            return ended(sound, 128 + signal);
        }
    }
    if (!sound.open()) {
        reportFailure(SoundMessage::outputFailed, {}, sound.failureReason());
        return ended(sound, 1);
    }
    const std::string inputName = input.file ? input.file->path() : std::string();
    const bool filled = input.file
                            ? fillWithModulation(sound, std::move(input.file), request.settings)
                            : fillWithTone(sound, request.settings);
    if (!filled) {
        return ended(sound, 1);
    }
    const int ending = awaitEnding(endings, request.playSeconds, sound);
    if (ending == outputLost) {
        reportFailure(SoundMessage::outputLost, {}, sound.failureReason());
        return ended(sound, 1);
    }
    if (ending == streamRefused) {
        reportFailure(SoundMessage::bufferFailed, {}, sound.failureReason());
        return ended(sound, 1);
    }
    if (ending == fillFailed) {
        reportFailure({FileMessage::openFailed, inputName, sound.failureReason()});
        return ended(sound, 1);
    }
    return ended(sound, ending == 0 ? 0 : 128 + ending);
}
