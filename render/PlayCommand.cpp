#include "PlayCommand.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <pthread.h>

#include "Modulation.h"
#include "Progress.h"
#include "RenderMessages.h"
#include "Rendering.h"
#include "SoundFiles.h"
#include "SoundOutput.h"

namespace {

// Waits for one of `endings`, for at most `seconds` (0: for as long as it takes). Gives the
// signal, or 0 when the time ran out first.
int awaitEnding(const sigset_t& endings, uint32_t seconds) {
    if (seconds == 0) {
        int signal = 0;
        while (::sigwait(&endings, &signal) != 0) {
        }
        return signal;
    }
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += seconds;
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
        if (left.tv_nsec < 0) {
            left.tv_sec -= 1;
            left.tv_nsec += 1'000'000'000;
        }
        if (left.tv_sec < 0) {
            return 0;
        }
        const int signal = ::sigtimedwait(&endings, nullptr, &left);
        if (signal > 0) {
            return signal;
        }
        if (errno == EAGAIN) {
            return 0;
        }
    }
}

// Play's loop: whole periods of the tone, at most one second.
bool fillWithTone(SoundOutput& sound, const Settings& settings) {
    if (!sound.createBuffer(static_cast<size_t>(loopLength(settings.frequencyHz)))) {
        reportFailure(SoundMessage::bufferFailed, {}, sound.failureReason());
        return false;
    }
    OscillatorRendering(settings.waveType, settings.frequencyHz).render(sound.buffer());
    return true;
}

// Preview's loop: the whole input through the gate and the mix, the samples Modulate... writes.
// The input must have the shape of the sound output, as Preview demands.
bool fillWithModulation(SoundOutput& sound, const RenderRequest& request) {
    OpenedInput input = openInputFile(request.inputPath, true);
    if (!input.file) {
        reportFailure(input.error);
        return false;
    }
    const uint32_t frames = input.file->info().frames;
    if (!sound.createBuffer(frames)) {
        reportFailure(SoundMessage::bufferFailed, {}, sound.failureReason());
        return false;
    }
    const Settings& settings = request.settings;
    ModulationRun run(settings.waveType, settings.frequencyHz, settings.gateDb,
                      settings.mixPercent);
    ProgressSteps progress(frames, {});
    modulateIntoBuffer(*input.file, run, sound.buffer(), progress);
    return true;
}

} // namespace

int playLoop(const RenderRequest& request) {
    // Ctrl+C and SIGTERM end the sound. They are blocked before SDL starts a thread, so that its
    // threads inherit the mask and both signals wait here for awaitEnding.
    sigset_t endings;
    sigemptyset(&endings);
    sigaddset(&endings, SIGINT);
    sigaddset(&endings, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &endings, nullptr);

    SoundOutput sound;
    if (!sound.open()) {
        reportFailure(SoundMessage::outputFailed, {}, sound.failureReason());
        return 1;
    }
    const bool filled = request.inputPath.empty() ? fillWithTone(sound, request.settings)
                                                  : fillWithModulation(sound, request);
    if (!filled) {
        return 1;
    }
    sound.startLoop();
    const int signal = awaitEnding(endings, request.playSeconds);
    sound.close();
    if (signal == 0) {
        return 0;
    }
    return 128 + signal;
}
