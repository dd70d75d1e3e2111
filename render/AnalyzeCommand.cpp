// SPDX-License-Identifier: MIT
#include "AnalyzeCommand.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "LevelReading.h"
#include "RenderArguments.h"

namespace {

const std::string tryHelp = "\nTry 'quavon-render --help'.";

ParsedAnalyze misused(const std::string& message) {
    return {false, {}, "quavon-render: " + message + tryHelp};
}

// The options of the other commands: each takes a value, and analyze takes none of them.
bool otherCommandsOption(const std::string& name) {
    for (const char* option : {"--wave", "--freq", "--seconds", "--mix", "-o", "--output"}) {
        if (name == option) {
            return true;
        }
    }
    return false;
}

// A level in dB relative to full scale, 32768 as the gate measures it; "-inf" for silence.
std::string dbfs(double magnitude) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f dBFS", 20.0 * std::log10(magnitude / 32768.0));
    return text;
}

} // namespace

ParsedAnalyze parseAnalyzeArguments(const std::vector<std::string>& arguments) {
    AnalyzeRequest request;
    std::vector<std::string> inputs;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            inputs.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (name != "--gate") {
            if (otherCommandsOption(name)) {
                return misused("analyze takes no " + (name == "--output" ? "-o" : name) + ".");
            }
            return misused("unknown option \"" + name + "\".");
        }
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            return misused(name + " needs a value.");
        }
        const std::optional<int> position = gatePosition(value);
        if (!position) {
            return {false, {}, gateRefusal(value)};
        }
        request.gatePositions.push_back(*position);
    }
    if (inputs.empty()) {
        return misused("analyze needs the input WAV file.");
    }
    if (inputs.size() > 1) {
        return misused("analyze reads one input file, but was given \"" + inputs[1] +
                       "\" as well.");
    }
    request.inputPath = inputs[0];
    if (request.gatePositions.empty()) {
        for (int position = 0; position < gatePositionCount; position += 100) {
            request.gatePositions.push_back(position);
        }
    }
    return {true, request, {}};
}

std::string gateLine(int gatePosition, const GateShare& share) {
    char text[128];
    std::snprintf(text, sizeof text, "gate %.1f dB: %llu of %llu samples open (%s %%)",
                  double(GateScale::decibelsAt(gatePosition)),
                  static_cast<unsigned long long>(share.open),
                  static_cast<unsigned long long>(share.samples), share.percentText().c_str());
    return text;
}

std::string analysisText(const InputInfo& info, const LevelProfile& levels,
                         const std::vector<int>& gatePositions) {
    char length[160];
    const double seconds = static_cast<double>(info.frames) / static_cast<double>(info.sampleRate);
    const auto samples = static_cast<unsigned long long>(levels.samples());
    if (info.channels == 1) {
        std::snprintf(length, sizeof length, "length: %llu samples (%.2f s)\n", samples, seconds);
    } else {
        std::snprintf(length, sizeof length, "length: %llu samples in %u channels (%.2f s)\n",
                      samples, info.channels, seconds);
    }
    std::string text = length;
    text += "peak: " + dbfs(levels.peak()) + "\n";
    text += "RMS: " + dbfs(levels.rms()) + "\n";
    for (const int position : gatePositions) {
        text += gateLine(position, levels.share(position)) + "\n";
    }
    return text;
}

AnalyzeOutcome analyze(const AnalyzeRequest& request, const std::function<bool()>& stop) {
    const LevelReading reading = readLevels(request.inputPath, false, 1, {}, stop);
    AnalyzeOutcome outcome;
    switch (reading.end) {
    case LevelReading::End::read:
        outcome.report = analysisText(reading.info, reading.columns, request.gatePositions);
        break;
    case LevelReading::End::refused:
        outcome.error = reading.error;
        break;
    case LevelReading::End::changed:
    case LevelReading::End::gone:
        outcome.error = {FileMessage::openFailed, request.inputPath,
                         "The file changed while it was read"};
        break;
    case LevelReading::End::stopped:
        outcome.stopped = true;
        break;
    }
    return outcome;
}
