// SPDX-License-Identifier: MIT
#include "RenderArguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "Copyright.h"
#include "DecimalDigits.h"
#include "HelpLayout.h"
#include "Oscillator.h"
#include "RenderMessages.h"
#include "SliderScales.h"
#include "SoundFiles.h"

// CLI11 sorts the command line: the commands, which options each takes and which it needs, the
// values after an option, help and version. What is Quavon's own is here: the checks of the values
// as the window's controls make them, the gate's step rule, and the words of every refusal, which
// the error handler at the end puts together from what CLI11 found.

namespace {

using Command = RenderRequest::Command;

const char* const program = "quavon-render";
const std::string tryHelp = "\nTry 'quavon-render --help'.";

struct CommandRow {
    Command command;
    const char* name;
    const char* help; // "\n" breaks its lines
};

constexpr std::array<CommandRow, 4> commands{{
    {Command::tone, "tone", "writes S seconds of the tone, as Export... does"},
    {Command::modulate, "modulate",
     "gates IN by its own level and mixes the tone in, as Modulate...\n"
     "does; on a terminal it shows how far it has got"},
    {Command::play, "play",
     "sounds the tone as a seamless loop, as Play does; with IN, the\n"
     "gated recording, as Preview does. It sounds until Ctrl+C or SIGTERM,\n"
     "or for S seconds"},
    {Command::analyze, "analyze",
     "prints the length of IN, its peak and RMS level, and for each\n"
     "--gate how many of its samples open that gate: the very samples\n"
     "modulate lets through. Without --gate, for 0 down to -80 dB in\n"
     "steps of 10 dB"},
}};

// The commands as a sentence lists them: "tone, modulate, play or analyze".
std::string commandNames() {
    std::string names;
    for (const CommandRow& row : commands) {
        names += names.empty() ? "" : &row == &commands.back() ? " or " : ", ";
        names += row.name;
    }
    return names;
}

// How a command takes an option. Play takes the modulator's settings together with its input:
// the input needs them, and they need the input. An option that is repeated may be given any
// number of times, each value kept in order.
enum class Takes { no, optional, required, withInput, repeated };

// The refusal of a value: the whole text the user reads. Thrown from a check; CLI11 passes it on
// as it is.
class Refusal : public CLI::ParseError {
  public:
    explicit Refusal(std::string text) : ParseError("Refusal", std::move(text), 2) {}
};

std::string misused(std::string_view message) {
    return std::string(program) + ": " + std::string(message) + tryHelp;
}

std::string unknownCommand(const std::string& name) {
    return misused("unknown command " + printable(name, "\"") + "; it is " + commandNames() + ".");
}

std::string wrongValue(std::string_view option, std::string_view rule, const std::string& value) {
    return std::string(program) + ": " + std::string(option) + " must be " + std::string(rule) +
           ", not " + printable(value, "\"") + ".";
}

// A check that passes the value on in the form CLI11 is to read, or refuses it.
using Rewrite = std::function<std::string(const std::string& text)>;

CLI::Validator checked(Rewrite rewrite) {
    return CLI::Validator(
        [rewrite = std::move(rewrite)](std::string& text) {
            text = rewrite(text);
            return std::string();
        },
        "");
}

// Decimal digits only, within [low, high]; handed on without leading zeros, which CLI11 would
// read as octal.
CLI::Validator wholeNumber(std::string option, uint64_t low, uint64_t high, std::string rule) {
    return checked([=](const std::string& text) {
        const std::optional<uint64_t> value = parseDecimalDigits(text);
        if (!value || *value < low || *value > high) {
            throw Refusal(wrongValue(option, rule, text));
        }
        return std::to_string(*value);
    });
}

// One of `names`, handed on as its number.
CLI::Validator oneOf(std::string option, std::vector<std::pair<std::string, int>> names,
                     std::string rule) {
    return checked([=](const std::string& text) {
        for (const auto& [name, number] : names) {
            if (text == name) {
                return std::to_string(number);
            }
        }
        throw Refusal(wrongValue(option, rule, text));
    });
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

// One option of the command line: the names CLI11 takes (the first is the one messages show),
// the value's name and the text in the help, how each command takes it, and how its value
// reaches the request. A new option is a new row.
struct OptionRow {
    const char* names;
    const char* valueName;                    // nullptr for a flag
    const char* help;                         // "\n" breaks its lines
    std::array<Takes, commands.size()> takes; // in the order of `commands`
    CLI::Option* (*add)(CLI::App& command, const std::string& names, Command, RenderRequest&);
};

std::string shownName(const std::string& names) {
    return names.substr(0, names.find(','));
}

constexpr Takes no = Takes::no, optional = Takes::optional, required = Takes::required,
                withInput = Takes::withInput, repeated = Takes::repeated;

const OptionRow optionRows[] = {
    {"--wave",
     "WAVE",
     "sine, sawtooth or square",
     {required, required, required, no},
     [](CLI::App& command, const std::string& names, Command, RenderRequest& request) {
         return command.add_option(names, request.settings.waveType)
             ->transform(oneOf(names, {{"sine", Sine}, {"sawtooth", Sawtooth}, {"square", Square}},
                               "sine, sawtooth or square"));
     }},
    {"--freq",
     "HZ",
     "whole hertz, 1 to 5000",
     {required, required, required, no},
     [](CLI::App& command, const std::string& names, Command, RenderRequest& request) {
         return command.add_option(names, request.settings.frequencyHz)
             ->transform(wholeNumber(names, FrequencyScale::lowestHertz,
                                     FrequencyScale::highestHertz,
                                     "a whole number of hertz from 1 to 5000"));
     }},
    {"--exact",
     nullptr,
     "the tone at exactly HZ, as with the window's \"Exact pitch\";\n"
     "without it the tone repeats every trunc(44100 / HZ) samples\n"
     "and so sounds at 44100 / trunc(44100 / HZ) Hz",
     {optional, optional, optional, no},
     [](CLI::App& command, const std::string& names, Command, RenderRequest& request) {
         return command.add_flag(names, request.settings.exactPitch);
     }},
    {"--seconds",
     "S",
     "tone: the length in whole seconds, 1 to 60;\n"
     "play: how long it sounds, in whole seconds from 1",
     {required, no, optional, no},
     [](CLI::App& command, const std::string& names, Command c, RenderRequest& request) {
         if (c == Command::play) {
             return command.add_option(names, request.playSeconds)
                 ->transform(wholeNumber(names, 1, UINT32_MAX,
                                         "a whole number of seconds from 1 to 4294967295"));
         }
         // The export length is refused as the window's length box refuses it.
         return command.add_option(names, request.settings.saveLengthSeconds)
             ->transform(checked([names](const std::string& text) {
                 const std::optional<uint64_t> length = parseDecimalDigits(text);
                 if (!length) {
                     throw Refusal(wrongValue(names, "a whole number of seconds", text));
                 }
                 if (*length < 1 || *length > 60) {
                     throw Refusal(failureLine(FileMessage::lengthRefused));
                 }
                 return std::to_string(*length);
             }));
     }},
    {"--gate",
     "DB",
     "gate level from 0 down to -80 dB in steps of 0.1, e.g. -12.5",
     {no, required, withInput, repeated},
     [](CLI::App& command, const std::string& names, Command c, RenderRequest& request) {
         const CLI::Validator step = checked([names](const std::string& text) {
             const std::optional<int> position = gatePosition(text);
             if (!position) {
                 throw Refusal(wrongValue(
                     names, "from 0 down to -80 dB in steps of 0.1 (such as -12.5)", text));
             }
             return std::to_string(*position);
         });
         if (c == Command::analyze) {
             // One value to each --gate, however many are given.
             return command.add_option(names, request.gatePositions)
                 ->expected(1)
                 ->allow_extra_args(false)
                 ->transform(step);
         }
         return command
             .add_option_function<int>(names,
                                       [&request](const int& position) {
                                           request.settings.gateDb =
                                               GateScale::decibelsAt(position);
                                       })
             ->transform(step);
     }},
    {"--mix",
     "PCT",
     "share of the tone in whole percent, 0 (dry) to 100 (wet)",
     {no, required, withInput, no},
     [](CLI::App& command, const std::string& names, Command, RenderRequest& request) {
         return command.add_option(names, request.settings.mixPercent)
             ->transform(wholeNumber(names, 0, MixScale::allWet,
                                     "a whole number of percent from 0 to 100"));
     }},
    // The input file may stand anywhere on the command line; the help lists it last.
    {"IN",
     nullptr,
     "the recording, or - for standard input: WAV, FLAC or AIFF,\n"
     "44100 Hz, 16-bit, mono",
     {no, required, withInput, required},
     [](CLI::App& command, const std::string& names, Command, RenderRequest& request) {
         return command.add_option(names, request.inputPath);
     }},
    {"-o,--output",
     "FILE",
     "the file to write, or - for standard output; a file already\n"
     "there is replaced. The name's ending gives the format, always\n"
     "16-bit: .wav or none WAV, .flac FLAC, .aiff or .aif AIFF;\n"
     "standard output is WAV",
     {required, required, no, no},
     [](CLI::App& command, const std::string& names, Command, RenderRequest& request) {
         return command.add_option(names, request.outputPath)
             ->check(checked([](const std::string& text) {
                 if (text.empty()) {
                     throw Refusal(misused("the output file name is empty."));
                 }
                 // Such a name is far likelier a slip ("-o --", an option left out) than meant.
                 if (text != "-" && text.starts_with('-')) {
                     throw Refusal(misused("the output file name " + printable(text, "\"") +
                                           " begins with \"-\"; for a file of that name, write " +
                                           printable("./" + text, "\"") + "."));
                 }
                 if (!containerForName(text)) {
                     throw Refusal(failureLine(
                         "Unknown format " +
                             printable(std::filesystem::path(text).extension().string(), "\"") +
                             ": the output is WAV (.wav, or no ending), FLAC (.flac) or AIFF "
                             "(.aiff, .aif).",
                         text));
                 }
                 return text;
             }));
     }},
    {"-q,--quiet",
     nullptr,
     "shows no progress line; there is none either when standard\n"
     "error is not a terminal",
     {optional, optional, optional, optional},
     [](CLI::App& command, const std::string& names, Command, RenderRequest& request) {
         return command.add_flag(names, request.quiet);
     }},
};

// What the help says after the options.
const char* const helpFooter =
    R"(An option's value may also follow an "=", as in --gate=-12.5 or -o=out.wav; "--"
ends the options, so that a file name after it may begin with "-". An output file
whose name begins with "-" is written as ./-name.

Exit status:
  0    the file is written, play has sounded its time, or analyze has read
       the whole file
  1    a file cannot be read or written, or there is no sound output
  2    arguments are missing or out of range; nothing is written
  129  ended by SIGHUP (the terminal closed); a file not yet whole is removed
  130  ended by Ctrl+C (SIGINT); a file not yet whole is removed
  143  ended by SIGTERM; a file not yet whole is removed

Examples:
  quavon-render tone --wave sine --freq 440 --seconds 3 -o tone.wav

  quavon-render modulate --wave square --freq 220 --gate -12.5 --mix 70 voice.wav -o gated.wav

  quavon-render tone --wave square --freq 220 --seconds 10 -o tone.flac

  sox take.wav -t wav -r 44100 -b 16 -c 1 - |
    quavon-render modulate --wave sine --freq 440 --gate -20 --mix 50 - -o gated.flac

  quavon-render play --wave square --freq 1000 --seconds 5

  quavon-render play --wave sine --freq 440 --gate -30 --mix 50 voice.wav

  quavon-render analyze voice.wav --gate -30 --gate -12.5)";

std::string versionText() {
    return std::string("quavon-render " QUAVON_VERSION "\n") + copyrightLines;
}

// Every option and command as CLI11 holds them, bound to the request that parsing fills.
struct CommandLine {
    CLI::App app{"Writes the same files as Quavon's Export... (tone) and Modulate... (modulate) "
                 "with\nthe same settings, sample for sample, sounds the loops of its Play and "
                 "Preview\n(play), and tells where its gate opens in a recording (analyze). It "
                 "reads and\nwrites WAV, FLAC and AIFF; the window, WAV only.",
                 program};
    RenderRequest request;
    // Per command, the files beyond what it reads, to be refused by name.
    std::array<std::vector<std::string>, commands.size()> moreFiles;

    CommandLine() {
        std::vector<std::string> order;
        for (const OptionRow& row : optionRows) {
            order.emplace_back(row.names);
        }
        app.formatter(std::make_shared<HelpLayout>(order));
        app.footer(helpFooter);
        // Help is seen as soon as it is read, so that it wins over any mistake on the line; the
        // version waits for the line to be read, so that help wins over it.
        app.set_help_flag();
        app.add_flag_callback(
               "-h,--help", [] { throw CLI::CallForHelp(); }, "shows this help")
            ->trigger_on_parse();
        app.set_version_flag("--version", versionText(), "shows the version");
        // One command only: a later "tone" or "play" is an input file's name.
        app.require_subcommand(1);
        for (const CommandRow& row : commands) {
            CLI::App* command = app.add_subcommand(row.name, row.help);
            // Help and version are the program's, and so known after any command; whatever
            // else a command does not know ends up with the program's strays, in order.
            command->fallthrough();
            const size_t c = static_cast<size_t>(&row - commands.data());
            CLI::Option* input = nullptr;
            std::vector<CLI::Option*> withInputs;
            for (const OptionRow& option : optionRows) {
                const Takes takes = option.takes[c];
                if (takes == Takes::no) {
                    continue;
                }
                CLI::Option* added = option.add(*command, option.names, row.command, request);
                added->description(option.help);
                added->type_name(option.valueName != nullptr ? option.valueName : "");
                if (added->get_items_expected_max() > 0) {
                    added->multi_option_policy(takes == Takes::repeated
                                                   ? CLI::MultiOptionPolicy::TakeAll
                                                   : CLI::MultiOptionPolicy::Throw);
                }
                added->required(takes == Takes::required);
                if (!added->nonpositional()) {
                    input = added;
                }
                if (takes == Takes::withInput && added->nonpositional()) {
                    withInputs.push_back(added);
                }
            }
            for (CLI::Option* option : withInputs) {
                option->needs(input);
                input->needs(option);
            }
            // As a positional that still wants a value it also keeps a "--" with the command, so
            // that what follows stays file names; hidden from the help.
            command->add_option("FILES", moreFiles[c])->expected(1, -1)->group("");
        }
    }

    static size_t index(const CLI::App& command) {
        size_t c = 0;
        while (c + 1 < commands.size() && command.get_name() != commands[c].name) {
            ++c;
        }
        return c;
    }

    static std::string shown(const CLI::Option* option) {
        return option->nonpositional() ? shownName(option->get_name(false, true))
                                       : "the input WAV file";
    }

    // The refusal of an argument that CLI11 could place nowhere: an unknown option, an option of
    // another command, or a file too many.
    std::optional<std::string> strayRefusal(const CLI::App& command) const {
        const std::string name = command.get_name();
        // CLI11 keeps the "--" that ends the options among the arguments it did not know.
        for (const std::string& stray : app.remaining(true)) {
            if (stray == "--") {
                continue;
            }
            // Files of the command's own are kept apart; this one came before the command.
            if (stray.size() < 2 || stray[0] != '-') {
                return unknownCommand(stray);
            }
            const std::string option = stray.substr(0, stray.find('='));
            if (command.get_option_no_throw(option) != nullptr) {
                return misused(option + " goes after the command " + name + ".");
            }
            for (const CLI::App* other : app.get_subcommands({})) {
                if (other->get_option_no_throw(option) != nullptr) {
                    return misused(name + " takes no " + option + ".");
                }
            }
            return misused("unknown option " + printable(option, "\"") + ".");
        }
        const std::vector<std::string>& files = moreFiles[index(command)];
        if (files.empty()) {
            return std::nullopt;
        }
        if (command.get_option_no_throw("IN") != nullptr) {
            return misused(name + " reads one input file, but was given " +
                           printable(files.front(), "\"") + " as well.");
        }
        return misused(name + " reads no file, but was given " + printable(files.front(), "\"") +
                       ".");
    }

    // A required option left out, or one of play's options without the others of its group.
    std::optional<std::string> missingRefusal(const CLI::App& command) const {
        const std::string name = command.get_name();
        for (const CLI::Option* option : command.get_options()) {
            if (option->get_required() && option->count() == 0) {
                return misused(name + " needs " + shown(option) + ".");
            }
        }
        for (const CLI::Option* option : command.get_options()) {
            for (const CLI::Option* needed : option->get_needs()) {
                if (option->count() == 0 || needed->count() > 0) {
                    continue;
                }
                if (!needed->nonpositional()) {
                    return misused(name + " takes " + shown(option) +
                                   " only with an input WAV file.");
                }
                return misused(name + " needs " + shown(needed) + ".");
            }
        }
        return std::nullopt;
    }

    // What the user reads for a command line CLI11 refused.
    std::string refusal(const CLI::ParseError& error) const {
        const std::vector<CLI::App*> chosen = app.get_subcommands();
        if (chosen.empty()) {
            const std::vector<std::string> stray = app.remaining();
            if (stray.empty()) {
                return misused("say what to do: " + commandNames() + ".");
            }
            return unknownCommand(stray.front());
        }
        const CLI::App& command = *chosen.front();
        if (std::optional<std::string> stray = strayRefusal(command)) {
            return *stray;
        }
        if (const auto* refused = dynamic_cast<const Refusal*>(&error)) {
            return refused->what();
        }
        if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
            // CLI11 names the option first: "--output: 1 required FILE missing" for one at the
            // very end, "--freq: At Most 1 required but received 2" for one given twice.
            const std::string what = error.what();
            if (const CLI::Option* option =
                    command.get_option_no_throw(what.substr(0, what.find(':')))) {
                return misused(shown(option) +
                               (option->count() > 1 ? " is given twice." : " needs a value."));
            }
        }
        if (std::optional<std::string> missing = missingRefusal(command)) {
            return *missing;
        }
        return misused(printable(error.what()));
    }

    // Whether `name` ("-q", "--quiet") is a flag of the program or of a command: an option that
    // takes no value.
    bool isFlag(const std::string& name) const {
        std::vector<const CLI::App*> owners{&app};
        for (const CLI::App* command : app.get_subcommands({})) {
            owners.push_back(command);
        }
        return std::any_of(owners.begin(), owners.end(), [&](const CLI::App* owner) {
            const CLI::Option* option = owner->get_option_no_throw(name);
            return option != nullptr && option->get_items_expected_max() == 0;
        });
    }

    // The arguments as CLI11 is to read them. "--name=" gives an empty value, where CLI11 would
    // take the next argument instead; "-o=FILE" is "-o FILE", as "--output=FILE" is, where CLI11
    // would read the "=" as the name's first letter. A flag given a value ("-q=1", "--quiet=")
    // is read as the flag alone and kept in flagWithValue, to be refused.
    std::vector<std::string> spelledForCli11(const std::vector<std::string>& arguments) {
        std::vector<std::string> split;
        bool optionsEnded = false;
        for (const std::string& argument : arguments) {
            optionsEnded = optionsEnded || argument == "--";
            const size_t equals = argument.find('=');
            const std::string name = argument.substr(0, equals);
            const bool longWithEmptyValue =
                argument.starts_with("--") && argument.size() > 3 && equals == argument.size() - 1;
            const bool shortWithEquals =
                argument.size() >= 3 && argument[0] == '-' &&
                std::isalpha(static_cast<unsigned char>(argument[1])) != 0 && argument[2] == '=';
            if (!optionsEnded && equals != std::string::npos && name.size() >= 2 &&
                name[0] == '-' && isFlag(name)) {
                split.push_back(name);
                flagWithValue = flagWithValue.value_or(name);
            } else if (!optionsEnded && longWithEmptyValue) {
                split.push_back(name);
                split.emplace_back();
            } else if (!optionsEnded && shortWithEquals) {
                split.push_back(name);
                split.push_back(argument.substr(3));
            } else {
                split.push_back(argument);
            }
        }
        return split;
    }

    std::optional<std::string> flagWithValue;
};

} // namespace

ParsedArguments parseRenderArguments(const std::vector<std::string>& arguments) {
    CommandLine line;
    ParsedArguments result;
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed = line.spelledForCli11(arguments);
    std::reverse(reversed.begin(), reversed.end());
    std::optional<std::string> refusal;
    try {
        line.app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        result.outcome = ParsedArguments::Outcome::help;
        result.message = line.app.help();
        return result;
    } catch (const CLI::CallForVersion& version) {
        result.outcome = ParsedArguments::Outcome::version;
        result.message = std::string(version.what()) + "\n";
        return result;
    } catch (const CLI::ParseError& error) {
        refusal = line.refusal(error);
    }
    if (line.flagWithValue) {
        refusal = misused(*line.flagWithValue + " takes no value.");
    }
    if (!refusal) {
        refusal = line.strayRefusal(*line.app.get_subcommands().front());
    }
    if (refusal) {
        result.outcome = ParsedArguments::Outcome::refused;
        result.message = *refusal;
        return result;
    }
    result.outcome = ParsedArguments::Outcome::run;
    result.request = line.request;
    result.request.command =
        commands[CommandLine::index(*line.app.get_subcommands().front())].command;
    return result;
}
