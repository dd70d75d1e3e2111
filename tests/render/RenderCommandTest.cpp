// SPDX-License-Identifier: MIT
#include <sndfile.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Modulation.h"
#include "Progress.h"
#include "RenderProcess.h"
#include "SoundFiles.h"
#include "SoundFixtures.h"

namespace {

// Indexed by the cases' waveType, and the same number goes straight to the window's own code, so
// the order here must match its numbering: 0 is sine, 1 sawtooth, 2 square.
const char* const waveNames[] = {"sine", "sawtooth", "square"};

// What the window's Modulate... writes for these settings: its handler's calls, made directly.
std::vector<uint8_t> windowModulation(const std::string& input, const std::string& output,
                                      int32_t waveType, float hertz, int gatePosition,
                                      uint32_t mix) {
    OpenedInput opened = openInputFile(input, false);
    // ASSERT_ macros need a void function, so a failed open is recorded here and an empty vector
    // returned. The caller checks for that before comparing, or two missing files could pass as
    // equal.
    if (!opened.file) {
        ADD_FAILURE() << opened.error.text();
        return {};
    }
    // The total is the input's frame count. The empty second argument leaves the steps with nobody
    // to report to.
    ProgressSteps progress(opened.file->info().frames, {});
    // The gate position counts tenths of a decibel downwards: 125 becomes -12.5. The division is
    // done in double and then narrowed to float. Negating the integer first keeps position 0 at
    // plain 0.0 rather than negative zero.
    ModulationRun run(waveType, hertz, static_cast<float>(-gatePosition / 10.0), mix);
    const FileError error = writeModulatedFile(*opened.file, output, run, progress);
    EXPECT_FALSE(error) << error.text();
    return readBytes(output);
}

// Where a text names {in}, {out} or {dir}, the fixture folder's paths go.
std::string withPaths(std::string text, const TempFolder& folder) {
    // The first pair spells out its type so that the list has one; the other braces are converted
    // to it. {dir} has an empty file name, which leaves the folder itself for texts such as
    // "{dir}/no/out.wav".
    for (const auto& [mark, name] : {std::pair<std::string, std::string>{"{in}", "in.wav"},
                                     {"{out}", "out.wav"},
                                     {"{dir}", ""}}) {
        // Each search starts again at the beginning, so a mark may occur several times. The loop
        // ends because the path put in does not contain the mark it replaces.
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
            text.replace(at, mark.size(), folder.file(name));
        }
    }
    return text;
}

// Text for failure traces only. Arguments are joined without quoting, so one that holds a space or
// a control character cannot be told apart here; the program itself gets the vector.
std::string commandLine(const std::vector<std::string>& arguments) {
    std::string line = "quavon-render";
    for (const std::string& argument : arguments) {
        line += " " + argument;
    }
    return line;
}

// The name of a table's row, as GoogleTest takes it; PrintTo shows it in failures.
template <typename Row> std::string rowName(const testing::TestParamInfo<Row>& info) {
    // GoogleTest wants these names unique within a suite and made of letters, digits and
    // underscores, which is why the tables write "12p5" for 12.5.
    return info.param.name;
}

// Frequency and length are kept as the text typed on the command line. The test converts the same
// text for the direct call, so the two sides cannot drift apart.
struct ToneCase {
    const char* name;
    int32_t waveType;
    const char* freq;
    const char* seconds;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ToneCase. Without it a failure would show the struct's raw bytes.
void PrintTo(const ToneCase& row, std::ostream* out) {
    *out << row.name;
}

class ToneIsTheWindowsExport : public testing::TestWithParam<ToneCase> {};

// Runs the tone command, then writes the same tone through writeOscillatorFile into a second file,
// and compares the two whole files, headers included.
TEST_P(ToneIsTheWindowsExport, ByteForByte) {
    const ToneCase& c = GetParam();
    TempFolder folder;
    const std::string mine = folder.file("render.wav");
    const std::string window = folder.file("window.wav");
    const RenderRun run = runRender({"tone", "--wave", waveNames[c.waveType], "--freq", c.freq,
                                     "--seconds", c.seconds, "-o", mine});
    // Stops here on failure, with the program's own message, since there would be no output worth
    // comparing.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    ASSERT_FALSE(writeOscillatorFile(window, c.waveType, std::stof(c.freq),
                                     static_cast<uint32_t>(std::stoul(c.seconds))));
    const std::vector<uint8_t> expected = readBytes(window);
    // A 44-byte header, then 44100 two-byte samples a second: 3 seconds give 44 + 264600 = 264644
    // bytes. This also keeps two empty or truncated files from passing as equal.
    ASSERT_EQ(expected.size(), 44 + 2 * 44100 * std::stoul(c.seconds));
    // Compared inside EXPECT_TRUE so that a mismatch does not print the files' contents.
    EXPECT_TRUE(readBytes(mine) == expected);
}

// The rows take in both ends of the accepted ranges, 1 and 5000 Hz and 1 and 60 seconds, and use
// each waveform at least once.
INSTANTIATE_TEST_SUITE_P(RenderCommand, ToneIsTheWindowsExport,
                         testing::Values(ToneCase{"Sine440Hz3s", 0, "440", "3"},
                                         ToneCase{"Sawtooth1Hz1s", 1, "1", "1"},
                                         ToneCase{"Square5000Hz60s", 2, "5000", "60"},
                                         ToneCase{"Sine4999Hz7s", 0, "4999", "7"},
                                         ToneCase{"Square3Hz2s", 2, "3", "2"}),
                         rowName<ToneCase>);

// The gate is given twice: as the decibel text the command takes, and as the window's position in
// tenths of a decibel. A new row must keep them in step, as "-33.3" and 333 are.
struct ModulateCase {
    const char* name;
    int32_t waveType;
    const char* freq;
    const char* gate;
    int gatePosition;
    const char* mix;
};

void PrintTo(const ModulateCase& row, std::ostream* out) {
    *out << row.name;
}

class ModulateIsTheWindowsModulate : public testing::TestWithParam<ModulateCase> {};

// Both sides read the same in.wav and write to different names, so any difference in the outputs
// comes from how the settings were parsed or applied.
TEST_P(ModulateIsTheWindowsModulate, ByteForByte) {
    const ModulateCase& c = GetParam();
    TempFolder folder;
    const std::string input = folder.file("in.wav");
    // 100000 samples are a little over two seconds at 44100 Hz.
    writeWav(input, varietyOfSamples(100000));
    const std::string mine = folder.file("render.wav");
    const RenderRun run = runRender({"modulate", "--wave", waveNames[c.waveType], "--freq", c.freq,
                                     "--gate", c.gate, "--mix", c.mix, input, "-o", mine});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, ""); // no progress line when stderr is not a terminal
    const std::vector<uint8_t> expected =
        windowModulation(input, folder.file("window.wav"), c.waveType, std::stof(c.freq),
                         c.gatePosition, static_cast<uint32_t>(std::stoul(c.mix)));
    // Empty means windowModulation could not open the input and has already recorded why.
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(readBytes(mine) == expected);
}

// The rows reach both ends of the gate and mix ranges. Gates such as -0.1 and -33.3 have no exact
// binary form, so they show whether the number read from text gives the same result as the
// position divided by ten.
INSTANTIATE_TEST_SUITE_P(
    RenderCommand, ModulateIsTheWindowsModulate,
    testing::Values(ModulateCase{"Sine440HzGate12p5Mix70", 0, "440", "-12.5", 125, "70"},
                    ModulateCase{"Square1HzGate0Dry", 2, "1", "0", 0, "0"},
                    ModulateCase{"Sawtooth5000HzGate80Wet", 1, "5000", "-80", 800, "100"},
                    ModulateCase{"Sine2637HzGate0p1Mix1", 0, "2637", "-0.1", 1, "1"},
                    ModulateCase{"Square97HzGate33p3Mix50", 2, "97", "-33.3", 333, "50"}),
    rowName<ModulateCase>);

// A refusal's command line: a valid one of its command with a few options changed.
enum class Base { none, tone, modulate };

// One edit to the base command line. A value replaces that of an option already there, or adds the
// option at the end if the base lacks it.
struct Change {
    std::string option;               // "IN" for the input file
    std::optional<std::string> value; // none: left out
};

// The arguments and the message may both hold {in}, {out} or {dir}, because the folder's path is
// known only once the test runs.
struct Refusal {
    const char* name;
    Base base;
    // Applied in order, on top of the base's options.
    std::vector<Change> changes;
    // In this table 2 goes with a command line that is wrong in itself, such as a value out of
    // range or an unknown ending, and 1 with files that cannot be read, written or accepted.
    int status;
    std::string message;
    bool whole; // the message is all of stderr, not just part of it
};

void PrintTo(const Refusal& row, std::ostream* out) {
    *out << row.name;
}

// Builds the line in two stages: options are first held as name and value pairs, where changes are
// easy to make, and then flattened into arguments behind the command word. Marks are left for the
// caller to expand.
std::vector<std::string> refusedLine(const Refusal& refusal) {
    std::vector<std::string> arguments;
    // A vector of pairs rather than a map, so the options reach the program in the order written
    // here.
    std::vector<std::pair<std::string, std::string>> options;
    switch (refusal.base) {
    case Base::none:
        // Running with no arguments at all is the case, so any changes in the row are ignored.
        return {};
    case Base::tone:
        arguments = {"tone"};
        options = {{"--wave", "sine"}, {"--freq", "440"}, {"--seconds", "3"}, {"-o", "{out}"}};
        break;
    case Base::modulate:
        arguments = {"modulate"};
        options = {{"--wave", "sine"}, {"--freq", "440"}, {"--gate", "-12"},
                   {"--mix", "50"},    {"IN", "{in}"},    {"-o", "{out}"}};
        break;
    }
    for (const Change& change : refusal.changes) {
        const auto given = std::find_if(options.begin(), options.end(),
                                        [&](const auto& o) { return o.first == change.option; });
        // Leaving out works only for an option the base has: erase needs an iterator to a real
        // element, and a misspelt name would hand it end().
        if (!change.value) {
            options.erase(given);
        } else if (given == options.end()) {
            // UnknownOption comes this way: "--freq" is erased first, then "--frequency" is not
            // found and goes in after "-o", with the value 440.
            options.emplace_back(change.option, *change.value);
        } else {
            given->second = *change.value;
        }
    }
    for (const auto& [option, value] : options) {
        // The input file is a positional argument, so its "IN" label is dropped and only the path
        // is passed on.
        if (option != "IN") {
            arguments.push_back(option);
        }
        arguments.push_back(value);
    }
    return arguments;
}

// Includes the program's prefix and the line end, because the rows using it compare all of stderr.
const std::string length = "quavon-render: Sorry length must be between one and sixty seconds.\n";

// Each refusal says why on stderr, exits with a failure and leaves the folder as it was: no
// output, no half-written temporary file, the input untouched.
class RefusalsExplainAndWriteNothing : public testing::TestWithParam<Refusal> {};

// Every row gets the same folder of fixtures, whichever of them it names, so the checks afterwards
// are the same for all rows.
TEST_P(RefusalsExplainAndWriteNothing, OnTheCommandLine) {
    const Refusal& c = GetParam();
    TempFolder folder;
    writeWav(folder.file("in.wav"), varietyOfSamples(5000));
    // A WAV file with no samples, for InputWithoutFrames.
    writeWav(folder.file("empty.wav"), {});
    // WAV with an encoding modulate does not take, as opposed to tone.au below, whose container is
    // the problem. The two have different messages.
    writeSoundFile(folder.file("float.wav"), varietyOfSamples(500),
                   SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    writeSoundFile(folder.file("tone.au"), varietyOfSamples(500), SF_FORMAT_AU | SF_FORMAT_PCM_16);
    // The shapes Select... refuses, which modulate refuses too.
    writeSoundFile(folder.file("48k.wav"), varietyOfSamples(500), SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                   48000);
    writeSoundFile(folder.file("stereo.wav"), varietyOfSamples(1000),
                   SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2);
    writeSoundFile(folder.file("8-bit.wav"), varietyOfSamples(500),
                   SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    writeSoundFile(folder.file("stereo.flac"), varietyOfSamples(1000),
                   SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2);
    // Taken after the last fixture is written and before the program runs, so that any name added
    // or lost is the program's doing.
    const std::vector<std::string> names = folder.names();
    const std::vector<uint8_t> input = readBytes(folder.file("in.wav"));

    std::vector<std::string> arguments = refusedLine(c);
    // By reference, so the expanded paths are what both the trace and the program get.
    for (std::string& argument : arguments) {
        argument = withPaths(argument, folder);
    }
    SCOPED_TRACE(commandLine(arguments));
    const RenderRun run = runRender(arguments);
    EXPECT_EQ(run.status, c.status);
    // The program reports real paths, so the expected text needs the same expansion as the
    // arguments.
    const std::string message = withPaths(c.message, folder);
    if (c.whole) {
        EXPECT_EQ(run.err, message);
    } else {
        // For rows that fix just the telling part of the message; whatever else is on stderr is
        // shown if that part is missing.
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder.names(), names);
    // The list of names would not notice an input overwritten in place, which is the danger when
    // the output is the input, directly or as "{dir}/./in.wav".
    EXPECT_TRUE(readBytes(folder.file("in.wav")) == input);
}

// Shared by the rows just outside the range, 0 and 5001. The row for 440.5 looks for the quoted
// value instead.
const std::string freqRange = "--freq must be a whole number of hertz from 1 to 5000";
// The window's message, on one line.
const std::string wrongShape = "Error : Input file must be a 44100 Hz, 16-bit, mono file.";
// The ending is repeated as typed, so "out.OGG" is reported as ".OGG" and not in lower case.
std::string unknownFormat(const std::string& ending) {
    return "Unknown format \"" + ending +
           "\": the output is WAV (.wav, or no ending), FLAC (.flac) or AIFF (.aiff, .aif).\n";
}
// Expected on both sides of the range, for 0.5 and for -80.1.
const std::string gateRange = "--gate must be from 0 down to -80 dB";

// Numeric limits are tried just outside: 0 and 5001 Hz, 0 and 61 seconds, 101 percent. An empty {}
// as a change's value is no value at all, so the option is left out, not passed as an empty
// string. In the escape rows "\033" in an argument is the one ESC byte, while "\\033" in the
// message is a backslash and three digits, as the program must print it.
INSTANTIATE_TEST_SUITE_P(
    RenderCommand, RefusalsExplainAndWriteNothing,
    testing::Values(
        Refusal{"FrequencyZero", Base::tone, {{"--freq", "0"}}, 2, freqRange, false},
        Refusal{"FrequencyAboveRange", Base::tone, {{"--freq", "5001"}}, 2, freqRange, false},
        Refusal{"FrequencyNotWhole", Base::tone, {{"--freq", "440.5"}}, 2, "\"440.5\"", false},
        Refusal{"LengthZero", Base::tone, {{"--seconds", "0"}}, 2, length, true},
        Refusal{"LengthAboveSixty", Base::tone, {{"--seconds", "61"}}, 2, length, true},
        Refusal{"ExportIntoAMissingFolder",
                Base::tone,
                {{"-o", "{dir}/no/out.wav"}},
                1,
                "quavon-render: {dir}/no/out.wav: Error in writing to file. (No such file or "
                "directory)\n",
                true},
        Refusal{"ToneWithoutOutput", Base::tone, {{"-o", {}}}, 2, "tone needs -o", false},
        Refusal{"GateAboveZero", Base::modulate, {{"--gate", "0.5"}}, 2, gateRange, false},
        Refusal{"GateBelowEighty", Base::modulate, {{"--gate", "-80.1"}}, 2, gateRange, false},
        Refusal{"MixAboveHundred",
                Base::modulate,
                {{"--mix", "101"}},
                2,
                "--mix must be a whole number of percent from 0 to 100",
                false},
        Refusal{"ModulateWithoutInput",
                Base::modulate,
                {{"IN", {}}},
                2,
                "modulate needs the input WAV file",
                false},
        Refusal{"MissingInput",
                Base::modulate,
                {{"IN", "{dir}/missing.wav"}},
                1,
                "quavon-render: {dir}/missing.wav: Error in opening file. (No such file or "
                "directory)\n",
                true},
        Refusal{"InputWithoutFrames",
                Base::modulate,
                {{"IN", "{dir}/empty.wav"}},
                1,
                "quavon-render: {dir}/empty.wav: Error in opening file. (No samples in the file)\n",
                true},
        Refusal{"FloatInput",
                Base::modulate,
                {{"IN", "{dir}/float.wav"}},
                1,
                "quavon-render: {dir}/float.wav: Error : Input file is not a valid WAV file.\n",
                true},
        Refusal{"AuInput",
                Base::modulate,
                {{"IN", "{dir}/tone.au"}},
                1,
                "quavon-render: {dir}/tone.au: Error : Input file is not a valid WAV, FLAC or AIFF "
                "file.\n",
                true},
        Refusal{"Input48kHz",
                Base::modulate,
                {{"IN", "{dir}/48k.wav"}},
                1,
                "quavon-render: {dir}/48k.wav: " + wrongShape + " (48000 Hz, 16-bit, 1 channel)\n",
                true},
        Refusal{"StereoInput",
                Base::modulate,
                {{"IN", "{dir}/stereo.wav"}},
                1,
                "quavon-render: {dir}/stereo.wav: " + wrongShape +
                    " (44100 Hz, 16-bit, 2 channels)\n",
                true},
        Refusal{"EightBitInput",
                Base::modulate,
                {{"IN", "{dir}/8-bit.wav"}},
                1,
                "quavon-render: {dir}/8-bit.wav: " + wrongShape + " (44100 Hz, 8-bit, 1 channel)\n",
                true},
        Refusal{"StereoFlacInput",
                Base::modulate,
                {{"IN", "{dir}/stereo.flac"}},
                1,
                "quavon-render: {dir}/stereo.flac: " + wrongShape +
                    " (44100 Hz, 16-bit, 2 channels)\n",
                true},
        Refusal{"ToneAsMp3",
                Base::tone,
                {{"-o", "{dir}/out.mp3"}},
                2,
                "quavon-render: {dir}/out.mp3: " + unknownFormat(".mp3"),
                true},
        Refusal{"ModulateAsOgg",
                Base::modulate,
                {{"-o", "{dir}/out.OGG"}},
                2,
                "quavon-render: {dir}/out.OGG: " + unknownFormat(".OGG"),
                true},
        Refusal{"OutputIsTheInput",
                Base::modulate,
                {{"-o", "{in}"}},
                1,
                "quavon-render: {in}: Error : Input and output filenames are the same.\n",
                true},
        Refusal{"OutputIsTheInputByAnotherPath",
                Base::modulate,
                {{"-o", "{dir}/./in.wav"}},
                1,
                "quavon-render: {dir}/./in.wav: Error : Input and output filenames are the "
                "same.\n",
                true},
        Refusal{"ModulateIntoAMissingFolder",
                Base::modulate,
                {{"-o", "{dir}/no/out.wav"}},
                1,
                "quavon-render: {dir}/no/out.wav: Error in saving file. (No such file or "
                "directory)\n",
                true},
        Refusal{"UnknownOption",
                Base::modulate,
                {{"--freq", {}}, {"--frequency", "440"}},
                2,
                "unknown option \"--frequency\"",
                false},
        Refusal{"NoCommand", Base::none, {}, 2, "Try 'quavon-render --help'.", false},
        // A name that would clear the screen, and one that would break the line.
        Refusal{"NameWithAnEscapeSequence",
                Base::modulate,
                {{"IN", "{dir}/no\033[2Jpe.wav"}},
                1,
                "quavon-render: '{dir}/no\\033[2Jpe.wav': Error in opening file. (No such file or "
                "directory)\n",
                true},
        Refusal{
            "NameWithALineBreak",
            Base::tone,
            {{"-o", "{dir}/no/two\nlines.wav"}},
            1,
            "quavon-render: '{dir}/no/two\\nlines.wav': Error in writing to file. (No such file "
            "or directory)\n",
            true},
        Refusal{"ValueWithAnEscapeSequence",
                Base::tone,
                {{"--wave", "\033[2J"}},
                2,
                "quavon-render: --wave must be sine, sawtooth or square, not '\\033[2J'.\n",
                true}),
    rowName<Refusal>);

// "-o=FILE" writes FILE, never a file whose name begins with "=".
TEST(RenderCommand, ShortOutputOptionWithEqualsWritesTheNamedFile) {
    TempFolder folder;
    const std::vector<std::string> tone = {"tone", "--wave",    "sine", "--freq",
                                           "440",  "--seconds", "1"};
    // The form with a space serves as the reference for the one with "=".
    std::vector<std::string> spaced = tone;
    spaced.insert(spaced.end(), {"-o", folder.file("spaced.wav")});
    ASSERT_EQ(runRender(spaced).status, 0);
    std::vector<std::string> equals = tone;
    equals.push_back("-o=" + folder.file("equals.wav"));
    const RenderRun run = runRender(equals);
    ASSERT_EQ(run.status, 0) << run.err;
    // The full list of names shows that the second file got exactly the name after "=", and that
    // neither run left anything else behind.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"equals.wav", "spaced.wav"}));
    EXPECT_TRUE(readBytes(folder.file("equals.wav")) == readBytes(folder.file("spaced.wav")));
}

// Asking for help takes precedence over modulate's missing options, which would otherwise be
// refused with status 2.
TEST(RenderCommand, HelpGoesToStdoutAndSucceeds) {
    const RenderRun run = runRender({"modulate", "--help"});
    EXPECT_EQ(run.status, 0);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(run.out.rfind("Usage: quavon-render ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("quavon-render modulate"), std::string::npos);
    // Help asked for after one command still covers the others.
    EXPECT_NE(run.out.find("quavon-render play"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

TEST(RenderCommand, VersionGoesToStdoutAndSucceeds) {
    const RenderRun run = runRender({"--version"});
    EXPECT_EQ(run.status, 0);
    // Only the first line is fixed; more may follow it.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              "quavon-render " + std::string(QUAVON_VERSION));
    EXPECT_EQ(run.err, "");
}

// On a terminal the bar of the window's progress window becomes a line: the positions the
// window would show, and a line end after the last.
TEST(RenderCommand, ProgressLineOnATerminalFollowsTheWindowsSteps) {
    TempFolder folder;
    const std::string input = folder.file("in.wav");
    // A length whose bar moves only five times.
    writeWav(input, varietyOfSamples(44101));
    const RenderRun run =
        runRenderOnTerminal({"modulate", "--wave", "sine", "--freq", "440", "--gate", "-20",
                             "--mix", "50", input, "-o", folder.file("out.wav")});
    EXPECT_EQ(run.status, 0) << run.out;
    // Each position starts with a carriage return and overwrites the one before. The texts never
    // get shorter, from "9.9 %" to "100.0 %", so no old characters stay behind.
    EXPECT_EQ(run.out, "\rModulating... 9.9 %\rModulating... 19.8 %\rModulating... 29.7 %"
                       "\rModulating... 39.6 %\rModulating... 100.0 %\n");

    // Nor when asked to be quiet.
    const RenderRun quiet =
        runRenderOnTerminal({"modulate", "-q", "--wave", "sine", "--freq", "440", "--gate", "-20",
                             "--mix", "50", input, "-o", folder.file("quiet.wav")});
    EXPECT_EQ(quiet.status, 0) << quiet.out;
    EXPECT_EQ(quiet.out, "");
    // -q silences the progress line and leaves the written file the same.
    EXPECT_TRUE(readBytes(folder.file("quiet.wav")) == readBytes(folder.file("out.wav")));

    // An export has no progress window, and so no line either.
    const RenderRun tone = runRenderOnTerminal(
        {"tone", "--wave", "sine", "--freq", "440", "--seconds", "2", "-o", folder.file("t.wav")});
    EXPECT_EQ(tone.status, 0) << tone.out;
    EXPECT_EQ(tone.out, "");
}

// On a terminal the progress line and the error message share one stream, so the message must
// start on a line of its own.
TEST(RenderCommand, ProgressLineEndsBeforeAFailureMessage) {
    TempFolder folder;
    const std::string input = folder.file("in.wav");
    // At two bytes a sample plus a 44-byte header, the full output would be 44 + 88202 = 88246
    // bytes, well above the limit of 60000 set below.
    writeWav(input, varietyOfSamples(44101));
    const std::string output = folder.file("out.wav");
    // A file-size limit stands in for a disk that fills up: the output fails about two thirds of
    // the way in, after the bar has moved.
    const RenderRun run = runRenderOnTerminal({"modulate", "--wave", "sine", "--freq", "440",
                                               "--gate", "-20", "--mix", "50", input, "-o", output},
                                              60000);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.rfind("\rModulating... 9.9 %", 0), 0u) << run.out;
    // Starts with " %" and a line end, so it checks that the bar's line was closed before the
    // message without fixing the percentage it had reached.
    const std::string ending =
        " %\nquavon-render: " + output + ": Error in saving file. (File too large)\n";
    // Must stop the test when the output is too short: the subtraction below would wrap around and
    // substr would throw.
    ASSERT_GE(run.out.size(), ending.size());
    EXPECT_EQ(run.out.substr(run.out.size() - ending.size()), ending) << run.out;
    // A failed run must not claim to have finished.
    EXPECT_EQ(run.out.find("100.0"), std::string::npos) << run.out;
    // Neither the partial output nor a temporary file may remain.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"in.wav"});
}

} // namespace
