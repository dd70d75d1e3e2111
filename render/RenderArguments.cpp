// SPDX-License-Identifier: MIT
#include "RenderArguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "DecimalDigits.h"
#include "Oscillator.h"
#include "RenderMessages.h"
#include "SliderScales.h"
#include "SoundFiles.h"

namespace {

const std::string tryHelp = "\nTry 'quavon-render --help'.";

using Command = RenderRequest::Command;

enum Option { wave, freq, seconds, gate, mix, output, optionCount };

struct OptionSpelling {
    const char* names; // as CLI11 takes them
    const char* shown; // in messages
};

constexpr std::array<OptionSpelling, optionCount> spellings{{{"--wave", "--wave"},
                                                             {"--freq", "--freq"},
                                                             {"--seconds", "--seconds"},
                                                             {"--gate", "--gate"},
                                                             {"--mix", "--mix"},
                                                             {"-o,--output", "-o"}}};

struct CommandName {
    Command command;
    const char* name;
};

constexpr std::array<CommandName, 3> commandNames{
    {{Command::tone, "tone"}, {Command::modulate, "modulate"}, {Command::play, "play"}}};

bool takes(Command command, Option option) {
    switch (option) {
    case seconds:
        return command != Command::modulate;
    case gate:
    case mix:
        return command != Command::tone;
    case output:
        return command != Command::play;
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

ParsedArguments wrongValue(Option option, std::string_view rule, const std::string& value) {
    return refused("quavon-render: " + std::string(spellings[option].shown) + " must be " +
                   std::string(rule) + ", not \"" + value + "\".");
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
    const uint64_t position = *decibels * GateScale::perDecibel + *tenths;
    if (position > uint64_t{GateScale::positions.highest} || (!negative && position != 0)) {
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

using Values = std::array<std::optional<std::string>, optionCount>;

// Checks the values of a complete set of options and fills the request's settings from them.
ParsedArguments checkedValues(RenderRequest request, const Values& values) {
    Settings& settings = request.settings;
    const std::optional<int32_t> waveType = waveTypeNamed(*values[wave]);
    if (!waveType) {
        return wrongValue(wave, "sine, sawtooth or square", *values[wave]);
    }
    settings.waveType = *waveType;

    const std::optional<uint64_t> hertz = parseDecimalDigits(*values[freq]);
    if (!hertz || *hertz < FrequencyScale::lowestHertz || *hertz > FrequencyScale::highestHertz) {
        return wrongValue(freq, "a whole number of hertz from 1 to 5000", *values[freq]);
    }
    settings.frequencyHz = static_cast<float>(*hertz);

    if (request.command == Command::tone) {
        const std::optional<uint64_t> length = parseDecimalDigits(*values[seconds]);
        if (!length) {
            return wrongValue(seconds, "a whole number of seconds", *values[seconds]);
        }
        if (*length < 1 || *length > 60) {
            return refused(failureLine(FileMessage::lengthRefused));
        }
        settings.saveLengthSeconds = static_cast<uint32_t>(*length);
    }
    if (request.command == Command::play && values[seconds]) {
        const std::optional<uint64_t> length = parseDecimalDigits(*values[seconds]);
        if (!length || *length < 1 || *length > UINT32_MAX) {
            return wrongValue(seconds, "a whole number of seconds from 1 to 4294967295",
                              *values[seconds]);
        }
        request.playSeconds = static_cast<uint32_t>(*length);
    }
    if (values[gate]) {
        const std::optional<int> position = gatePosition(*values[gate]);
        if (!position) {
            return wrongValue(gate, "from 0 down to -80 dB in steps of 0.1 (such as -12.5)",
                              *values[gate]);
        }
        // The very float the gate slider gives at this position.
        settings.gateDb = GateScale::decibelsAt(*position);
    }
    if (values[mix]) {
        const std::optional<uint64_t> wet = parseDecimalDigits(*values[mix]);
        if (!wet || *wet > MixScale::allWet) {
            return wrongValue(mix, "a whole number of percent from 0 to 100", *values[mix]);
        }
        settings.mixPercent = static_cast<uint32_t>(*wet);
    }

    ParsedArguments result;
    result.outcome = ParsedArguments::Outcome::run;
    result.request = std::move(request);
    return result;
}

// What the command line holds, as CLI11 sorted it: one subcommand per command, each knowing every
// option, so that an option of another command still takes its value and can be named.
struct CommandLine {
    CLI::App app;
    std::array<CLI::App*, commandNames.size()> commands{};
    std::array<std::array<CLI::Option*, optionCount>, commandNames.size()> options{};
    std::array<std::vector<std::string>, commandNames.size()> inputs;
    std::array<CLI::Option*, commandNames.size()> exact{}; // a flag: it takes no value

    CommandLine() {
        app.set_help_flag(); // help is looked for before parsing, where it wins over any mistake
        // One command only: a later "tone" or "play" is an input file's name.
        app.require_subcommand(0, 1);
        for (size_t c = 0; c < commandNames.size(); ++c) {
            commands[c] = app.add_subcommand(commandNames[c].name);
            commands[c]->allow_extras(); // unknown options are named below, not by CLI11
            for (size_t o = 0; o < optionCount; ++o) {
                options[c][o] = commands[c]
                                    ->add_option(spellings[o].names)
                                    ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
            }
            exact[c] = commands[c]->add_flag("--exact")->disable_flag_override();
            commands[c]->add_option("inputs", inputs[c]);
        }
    }
};

// "--name=" gives an empty value; CLI11 would take the next argument instead.
std::vector<std::string> withEmptyValuesSplit(const std::vector<std::string>& arguments) {
    std::vector<std::string> split;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        optionsEnded = optionsEnded || argument == "--";
        if (!optionsEnded && argument.starts_with("--") && argument.size() > 3 &&
            argument.find('=') == argument.size() - 1) {
            split.push_back(argument.substr(0, argument.size() - 1));
            split.emplace_back();
        } else {
            split.push_back(argument);
        }
    }
    return split;
}

// --help or --version anywhere before the end of the options; help wins over both a mistake and
// --version, as a reader asking for it expects.
std::optional<ParsedArguments::Outcome> askedFor(const std::vector<std::string>& arguments) {
    std::optional<ParsedArguments::Outcome> asked;
    for (const std::string& argument : arguments) {
        if (argument == "--") {
            break;
        }
        if (argument == "--help" || argument == "-h") {
            return ParsedArguments::Outcome::help;
        }
        if (argument == "--version") {
            asked = ParsedArguments::Outcome::version;
        }
    }
    return asked;
}

// Whether the command has every option and input it needs, and nothing it does not take.
std::optional<ParsedArguments> incomplete(Command command, const std::string& name,
                                          const Values& values,
                                          const std::vector<std::string>& inputs) {
    std::vector<Option> required{wave, freq};
    switch (command) {
    case Command::tone:
        required.insert(required.end(), {seconds, output});
        break;
    case Command::modulate:
        required.insert(required.end(), {gate, mix, output});
        break;
    case Command::play:
        // With an input it sounds the Preview loop, which needs the modulator's settings.
        if (!inputs.empty()) {
            required.insert(required.end(), {gate, mix});
        }
        break;
    }
    for (const Option option : required) {
        if (!values[option]) {
            return misused(name + " needs " + spellings[option].shown + ".");
        }
    }
    if (command == Command::tone && !inputs.empty()) {
        return misused("tone reads no file, but was given \"" + inputs[0] + "\".");
    }
    if (command == Command::modulate && inputs.empty()) {
        return misused("modulate needs the input WAV file.");
    }
    if (command == Command::play && inputs.empty()) {
        for (const Option option : {gate, mix}) {
            if (values[option]) {
                return misused(std::string("play takes ") + spellings[option].shown +
                               " only with an input WAV file.");
            }
        }
    }
    if (inputs.size() > 1) {
        return misused(name + " reads one input file, but was given \"" + inputs[1] +
                       "\" as well.");
    }
    return std::nullopt;
}

} // namespace

ParsedArguments parseRenderArguments(const std::vector<std::string>& arguments) {
    if (const std::optional<ParsedArguments::Outcome> asked = askedFor(arguments)) {
        ParsedArguments result;
        result.outcome = *asked;
        return result;
    }
    if (arguments.empty()) {
        return misused("say what to do: tone, modulate or play.");
    }
    const auto named = std::find_if(commandNames.begin(), commandNames.end(),
                                    [&](const CommandName& c) { return arguments[0] == c.name; });
    if (named == commandNames.end()) {
        return misused("unknown command \"" + arguments[0] + "\"; it is tone, modulate or play.");
    }
    const size_t c = static_cast<size_t>(named - commandNames.begin());
    const std::string name = named->name;

    // A flag alone: "--exact=..." would otherwise read as a value CLI11 does not expect.
    for (const std::string& argument : arguments) {
        if (argument == "--") {
            break;
        }
        if (argument.starts_with("--exact=")) {
            return misused("--exact takes no value.");
        }
    }
    CommandLine line;
    std::vector<std::string> reversed = withEmptyValuesSplit(arguments);
    std::reverse(reversed.begin(), reversed.end());
    try {
        line.app.parse(reversed);
    } catch (const CLI::ArgumentMismatch&) {
        // The one mismatch here: an option at the very end, with no value after it.
        const std::string& last = arguments.back();
        return misused(last.substr(0, last.find('=')) + " needs a value.");
    } catch (const CLI::ParseError& e) {
        return misused(e.what());
    }

    // CLI11 keeps the "--" that ends the options among the arguments it did not know.
    for (const std::string& argument : line.commands[c]->remaining()) {
        if (argument.size() > 1 && argument[0] == '-' && argument != "--") {
            return misused("unknown option \"" + argument.substr(0, argument.find('=')) + "\".");
        }
    }
    RenderRequest request;
    request.command = named->command;
    if (line.exact[c]->count() > 1) {
        return misused("--exact is given twice.");
    }
    request.settings.exactPitch = line.exact[c]->count() == 1;
    Values values;
    for (size_t o = 0; o < optionCount; ++o) {
        const CLI::Option& option = *line.options[c][o];
        if (option.count() == 0) {
            continue;
        }
        if (!takes(request.command, static_cast<Option>(o))) {
            return misused(name + " takes no " + spellings[o].shown + ".");
        }
        if (option.count() > 1) {
            return misused(std::string(spellings[o].shown) + " is given twice.");
        }
        values[o] = option.results().front();
    }
    if (values[output] && values[output]->empty()) {
        return misused("the output file name is empty.");
    }
    const std::vector<std::string>& inputs = line.inputs[c];
    if (std::optional<ParsedArguments> refusal =
            incomplete(request.command, name, values, inputs)) {
        return *refusal;
    }
    if (!inputs.empty()) {
        request.inputPath = inputs[0];
    }
    if (values[output]) {
        request.outputPath = *values[output];
    }
    return checkedValues(std::move(request), values);
}

const char* renderUsage() {
    return R"(Usage: quavon-render tone --wave WAVE --freq HZ [--exact] --seconds S -o OUT.wav
  or:  quavon-render modulate --wave WAVE --freq HZ [--exact] --gate DB --mix PCT IN.wav
                              -o OUT.wav
  or:  quavon-render play --wave WAVE --freq HZ [--exact] [--seconds S]
  or:  quavon-render play --wave WAVE --freq HZ [--exact] --gate DB --mix PCT IN.wav
                          [--seconds S]
  or:  quavon-render --help | --version

Writes the same WAV files as Quavon's Export... (tone) and Modulate... (modulate)
with the same settings, sample for sample, and sounds the loops of its Play and
Preview (play).

Commands:
  tone      writes S seconds of the tone, as Export... does
  modulate  gates IN.wav by its own level and mixes the tone in, as Modulate...
            does; on a terminal it shows how far it has got
  play      sounds the tone as a seamless loop, as Play does; with IN.wav, the
            gated recording, as Preview does. It sounds until Ctrl+C or SIGTERM,
            or for S seconds

Options:
  --wave WAVE        sine, sawtooth or square
  --freq HZ          whole hertz, 1 to 5000
  --exact            the tone at exactly HZ, as with the window's "Exact pitch";
                     without it the tone repeats every trunc(44100 / HZ) samples
                     and so sounds at 44100 / trunc(44100 / HZ) Hz
  --seconds S        tone: the length in whole seconds, 1 to 60;
                     play: how long it sounds, in whole seconds from 1
  --gate DB          gate level from 0 down to -80 dB in steps of 0.1, e.g. -12.5
  --mix PCT          share of the tone in whole percent, 0 (dry) to 100 (wet)
  -o, --output FILE  the WAV file to write, or - for standard output; a file
                     already there is replaced
  -h, --help         shows this help
  --version          shows the version
  IN.wav             the recording: a WAV file of linear PCM samples; play takes
                     it only at 44100 Hz, 16-bit, mono

An option's value may also follow an "=", as in --gate=-12.5; "--" ends the
options, so that a file name after it may begin with "-".

Exit status:
  0    the file is written, or play has sounded its time
  1    a file cannot be read or written, or there is no sound output
  2    arguments are missing or out of range; nothing is written
  130  ended by Ctrl+C (SIGINT); a file not yet whole is removed
  143  ended by SIGTERM; a file not yet whole is removed

Examples:
  quavon-render tone --wave sine --freq 440 --seconds 3 -o tone.wav

  quavon-render modulate --wave square --freq 220 --gate -12.5 --mix 70 voice.wav -o gated.wav

  quavon-render play --wave square --freq 1000 --seconds 5

  quavon-render play --wave sine --freq 440 --gate -30 --mix 50 voice.wav
)";
}

std::string renderVersion() {
    return "quavon-render " QUAVON_VERSION "\n"
           "Copyright (c) 2026 The Quavon developers.\n"
           "Released under the MIT licence.\n";
}
