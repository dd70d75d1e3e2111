// SPDX-License-Identifier: MIT
// quavon-render: the window's Export..., Modulate..., Play and Preview for scripts, and analyze,
// which tells where the gate opens. The work is the window's own file and sound functions with the
// settings from the command line; nothing here touches a sample.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "AnalyzeCommand.h"
#include "Modulation.h"
#include "PlayCommand.h"
#include "Progress.h"
#include "RenderArguments.h"
#include "RenderFiles.h"
#include "RenderMessages.h"
#include "SoundFiles.h"

namespace {

// The signal that asked the job to stop, or 0.
volatile std::sig_atomic_t stopSignal = 0;

void noteStop(int signal) {
    stopSignal = signal;
}

// SIGINT, SIGTERM and SIGHUP end a job between two blocks, or in a write that waits, and the job
// then removes what it began. Without SA_RESTART such a write returns at once.
void stopOnSignals() {
    struct sigaction action {};
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr); // the terminal closed
}

bool stopRequested() {
    return stopSignal != 0;
}

// Some of the window's messages end in line breaks of their own; they are passed on unchanged.
void report(const char* message) {
    std::fputs(message, stderr);
    const size_t length = std::strlen(message);
    if (length == 0 || message[length - 1] != '\n') {
        std::fputc('\n', stderr);
    }
}

// The window's progress bar as one line that rewrites itself, for a person watching a terminal.
class ProgressLine {
  public:
    explicit ProgressLine(bool shown) : shown_(shown) {}

    std::function<void(int)> setPosition() {
        if (!shown_) {
            return {};
        }
        return [this](int position) {
            std::fprintf(stderr, "\rModulating... %.1f %%", position / 10.0);
            std::fflush(stderr);
            written_ = true;
        };
    }

    // Moves off the line, so that whatever comes next starts on a line of its own.
    void finish() {
        if (written_) {
            std::fputc('\n', stderr);
            written_ = false;
        }
    }

  private:
    bool shown_;
    bool written_ = false;
};

FileError writeTone(const RenderRequest& request) {
    const Settings& settings = request.settings;
    return writeOscillatorFile(renderOutput(request.outputPath), settings.waveType,
                               settings.frequencyHz, pitchFor(settings.exactPitch),
                               settings.saveLengthSeconds, stopRequested);
}

// The steps of the window's Modulate... after its dialogs: the input, here with the shape
// check of its Select..., then the refusal of an output that is the input, then the run.
FileError writeModulation(const RenderRequest& request) {
    OpenedInput input = openRenderInput(request.inputPath, stopRequested);
    if (!input.file) {
        return input.error;
    }
    const OutputTarget output = renderOutput(request.outputPath);
    if (input.file->isWrittenBy(output)) {
        return {FileMessage::sameFile, request.outputPath, {}};
    }
    // For a person watching: not into a file or a pipe, nor when asked to be quiet.
    ProgressLine line(!request.quiet && ::isatty(STDERR_FILENO) == 1);
    ProgressSteps progress(input.file->info().frames, line.setPosition());
    const Settings& settings = request.settings;
    ModulationRun run(settings.waveType, settings.frequencyHz, settings.gateDb, settings.mixPercent,
                      pitchFor(settings.exactPitch));
    FileError error = writeModulatedFile(*input.file, output, run, progress, stopRequested);
    line.finish();
    return error;
}

int analyzeRecording(const RenderRequest& request) {
    stopOnSignals();
    const AnalyzeOutcome outcome = analyze(request, stopRequested);
    // Also a wait for standard input that a signal ended.
    if (outcome.stopped || (outcome.error && stopSignal != 0)) {
        return 128 + stopSignal;
    }
    if (outcome.error) {
        reportFailure(outcome.error);
        return 1;
    }
    std::fputs(outcome.report.c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const ParsedArguments parsed =
        parseRenderArguments(std::vector<std::string>(argv + 1, argv + argc));
    switch (parsed.outcome) {
    case ParsedArguments::Outcome::help:
    case ParsedArguments::Outcome::version:
        std::fputs(parsed.message.c_str(), stdout);
        return 0;
    case ParsedArguments::Outcome::refused:
        report(parsed.message.c_str());
        return 2;
    case ParsedArguments::Outcome::run:
        break;
    }
    const RenderRequest& request = parsed.request;
    if (request.command == RenderRequest::Command::play) {
        return playLoop(request);
    }
    if (request.command == RenderRequest::Command::analyze) {
        return analyzeRecording(request);
    }
    stopOnSignals();
    const FileError error = request.command == RenderRequest::Command::tone
                                ? writeTone(request)
                                : writeModulation(request);
    // A job that a signal stopped has cleaned up; one that was done before it noticed stands.
    if (error && stopSignal != 0) {
        return 128 + stopSignal;
    }
    if (error) {
        reportFailure(error);
        return 1;
    }
    return 0;
}
