#include "RenderArguments.h"

#include "SoundFiles.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "DecimalDigits.h"
#include "Oscillator.h"

namespace {

const std::string tryHelp = "\nTry 'quavon-render --help'.";

enum Option { wave, freq, seconds, gate, mix, output, optionCount };

struct OptionName {
    Option option;
    std::string_view name;
};

constexpr std::array<OptionName, 7> optionNames{{{wave, "--wave"},
                                                 {freq, "--freq"},
                                                 {seconds, "--seconds"},
                                                 {gate, "--gate"},
                                                 {mix, "--mix"},
                                                 {output, "-o"},
                                                 {output, "--output"}}};

// The name a message uses for an option, whichever of its spellings was given.
std::string_view displayName(Option option) {
    return option == output ? "-o" : optionNames[option].name;
}

bool belongsTo(Option option, RenderRequest::Command command) {
    switch (option) {
    case seconds:
        return command == RenderRequest::Command::tone;
    case gate:
    case mix:
        return command == RenderRequest::Command::modulate;
    default:
        return true;
    }
}

ParsedArguments refused(std::string message) {
    ParsedArguments result;
    result.outcome = ParsedArguments::Outcome::refused;
    result.message = std::move(message);
    return result;
}

ParsedArguments misused(std::string_view message) {
    return refused("quavon-render: " + std::string(message) + tryHelp);
}

// The gate slider's position 0..800 for a gate of 0 or minus whole decibels with at most one
// significant decimal ("-12.5", "-12.50", "-80", "0"); none for anything the slider cannot hold.
std::optional<int> gatePosition(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative) {
        text.remove_prefix(1);
    }
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    std::string_view fraction;
    if (point != std::string_view::npos) {
        fraction = text.substr(point + 1);
        // Only zeros may follow the tenths.
        if (fraction.empty() || fraction.find_first_not_of('0', 1) != std::string_view::npos) {
            return std::nullopt;
        }
    }
    const std::optional<uint64_t> decibels = parseDecimalDigits(whole);
    const std::optional<uint64_t> tenths =
        fraction.empty() ? std::optional<uint64_t>{0} : parseDecimalDigits(fraction.substr(0, 1));
    if (!decibels || !tenths) {
        return std::nullopt;
    }
    const uint64_t position = *decibels * 10 + *tenths;
    if (position > 800 || (!negative && position != 0)) {
        return std::nullopt;
    }
    return static_cast<int>(position);
}

std::optional<int32_t> waveTypeNamed(std::string_view name) {
    if (name == "sine") {
        return Sine;
    }
    if (name == "sawtooth") {
        return Sawtooth;
    }
    if (name == "square") {
        return Square;
    }
    return std::nullopt;
}

// Checks the values of a complete set of options and fills the request from them.
ParsedArguments checkedValues(RenderRequest request,
                              const std::array<std::optional<std::string>, optionCount>& values) {
    const std::optional<int32_t> waveType = waveTypeNamed(*values[wave]);
    if (!waveType) {
        return refused("quavon-render: --wave must be sine, sawtooth or square, not \"" +
                       *values[wave] + "\".");
    }
    request.waveType = *waveType;

    const std::optional<uint64_t> hertz = parseDecimalDigits(*values[freq]);
    if (!hertz || *hertz < 1 || *hertz > 5000) {
        return refused("quavon-render: --freq must be a whole number of hertz from 1 to 5000, "
                       "not \"" +
                       *values[freq] + "\".");
    }
    request.frequencyHz = static_cast<float>(*hertz);

    if (request.command == RenderRequest::Command::tone) {
        const std::optional<uint64_t> length = parseDecimalDigits(*values[seconds]);
        if (!length) {
            return refused("quavon-render: --seconds must be a whole number of seconds, not \"" +
                           *values[seconds] + "\".");
        }
        if (*length < 1 || *length > 60) {
            return refused(FileMessage::lengthRefused);
        }
        request.seconds = static_cast<uint32_t>(*length);
    } else {
        const std::optional<int> position = gatePosition(*values[gate]);
        if (!position) {
            return refused("quavon-render: --gate must be from 0 down to -80 dB in steps of 0.1 "
                           "(such as -12.5), not \"" +
                           *values[gate] + "\".");
        }
        // The very float the gate slider gives at this position.
        request.gateDb = static_cast<float>(-*position / 10.0);

        const std::optional<uint64_t> wet = parseDecimalDigits(*values[mix]);
        if (!wet || *wet > 100) {
            return refused("quavon-render: --mix must be a whole number of percent from 0 to "
                           "100, not \"" +
                           *values[mix] + "\".");
        }
        request.mixPercent = static_cast<uint32_t>(*wet);
    }

    ParsedArguments result;
    result.outcome = ParsedArguments::Outcome::run;
    result.request = std::move(request);
    return result;
}

} // namespace

ParsedArguments parseRenderArguments(const std::vector<std::string>& arguments) {
    // Help wins over any mistake on the same line, as a reader asking for it expects.
    for (const std::string& argument : arguments) {
        if (argument == "--") {
            break;
        }
        if (argument == "--help" || argument == "-h") {
            ParsedArguments result;
            result.outcome = ParsedArguments::Outcome::help;
            return result;
        }
    }
    if (arguments.empty()) {
        return misused("say what to render: tone or modulate.");
    }

    RenderRequest request;
    if (arguments[0] == "tone") {
        request.command = RenderRequest::Command::tone;
    } else if (arguments[0] == "modulate") {
        request.command = RenderRequest::Command::modulate;
    } else {
        return misused("unknown command \"" + arguments[0] + "\"; it is tone or modulate.");
    }
    const std::string& command = arguments[0];

    std::array<std::optional<std::string>, optionCount> values;
    std::vector<std::string> inputs;
    bool optionsEnded = false;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            inputs.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const size_t equals = argument.starts_with("--") ? argument.find('=') : std::string::npos;
        const std::string_view name = std::string_view(argument).substr(0, equals);
        const auto known = std::find_if(optionNames.begin(), optionNames.end(),
                                        [&](const OptionName& o) { return o.name == name; });
        if (known == optionNames.end()) {
            return misused("unknown option \"" + std::string(name) + "\".");
        }
        const Option option = known->option;
        if (!belongsTo(option, request.command)) {
            return misused(command + " takes no " + std::string(name) + ".");
        }
        if (values[option]) {
            return misused(std::string(displayName(option)) + " is given twice.");
        }
        if (equals != std::string::npos) {
            values[option] = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            values[option] = arguments[++i];
        } else {
            return misused(std::string(name) + " needs a value.");
        }
        if (option == output && values[option]->empty()) {
            return misused("the output file name is empty.");
        }
    }

    const bool tone = request.command == RenderRequest::Command::tone;
    const std::vector<Option> required = tone ? std::vector<Option>{wave, freq, seconds, output}
                                              : std::vector<Option>{wave, freq, gate, mix, output};
    for (const Option option : required) {
        if (!values[option]) {
            return misused(command + " needs " + std::string(displayName(option)) + ".");
        }
    }
    if (tone && !inputs.empty()) {
        return misused("tone reads no file, but was given \"" + inputs[0] + "\".");
    }
    if (!tone && inputs.empty()) {
        return misused("modulate needs the input WAV file.");
    }
    if (!tone && inputs.size() > 1) {
        return misused("modulate reads one input file, but was given \"" + inputs[1] +
                       "\" as well.");
    }
    if (!tone) {
        request.inputPath = inputs[0];
    }
    request.outputPath = *values[output];
    return checkedValues(std::move(request), values);
}

const char* renderUsage() {
    return R"(Usage:
  quavon-render tone --wave WAVE --freq HZ --seconds S -o OUT.wav
  quavon-render modulate --wave WAVE --freq HZ --gate DB --mix PCT IN.wav -o OUT.wav
  quavon-render --help

Writes the same WAV files as Quavon's Export... (tone) and Modulate... (modulate)
with the same settings, sample for sample.

  --wave WAVE        sine, sawtooth or square
  --freq HZ          whole hertz, 1 to 5000
  --seconds S        length of the tone in whole seconds, 1 to 60
  --gate DB          gate level from 0 down to -80 dB in steps of 0.1, e.g. -12.5
  --mix PCT          share of the tone in whole percent, 0 (dry) to 100 (wet)
  -o, --output FILE  the WAV file to write; a file already there is replaced
  IN.wav             the recording to modulate: a WAV file of linear PCM samples

An option's value may also follow an "=", as in --gate=-12.5. On a terminal,
modulate shows how far it has got.

Exit status: 0 when the file is written, 1 when a file cannot be read or written,
2 for arguments that are missing or out of range. Nothing is written on a refusal.
)";
}
