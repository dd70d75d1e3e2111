// SPDX-License-Identifier: MIT
#include "RenderArguments.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Outcome = ParsedArguments::Outcome;

// Builds a modulate line that is complete and valid but for the gate, so an unexpected refusal or
// value can only come from that text. The gate is an argument of its own after "--gate", so the
// parser must take a value like "-80" although it starts with a dash.
std::vector<std::string> modulateWithGate(const std::string& gate) {
    return {"modulate", "--wave", "sine", "--freq", "440", "--gate",
            gate,       "--mix",  "50",   "in.wav", "-o",  "out.wav"};
}

// The gate the window holds with its slider at this position.
float windowGate(int position) {
    // The int is negated before the division, so position 0 gives 0 / 10.0 = +0.0; negating the
    // quotient instead would give -0.0 and break the bit comparisons below. The division is done
    // in double and rounded once to float: 125 gives -12.5, 1 gives the float nearest to -0.1.
    return static_cast<float>(-position / 10.0);
}

} // namespace

// The two requests sit on the edges of the ranges: 5000 Hz and 60 seconds at the top, 1 Hz, a mix
// of 0 and a gate of -80 at the bottom.
TEST(RenderArguments, ToneAndModulateRequestsCarryEveryValue) {
    const ParsedArguments tone = parseRenderArguments(
        {"tone", "--wave", "sawtooth", "--freq", "5000", "--seconds", "60", "-o", "t.wav"});
    // An assertion and not an expectation: the request is only worth reading after a run outcome,
    // and the parser's own message then says why it was refused.
    ASSERT_EQ(tone.outcome, Outcome::run) << tone.message;
    EXPECT_EQ(tone.request.command, RenderRequest::Command::tone);
    // The wave is carried as an index and not as its name: sawtooth is 1 here, and square is 2 in
    // the modulate request below.
    EXPECT_EQ(tone.request.settings.waveType, 1);
    EXPECT_EQ(tone.request.settings.frequencyHz, 5000.0f);
    EXPECT_EQ(tone.request.settings.saveLengthSeconds, 60u);
    EXPECT_EQ(tone.request.outputPath, "t.wav");

    // Options in any order, values after "=", the input after "--" although it looks like an
    // option.
    const ParsedArguments modulate =
        parseRenderArguments({"modulate", "--output=m.wav", "--mix=0", "--gate", "-80", "--freq=1",
                              "--wave", "square", "--", "-input.wav"});
    ASSERT_EQ(modulate.outcome, Outcome::run) << modulate.message;
    EXPECT_EQ(modulate.request.command, RenderRequest::Command::modulate);
    EXPECT_EQ(modulate.request.settings.waveType, 2);
    EXPECT_EQ(modulate.request.settings.frequencyHz, 1.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(modulate.request.settings.gateDb),
              std::bit_cast<uint32_t>(-80.0f));
    // A mix of 0 is a value that was given; it must not be mistaken for a missing --mix, which is
    // refused.
    EXPECT_EQ(modulate.request.settings.mixPercent, 0u);
    EXPECT_EQ(modulate.request.inputPath, "-input.wav");
    EXPECT_EQ(modulate.request.outputPath, "m.wav");
}

// Every position of the window's gate slider, written as a person would write its readout, gives
// the very float the window holds there; so does each other spelling of the same step.
TEST(RenderArguments, GateIsTheWindowsFloatForEverySliderPosition) {
    // Positions count tenths of a decibel, so the 801 steps run from 0.0 down to -80.0.
    for (int position = 0; position <= 800; ++position) {
        char text[16];
        // The text is put together from whole numbers, so no rounding of a printed float can creep
        // in: 125 becomes "-12.5" and 7 becomes "-0.7". The longest, "-80.0", fits the buffer
        // easily. Position 0 becomes "-0.0", so the first round already checks that the minus sign
        // does not survive.
        std::snprintf(text, sizeof text, "-%d.%d", position / 10, position % 10);
        const ParsedArguments parsed = parseRenderArguments(modulateWithGate(text));
        // Stops at the first position that fails instead of reporting up to 801 of them.
        ASSERT_EQ(parsed.outcome, Outcome::run) << text << ": " << parsed.message;
        ASSERT_EQ(std::bit_cast<uint32_t>(parsed.request.settings.gateDb),
                  std::bit_cast<uint32_t>(windowGate(position)))
            << text;
    }

    // Each text is paired with the slider position it must equal. Leading zeros and a zero in the
    // second decimal change nothing: "-080.0" is position 800 and "-12.50" is 125. A second
    // decimal that would fall between two steps, as in "-12.34", is refused in a later test.
    const struct {
        const char* text;
        int position;
    } spellings[] = {{"0", 0},        {"-0", 0},    {"0.0", 0},      {"-0.00", 0}, {"-12", 120},
                     {"-12.50", 125}, {"-80", 800}, {"-080.0", 800}, {"-0.1", 1}};
    for (const auto& spelling : spellings) {
        const ParsedArguments parsed = parseRenderArguments(modulateWithGate(spelling.text));
        ASSERT_EQ(parsed.outcome, Outcome::run) << spelling.text << ": " << parsed.message;
        // Bits, not values: a gate of "-0" must be the window's +0.0, not -0.0.
        EXPECT_EQ(std::bit_cast<uint32_t>(parsed.request.settings.gateDb),
                  std::bit_cast<uint32_t>(windowGate(spelling.position)))
            << spelling.text;
    }
}

TEST(RenderArguments, WholeNumbersAcceptTheirWholeRange) {
    // Both ends of each range are accepted, and leading zeros do not switch the base: "0440" is
    // 440 and not the 288 it would be in octal.
    const struct {
        const char* freq;
        float hertz;
        const char* mix;
        uint32_t percent;
    } cases[] = {{"1", 1.0f, "0", 0}, {"5000", 5000.0f, "100", 100}, {"0440", 440.0f, "007", 7}};
    for (const auto& c : cases) {
        const ParsedArguments parsed =
            parseRenderArguments({"modulate", "--wave", "sine", "--freq", c.freq, "--gate", "0",
                                  "--mix", c.mix, "in.wav", "-o", "out.wav"});
        ASSERT_EQ(parsed.outcome, Outcome::run) << c.freq << " " << c.mix << ": " << parsed.message;
        // Comparing floats exactly is sound here, since whole numbers up to 5000 have an exact
        // float.
        EXPECT_EQ(parsed.request.settings.frequencyHz, c.hertz);
        EXPECT_EQ(parsed.request.settings.mixPercent, c.percent);
    }
}

// What the window's controls cannot hold is refused, each with the name of what is wrong.
TEST(RenderArguments, ValuesOutsideTheControlsAreRefused) {
    // Each row spoils one value of a line that is otherwise valid. Texts such as "--5" and "-"
    // must still be taken as the gate's value, so that the message is about --gate and not about
    // an unknown option. 4294967346 is 2^32 + 50 and would pass as a mix of 50 if it were cut to
    // 32 bits.
    const struct {
        const char* option;
        const char* value;
        const char* mentioned;
    } cases[] = {
        {"--freq", "0", "--freq"},
        {"--freq", "5001", "--freq"},
        {"--freq", "440.5", "--freq"},
        {"--freq", "-440", "--freq"},
        {"--freq", "+440", "--freq"},
        {"--freq", " 440", "--freq"},
        {"--freq", "", "--freq"},
        {"--freq", "4294967736", "--freq"}, // 440 beyond 2^32: must not wrap round to 440
        {"--gate", "0.5", "--gate"},
        {"--gate", "5", "--gate"},
        {"--gate", "-80.1", "--gate"},
        {"--gate", "-81", "--gate"},
        {"--gate", "-12.34", "--gate"},
        {"--gate", "-12.", "--gate"},
        {"--gate", "-.5", "--gate"},
        {"--gate", "-", "--gate"},
        {"--gate", "--5", "--gate"},
        {"--gate", "-1e1", "--gate"},
        {"--gate", "-4294967296", "--gate"}, // 2^32 decibels: must not wrap round to 0
        {"--mix", "101", "--mix"},
        {"--mix", "-1", "--mix"},
        {"--mix", "50.5", "--mix"},
        {"--mix", "4294967346", "--mix"},
        {"--wave", "triangle", "--wave"},
        {"--wave", "Sine", "--wave"},
        {"--wave", "0", "--wave"},
    };
    for (const auto& c : cases) {
        // Built afresh for each row, so one row's bad value cannot leak into the next.
        std::vector<std::string> arguments{"modulate", "--wave", "sine",  "--freq",
                                           "440",      "--gate", "-12.5", "--mix",
                                           "50",       "in.wav", "-o",    "out.wav"};
        // Finds the option by name and overwrites the argument after it: for "--mix" at index 7,
        // the "50" at index 8. The bound i + 1 keeps that write inside the vector. Each option
        // stands in the line once, so one value is replaced.
        for (size_t i = 0; i + 1 < arguments.size(); ++i) {
            if (arguments[i] == c.option) {
                arguments[i + 1] = c.value;
            }
        }
        const ParsedArguments parsed = parseRenderArguments(arguments);
        EXPECT_EQ(parsed.outcome, Outcome::refused) << c.option << " " << c.value;
        // Only the option's name is looked for, so the wording of these messages may change
        // without touching the table.
        EXPECT_NE(parsed.message.find(c.mentioned), std::string::npos)
            << c.option << " " << c.value << ": " << parsed.message;
    }
}

// The length is refused with the window's own message, whatever the size of the number.
TEST(RenderArguments, LengthsOutsideOneToSixtyGetTheWindowsMessage) {
    // 4294967297 is 2^32 + 1 and would look like a valid length of 1 if it were cut to 32 bits.
    // The last number does not fit in 64 bits either, so a failed conversion has to end in this
    // same message.
    for (const char* seconds : {"0", "61", "4294967297", "99999999999999999999999"}) {
        const ParsedArguments parsed = parseRenderArguments(
            {"tone", "--wave", "sine", "--freq", "440", "--seconds", seconds, "-o", "t.wav"});
        EXPECT_EQ(parsed.outcome, Outcome::refused) << seconds;
        // The whole text is compared: this refusal ends without the "Try 'quavon-render --help'."
        // line that others carry.
        EXPECT_EQ(parsed.message,
                  "quavon-render: Sorry length must be between one and sixty seconds.")
            << seconds;
    }
    // Both limits belong to the allowed range.
    for (const char* seconds : {"1", "60"}) {
        const ParsedArguments parsed = parseRenderArguments(
            {"tone", "--wave", "sine", "--freq", "440", "--seconds", seconds, "-o", "t.wav"});
        EXPECT_EQ(parsed.outcome, Outcome::run) << seconds << ": " << parsed.message;
    }
    // Not a number at all is another mistake than a number out of range.
    const ParsedArguments text = parseRenderArguments(
        {"tone", "--wave", "sine", "--freq", "440", "--seconds", "3s", "-o", "t.wav"});
    EXPECT_EQ(text.outcome, Outcome::refused);
    EXPECT_NE(text.message.find("--seconds"), std::string::npos) << text.message;
}

namespace {

// One row of the table below: a command line that must be refused, and a piece of text its message
// must contain.
struct Malformed {
    // Becomes the last part of the test's name, so it must be unique within the table and made of
    // letters, digits and underscores only, as googletest demands.
    const char* name;
    std::vector<std::string> arguments;
    // Looked for anywhere in the message, so a short one such as "-o" proves less than a phrase
    // such as "play takes no -o".
    const char* mentioned;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Malformed. Without it a row would be printed as raw bytes.
void PrintTo(const Malformed& row, std::ostream* out) {
    *out << row.name;
}

// Adds no state of its own; it exists to give the test below its parameter.
class MalformedCommandLines : public testing::TestWithParam<Malformed> {};

} // namespace

// Runs once for each row of the table instantiated below. Both checks are expectations, so a line
// that is wrongly accepted also shows what message came with it.
TEST_P(MalformedCommandLines, AreRefusedWithWhatIsWrong) {
    const Malformed& c = GetParam();
    std::string line;
    for (const std::string& argument : c.arguments) {
        // The line is rebuilt only for the failure text. Quotes around each argument keep an empty
        // one visible as '' and show where an argument with spaces ends.
        line += " '" + argument + "'";
    }
    const ParsedArguments parsed = parseRenderArguments(c.arguments);
    EXPECT_EQ(parsed.outcome, Outcome::refused) << line;
    EXPECT_NE(parsed.message.find(c.mentioned), std::string::npos)
        << line << ": " << parsed.message;
}

// Most rows leave out, repeat or add one thing in a line that would otherwise run. "--gate=" must
// count as an empty value and not reach for the "--mix" after it. For play, zero seconds has to be
// refused because a playSeconds of 0 already means playing until interrupted; 4294967296 is 2^32
// and would be cut to that same 0. --gate and --mix go with an input: play refuses a gate without
// one, and an input without a mix.
INSTANTIATE_TEST_SUITE_P(
    RenderArguments, MalformedCommandLines,
    testing::Values(
        Malformed{"NoCommand", {}, "tone, modulate, play or analyze"},
        Malformed{"UnknownCommand", {"export", "-o", "x.wav"}, "export"},
        Malformed{"ToneWithoutOutput",
                  {"tone", "--wave", "sine", "--freq", "440", "--seconds", "3"},
                  "-o"},
        Malformed{"ToneWithoutFrequency",
                  {"tone", "--wave", "sine", "--seconds", "3", "-o", "t.wav"},
                  "--freq"},
        Malformed{"ToneWithoutWave",
                  {"tone", "--freq", "440", "--seconds", "3", "-o", "t.wav"},
                  "--wave"},
        Malformed{"ToneWithoutLength",
                  {"tone", "--wave", "sine", "--freq", "440", "-o", "t.wav"},
                  "--seconds"},
        Malformed{"OutputWithoutValue",
                  {"tone", "--wave", "sine", "--freq", "440", "--seconds", "3", "-o"},
                  "-o"},
        Malformed{"EmptyOutput",
                  {"tone", "--wave", "sine", "--freq", "440", "--seconds", "3", "-o", ""},
                  "empty"},
        Malformed{"UnknownOption",
                  {"tone", "--wave", "sine", "--frequency", "440", "--seconds", "3", "-o", "t.wav"},
                  "--frequency"},
        Malformed{"OptionTwice",
                  {"tone", "--wave", "sine", "--freq", "440", "--freq", "441", "--seconds", "3",
                   "-o", "t.wav"},
                  "twice"},
        Malformed{"ToneWithGate",
                  {"tone", "--wave", "sine", "--freq", "440", "--seconds", "3", "--gate", "-3",
                   "-o", "t.wav"},
                  "--gate"},
        Malformed{
            "ToneWithInput",
            {"tone", "--wave", "sine", "--freq", "440", "--seconds", "3", "in.wav", "-o", "t.wav"},
            "in.wav"},
        Malformed{"ModulateWithoutInput",
                  {"modulate", "--wave", "sine", "--freq", "440", "--gate", "-3", "--mix", "50",
                   "-o", "m.wav"},
                  "input"},
        Malformed{"ModulateWithoutMix",
                  {"modulate", "--wave", "sine", "--freq", "440", "--gate", "-3", "in.wav", "-o",
                   "m.wav"},
                  "--mix"},
        Malformed{"ModulateWithLength",
                  {"modulate", "--wave", "sine", "--freq", "440", "--gate", "-3", "--mix", "50",
                   "--seconds", "3", "in.wav", "-o", "m.wav"},
                  "--seconds"},
        Malformed{"ModulateWithTwoInputs",
                  {"modulate", "--wave", "sine", "--freq", "440", "--gate", "-3", "--mix", "50",
                   "a.wav", "b.wav", "-o", "m.wav"},
                  "b.wav"},
        Malformed{"GateEmptyAfterEquals",
                  {"modulate", "--wave", "sine", "--freq", "440", "--gate=", "--mix", "50",
                   "in.wav", "-o", "m.wav"},
                  "--gate"},
        Malformed{"OutputEmptyAfterEquals",
                  {"tone", "--wave", "sine", "--freq", "440", "--seconds", "3", "--output="},
                  "empty"},
        Malformed{"PlayWithOutput",
                  {"play", "--wave", "sine", "--freq", "440", "-o", "p.wav"},
                  "play takes no -o"},
        Malformed{"PlayGateWithoutInput",
                  {"play", "--wave", "sine", "--freq", "440", "--gate", "-3"},
                  "--gate only with an input"},
        Malformed{"PlayPreviewWithoutMix",
                  {"play", "--wave", "sine", "--freq", "440", "--gate", "-3", "in.wav"},
                  "--mix"},
        Malformed{"PlayForZeroSeconds",
                  {"play", "--wave", "sine", "--freq", "440", "--seconds", "0"},
                  "--seconds"},
        Malformed{"PlayPast32Bits",
                  {"play", "--wave", "sine", "--freq", "440", "--seconds", "4294967296"},
                  "--seconds"},
        Malformed{"PlayWithoutFrequency",
                  {"play", "--wave", "sine", "--gate", "-3", "--mix", "5", "in.wav"},
                  "--freq"},
        Malformed{"PlayWithTwoInputs",
                  {"play", "--wave", "sine", "--freq", "440", "--gate", "-3", "--mix", "5", "a.wav",
                   "b.wav"},
                  "b.wav"}),
    [](const testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

// Covers both forms of play: a plain tone without an input, and a preview, where the input brings
// the gate and the mix with it.
TEST(RenderArguments, PlayCarriesTheSettingsOfItsLoop) {
    const ParsedArguments tone = parseRenderArguments({"play", "--wave=square", "--freq", "1000"});
    ASSERT_EQ(tone.outcome, Outcome::run) << tone.message;
    EXPECT_EQ(tone.request.command, RenderRequest::Command::play);
    EXPECT_EQ(tone.request.settings.waveType, 2);
    EXPECT_EQ(tone.request.settings.frequencyHz, 1000.0f);
    EXPECT_EQ(tone.request.playSeconds, 0u); // until it is interrupted
    EXPECT_EQ(tone.request.inputPath, "");

    // The input stands before the options here, while other tests put it after them; both places
    // must work.
    const ParsedArguments preview =
        parseRenderArguments({"play", "voice.wav", "--wave", "sawtooth", "--freq", "97", "--gate",
                              "-12.5", "--mix", "30", "--seconds", "4294967295"});
    ASSERT_EQ(preview.outcome, Outcome::run) << preview.message;
    EXPECT_EQ(preview.request.inputPath, "voice.wav");
    EXPECT_EQ(std::bit_cast<uint32_t>(preview.request.settings.gateDb),
              std::bit_cast<uint32_t>(windowGate(125)));
    EXPECT_EQ(preview.request.settings.mixPercent, 30u);
    // The largest value of 32 bits is kept unchanged. The limit of sixty seconds belongs to tone,
    // not to play; one second more is the PlayPast32Bits row above, which is refused.
    EXPECT_EQ(preview.request.playSeconds, 4294967295u);
}

// Values that look like something else are still values, and file names are file names.
TEST(RenderArguments, ValuesAndNamesAreTakenAsGiven) {
    // "-" is standard output; a file may be named like a command or like a number.
    const ParsedArguments parsed =
        parseRenderArguments({"modulate", "--wave", "sine", "--freq", "440", "--gate", "-3",
                              "--mix", "5", "-o", "-", "tone"});
    // The last word, "tone", is the input because the command has already been chosen by the first
    // one.
    ASSERT_EQ(parsed.outcome, Outcome::run) << parsed.message;
    EXPECT_EQ(parsed.request.outputPath, "-");
    EXPECT_EQ(parsed.request.inputPath, "tone");

    const ParsedArguments numbered =
        parseRenderArguments({"modulate", "--wave", "sine", "--freq", "440", "--gate", "-3",
                              "--mix", "5", "-12", "--output", "./-o"});
    // "-12" needs no "--" before it to be taken as the input, unlike "-input.wav" in the first
    // test. "./-o" begins with a dot, so the rule against output names that begin with a dash does
    // not touch it.
    ASSERT_EQ(numbered.outcome, Outcome::run) << numbered.message;
    EXPECT_EQ(numbered.request.inputPath, "-12");
    EXPECT_EQ(numbered.request.outputPath, "./-o");
}

// An output name that begins with "-" (other than "-" itself) is far likelier a slip than a
// wish: refused, with how to write such a name, before anything is written.
TEST(RenderArguments, AnOutputNameThatBeginsWithADashIsRefused) {
    // Each row holds the ending of a tone line and the middle of the expected message. The value
    // is first taken as the name, even when it looks like an option or like the end of options,
    // and only then refused; otherwise "-o --" would be reported as a missing value.
    const struct {
        std::vector<std::string> output;
        const char* message;
    } cases[] = {
        {{"-o", "--"},
         "the output file name \"--\" begins with \"-\"; for a file of that name, "
         "write \"./--\"."},
        {{"-o", "-x.wav"},
         "the output file name \"-x.wav\" begins with \"-\"; for a file of that "
         "name, write \"./-x.wav\"."},
        {{"-o=-x.wav"},
         "the output file name \"-x.wav\" begins with \"-\"; for a file of that "
         "name, write \"./-x.wav\"."},
        {{"--output", "-o"},
         "the output file name \"-o\" begins with \"-\"; for a file of that "
         "name, write \"./-o\"."},
    };
    for (const auto& c : cases) {
        std::vector<std::string> line{"tone", "--wave", "sine", "--freq", "440", "--seconds", "3"};
        // A row may bring one argument, as "-o=-x.wav" does, or two, so its whole range is
        // appended.
        line.insert(line.end(), c.output.begin(), c.output.end());
        const ParsedArguments parsed = parseRenderArguments(line);
        EXPECT_EQ(parsed.outcome, Outcome::refused) << c.output.back();
        // The program's name and the pointer to the help are added here, so the table holds only
        // what differs between the rows.
        EXPECT_EQ(parsed.message,
                  std::string("quavon-render: ") + c.message + "\nTry 'quavon-render --help'.");
    }
}

// A flag takes no value, however it is written; help and version still win over that mistake.
TEST(RenderArguments, AFlagGivenAValueIsRefused) {
    // Complete and valid by itself, so the argument appended to it is the only mistake in the
    // line.
    const std::vector<std::string> tone{"tone",      "--wave", "sine", "--freq", "440",
                                        "--seconds", "3",      "-o",   "t.wav"};
    // The message names the flag in the spelling that was used, with "=" and what follows cut off:
    // "-q=1" is reported as "-q" and "--quiet=true" as "--quiet". An equals sign with nothing
    // after it is refused too.
    const struct {
        const char* argument;
        const char* flag;
    } cases[] = {{"-q=1", "-q"},
                 {"-q=", "-q"},
                 {"--quiet=1", "--quiet"},
                 {"--quiet=true", "--quiet"},
                 {"--quiet=", "--quiet"}};
    for (const auto& c : cases) {
        std::vector<std::string> line = tone;
        line.push_back(c.argument);
        const ParsedArguments parsed = parseRenderArguments(line);
        EXPECT_EQ(parsed.outcome, Outcome::refused) << c.argument;
        EXPECT_EQ(parsed.message, std::string("quavon-render: ") + c.flag +
                                      " takes no value.\nTry 'quavon-render --help'.");
    }
    std::vector<std::string> withHelp = tone;
    // The mistake stands before --help, so a parser that stopped at the first error would never
    // get to the help.
    withHelp.insert(withHelp.end(), {"-q=1", "--help"});
    EXPECT_EQ(parseRenderArguments(withHelp).outcome, Outcome::help);
    std::vector<std::string> withVersion = tone;
    withVersion.insert(withVersion.end(), {"--quiet=1", "--version"});
    EXPECT_EQ(parseRenderArguments(withVersion).outcome, Outcome::version);
    // After "--" it is a file name, which tone refuses as one.
    std::vector<std::string> file = tone;
    // The same text that was refused as a flag above must now bring the message about files, which
    // shows that "--" was honoured before flags were looked at.
    file.insert(file.end(), {"--", "-q=1"});
    EXPECT_EQ(parseRenderArguments(file).message,
              "quavon-render: tone reads no file, but was given \"-q=1\".\n"
              "Try 'quavon-render --help'.");
}

// An option with no value after it is named as the help shows it, however it was spelt.
TEST(RenderArguments, AnOptionWithoutItsValueIsNamedAsTheHelpShowsIt) {
    // Lacks only its output, so each row's ending either leaves that option without a value or
    // supplies it and then makes another mistake.
    const std::vector<std::string> tone{"tone", "--wave",    "sine", "--freq",
                                        "440",  "--seconds", "3"};
    // Both spellings of the output option are reported as "-o". In the third row --freq is also
    // there for the second time, but the missing value is what gets reported. The fourth has its
    // value, so there the repetition is named.
    const struct {
        std::vector<std::string> end;
        const char* message;
    } cases[] = {
        {{"-o"}, "-o needs a value."},
        {{"--output"}, "-o needs a value."},
        {{"-o", "t.wav", "--freq"}, "--freq needs a value."},
        {{"-o", "t.wav", "--wave", "square"}, "--wave is given twice."},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row keeps the endings from piling up.
        std::vector<std::string> line = tone;
        line.insert(line.end(), c.end.begin(), c.end.end());
        const ParsedArguments parsed = parseRenderArguments(line);
        EXPECT_EQ(parsed.outcome, Outcome::refused) << c.message;
        EXPECT_EQ(parsed.message,
                  std::string("quavon-render: ") + c.message + "\nTry 'quavon-render --help'.");
    }
}

// Help is given even where the rest of the line could not run: the last line of the list has a
// frequency out of range and lacks its other options.
TEST(RenderArguments, HelpWinsWhereverItStandsBeforeTheEndOfOptions) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"tone", "--help"}, {"modulate", "--freq", "0", "--help"}}) {
        EXPECT_EQ(parseRenderArguments(arguments).outcome, Outcome::help) << arguments.back();
    }
    // After "--" it is a file name.
    const ParsedArguments file =
        parseRenderArguments({"modulate", "--wave", "sine", "--freq", "440", "--gate", "0", "--mix",
                              "5", "-o", "m.wav", "--", "--help"});
    ASSERT_EQ(file.outcome, Outcome::run) << file.message;
    EXPECT_EQ(file.request.inputPath, "--help");
}

// The order of precedence is help, then version, then mistakes. It does not depend on which comes
// first: in the third check --version stands before --help and still loses.
TEST(RenderArguments, VersionWinsOverMistakesButNotOverHelp) {
    EXPECT_EQ(parseRenderArguments({"--version"}).outcome, Outcome::version);
    EXPECT_EQ(parseRenderArguments({"tone", "--freq", "0", "--version"}).outcome, Outcome::version);
    EXPECT_EQ(parseRenderArguments({"--version", "--help"}).outcome, Outcome::help);
    const ParsedArguments file =
        parseRenderArguments({"play", "--wave", "sine", "--freq", "440", "--gate", "0", "--mix",
                              "5", "--", "--version"});
    // The gate and the mix are in this line because "--version" is now an input, and play with an
    // input needs both.
    ASSERT_EQ(file.outcome, Outcome::run) << file.message;
    EXPECT_EQ(file.request.inputPath, "--version");
}

// "-o=FILE" is "-o FILE", as "--output=FILE" is "--output FILE": never a file named "=FILE".
TEST(RenderArguments, AnEqualsAfterTheShortOptionStartsItsValue) {
    // Only the first "=" after -o is dropped, so "-o==x.wav" names the file "=x.wav". Without an
    // equals sign the rest of the argument is the value as it stands, as in "-oout.wav".
    const struct {
        const char* argument;
        const char* output;
    } cases[] = {{"-o=out.wav", "out.wav"},
                 {"-o=-", "-"},
                 {"-o==x.wav", "=x.wav"},
                 {"-oout.wav", "out.wav"},
                 {"--output=out.wav", "out.wav"}};
    for (const auto& c : cases) {
        const ParsedArguments parsed = parseRenderArguments(
            {"tone", "--wave", "sine", "--freq", "440", "--seconds", "3", c.argument});
        // Stops at the first form that is refused, as its output path would tell nothing.
        ASSERT_EQ(parsed.outcome, Outcome::run) << c.argument << ": " << parsed.message;
        EXPECT_EQ(parsed.request.outputPath, c.output) << c.argument;
    }
    const ParsedArguments empty =
        parseRenderArguments({"tone", "--wave", "sine", "--freq", "440", "--seconds", "3", "-o="});
    // "-o=" has an empty value; it must not become a file named "=".
    EXPECT_EQ(empty.outcome, Outcome::refused);
    EXPECT_EQ(empty.message,
              "quavon-render: the output file name is empty.\nTry 'quavon-render --help'.");
    // After "--" it is a file name like any other.
    const ParsedArguments file =
        parseRenderArguments({"modulate", "--wave", "sine", "--freq", "440", "--gate", "0", "--mix",
                              "5", "--output", "m.wav", "--", "-o=x.wav"});
    ASSERT_EQ(file.outcome, Outcome::run) << file.message;
    // What follows "--" is the input, so the output given earlier is neither replaced nor counted
    // as given twice.
    EXPECT_EQ(file.request.inputPath, "-o=x.wav");
    EXPECT_EQ(file.request.outputPath, "m.wav");
}

TEST(RenderArguments, QuietIsAFlagOfEveryCommand) {
    // One valid line for each command, without the flag.
    const std::vector<std::vector<std::string>> lines{
        {"tone", "--wave", "sine", "--freq", "440", "--seconds", "3", "-o", "t.wav"},
        {"modulate", "--wave", "sine", "--freq", "440", "--gate", "0", "--mix", "5", "in.wav", "-o",
         "m.wav"},
        {"play", "--wave", "sine", "--freq", "440"},
        {"analyze", "in.wav"}};
    for (const std::vector<std::string>& line : lines) {
        // Adds the command's name to a failure in this round, which the checks below do not print
        // themselves.
        SCOPED_TRACE(line.front());
        const ParsedArguments plain = parseRenderArguments(line);
        ASSERT_EQ(plain.outcome, Outcome::run) << plain.message;
        // The flag is off unless given, so the true expected below can only come from the argument
        // that is inserted.
        EXPECT_FALSE(plain.request.quiet);
        for (const char* flag : {"-q", "--quiet"}) {
            std::vector<std::string> quiet = line;
            // Right after the command, the flag has the rest of the line behind it and must not
            // swallow the next argument as a value: for analyze that is "in.wav", its only input.
            quiet.insert(quiet.begin() + 1, flag);
            const ParsedArguments parsed = parseRenderArguments(quiet);
            ASSERT_EQ(parsed.outcome, Outcome::run) << flag << ": " << parsed.message;
            EXPECT_TRUE(parsed.request.quiet) << flag;
        }
    }
}

// What CLI11 could place nowhere is named, wherever it stands.
TEST(RenderArguments, ArgumentsOutOfPlaceAreNamed) {
    // In the first row the option is known but stands before the command. In the second the first
    // word counts as the command, although a real one follows it. In the fourth "in.wav" has
    // already filled the single input, so "--version" after "--" is a second file and not a
    // request for the version.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--wave", "sine", "tone", "--freq", "440", "--seconds", "3", "-o", "t.wav"},
         "quavon-render: --wave goes after the command tone."},
        {{"nonsense", "tone", "--wave", "sine", "--freq", "440", "--seconds", "3", "-o", "t.wav"},
         "quavon-render: unknown command \"nonsense\"; it is tone, modulate, play or analyze."},
        // "--" ends the options also for a command that reads no file.
        {{"tone", "--wave", "sine", "--freq", "440", "--seconds", "3", "-o", "t.wav", "--",
          "--help"},
         "quavon-render: tone reads no file, but was given \"--help\"."},
        {{"modulate", "--wave", "sine", "--freq", "440", "--gate", "0", "--mix", "5", "-o", "m.wav",
          "in.wav", "--", "--version"},
         "quavon-render: modulate reads one input file, but was given \"--version\" as well."},
        {{"tone", "--wave", "sine", "--freq", "440", "--seconds", "3", "-o", "t.wav", "--mix=5"},
         "quavon-render: tone takes no --mix."},
    };
    for (const auto& c : cases) {
        const ParsedArguments parsed = parseRenderArguments(c.arguments);
        EXPECT_EQ(parsed.outcome, Outcome::refused) << c.message;
        // The full message is compared, so a change of wording in the parser has to be made in
        // this table too.
        EXPECT_EQ(parsed.message, std::string(c.message) + "\nTry 'quavon-render --help'.");
    }
}

// The help is made from the options as the parser knows them: each command's usage names its
// options, and each option is described once, whichever commands take it.
TEST(RenderArguments, HelpDescribesEveryOptionOnceAndEachCommandsUsage) {
    // For this outcome the message field carries the help text instead of an error.
    const ParsedArguments help = parseRenderArguments({"--help"});
    ASSERT_EQ(help.outcome, Outcome::help);
    const std::string& text = help.message;
    // Each usage is matched with its line end, so an option added to a command makes this fail
    // until the line here is extended. play has two lines because --gate and --mix belong only to
    // its form with an input.
    for (const char* usage :
         {"Usage: quavon-render tone --wave WAVE --freq HZ [--exact] --seconds S -o FILE [-q]\n",
          "  or:  quavon-render modulate --wave WAVE --freq HZ [--exact] --gate DB --mix PCT IN -o "
          "FILE [-q]\n",
          "  or:  quavon-render play --wave WAVE --freq HZ [--exact] [--seconds S] [-q]\n",
          "  or:  quavon-render play --wave WAVE --freq HZ [--exact] [--seconds S] --gate DB --mix "
          "PCT IN [-q]\n",
          "  or:  quavon-render --help | --version\n"}) {
        EXPECT_NE(text.find(usage), std::string::npos) << usage << text;
    }
    for (const char* option :
         {"--wave WAVE ", "--freq HZ ", "--exact ", "--seconds S ", "--gate DB ", "--mix PCT ",
          "-o, --output FILE ", "-q, --quiet ", "-h, --help ", "--version ", "IN "}) {
        // The line break and the indent tie the match to the start of a description line, so the
        // same option in a usage line does not count. The space at the end keeps one name from
        // matching the beginning of a longer one.
        const std::string line = std::string("\n  ") + option;
        const size_t first = text.find(line);
        EXPECT_NE(first, std::string::npos) << option;
        // The second search starts one character past the first hit. If there was no hit, first +
        // 1 wraps round to 0 and the search again finds nothing, so a missing option is reported
        // once and not also as a duplicate.
        EXPECT_EQ(text.find(line, first + 1), std::string::npos) << option << " twice";
    }
    // Every way it ends has its line, SIGHUP's too.
    for (const char* status : {"\n  0    ", "\n  1    ", "\n  2    ", "\n  129  ended by SIGHUP",
                               "\n  130  ended by Ctrl+C", "\n  143  ended by SIGTERM"}) {
        // The last three are 128 plus the signal's number: 1 for SIGHUP, 2 for the SIGINT of
        // Ctrl+C and 15 for SIGTERM.
        EXPECT_NE(text.find(status), std::string::npos) << status;
    }
    // Asked of a command, it is the same help.
    EXPECT_EQ(parseRenderArguments({"play", "--help"}).message, text);
}
