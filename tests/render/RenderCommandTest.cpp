#include <sndfile.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modulation.h"
#include "Progress.h"
#include "RenderProcess.h"
#include "SoundFiles.h"
#include "SoundFixtures.h"

namespace {

const char* const waveNames[] = {"sine", "sawtooth", "square"};

// What the window's Modulate... writes for these settings: its handler's calls, made directly.
std::vector<uint8_t> windowModulation(const std::string& input, const std::string& output,
                                      int32_t waveType, float hertz, int gatePosition,
                                      uint32_t mix) {
    OpenedInput opened = openInputFile(input, false);
    if (!opened.file) {
        ADD_FAILURE() << opened.error.text();
        return {};
    }
    ProgressSteps progress(opened.file->info().frames, {});
    ModulationRun run(waveType, hertz, static_cast<float>(-gatePosition / 10.0), mix);
    const FileError error = writeModulatedFile(*opened.file, output, run, progress);
    EXPECT_FALSE(error) << error.text();
    return readBytes(output);
}

// Where a table's arguments name {in}, {out} or {dir}, the fixture folder's paths go.
std::vector<std::string> withPaths(std::vector<std::string> arguments, const TempFolder& folder) {
    for (std::string& argument : arguments) {
        for (const auto& [mark, path] : {std::pair<std::string, std::string>{"{in}", "in.wav"},
                                         {"{out}", "out.wav"},
                                         {"{dir}", ""}}) {
            const size_t at = argument.find(mark);
            if (at != std::string::npos) {
                argument.replace(at, mark.size(), folder.file(path));
            }
        }
    }
    return arguments;
}

} // namespace

TEST(RenderCommand, ToneIsTheWindowsExportByteForByte) {
    const struct {
        int32_t waveType;
        const char* freq;
        const char* seconds;
    } cases[] = {
        {0, "440", "3"}, {1, "1", "1"}, {2, "5000", "60"}, {0, "4999", "7"}, {2, "3", "2"}};
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(waveNames[c.waveType]) + " " + c.freq + " Hz " + c.seconds + " s");
        const std::string mine = folder.file("render.wav");
        const std::string window = folder.file("window.wav");
        const RenderRun run = runRender({"tone", "--wave", waveNames[c.waveType], "--freq", c.freq,
                                         "--seconds", c.seconds, "-o", mine});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        ASSERT_FALSE(writeOscillatorFile(window, c.waveType, std::stof(c.freq),
                                         static_cast<uint32_t>(std::stoul(c.seconds))));
        const std::vector<uint8_t> expected = readBytes(window);
        ASSERT_EQ(expected.size(), 44 + 2 * 44100 * std::stoul(c.seconds));
        EXPECT_TRUE(readBytes(mine) == expected);
    }
}

TEST(RenderCommand, ModulateIsTheWindowsModulateByteForByte) {
    TempFolder folder;
    const std::string plain = folder.file("plain.wav");
    writeWav(plain, varietyOfSamples(100000));
    // The window's Modulate... checks the format only, so other WAV shapes go through as well.
    const std::string stereo = folder.file("stereo.wav");
    writeSoundFile(stereo, varietyOfSamples(2 * 30001), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 22050, 2);

    const struct {
        const std::string& input;
        int32_t waveType;
        const char* freq;
        const char* gate;
        int gatePosition;
        const char* mix;
    } cases[] = {
        {plain, 0, "440", "-12.5", 125, "70"}, {plain, 2, "1", "0", 0, "0"},
        {plain, 1, "5000", "-80", 800, "100"}, {plain, 0, "2637", "-0.1", 1, "1"},
        {plain, 2, "97", "-33.3", 333, "50"},  {stereo, 1, "440", "-6.0", 60, "30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input + " " + waveNames[c.waveType] + " " + c.freq + " Hz, gate " + c.gate +
                     ", mix " + c.mix);
        const std::string mine = folder.file("render.wav");
        const RenderRun run =
            runRender({"modulate", "--wave", waveNames[c.waveType], "--freq", c.freq, "--gate",
                       c.gate, "--mix", c.mix, c.input, "-o", mine});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, ""); // no progress line when stderr is not a terminal
        const std::vector<uint8_t> expected =
            windowModulation(c.input, folder.file("window.wav"), c.waveType, std::stof(c.freq),
                             c.gatePosition, static_cast<uint32_t>(std::stoul(c.mix)));
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(readBytes(mine) == expected);
    }
}

// Each refusal says why on stderr, exits with a failure and leaves the folder as it was: no
// output, no half-written temporary file, the input untouched.
TEST(RenderCommand, RefusalsExplainAndWriteNothing) {
    const std::string length = "Sorry length must be between one\nand sixty seconds.\n";
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string message;
        bool whole; // the message is all of stderr, not just part of it
    } cases[] = {
        {{"tone", "--wave", "sine", "--freq", "0", "--seconds", "3", "-o", "{out}"},
         2,
         "--freq must be a whole number of hertz from 1 to 5000",
         false},
        {{"tone", "--wave", "sine", "--freq", "5001", "--seconds", "3", "-o", "{out}"},
         2,
         "--freq must be a whole number of hertz from 1 to 5000",
         false},
        {{"tone", "--wave", "sine", "--freq", "440.5", "--seconds", "3", "-o", "{out}"},
         2,
         "\"440.5\"",
         false},
        {{"tone", "--wave", "sine", "--freq", "440", "--seconds", "0", "-o", "{out}"},
         2,
         length,
         true},
        {{"tone", "--wave", "sine", "--freq", "440", "--seconds", "61", "-o", "{out}"},
         2,
         length,
         true},
        {{"tone", "--wave", "sine", "--freq", "440", "--seconds", "3", "-o", "{dir}/no/out.wav"},
         1,
         "Error in writing to file.\n",
         true},
        {{"tone", "--wave", "sine", "--freq", "440", "--seconds", "3"}, 2, "tone needs -o", false},
        {{"modulate", "--wave", "sine", "--freq", "440", "--gate", "0.5", "--mix", "50", "{in}",
          "-o", "{out}"},
         2,
         "--gate must be from 0 down to -80 dB",
         false},
        {{"modulate", "--wave", "sine", "--freq", "440", "--gate", "-80.1", "--mix", "50", "{in}",
          "-o", "{out}"},
         2,
         "--gate must be from 0 down to -80 dB",
         false},
        {{"modulate", "--wave", "sine", "--freq", "440", "--gate", "-12", "--mix", "101", "{in}",
          "-o", "{out}"},
         2,
         "--mix must be a whole number of percent from 0 to 100",
         false},
        {{"modulate", "--wave", "sine", "--freq", "440", "--gate", "-12", "--mix", "50", "-o",
          "{out}"},
         2,
         "modulate needs the input WAV file",
         false},
        {{"modulate", "--wave", "sine", "--freq", "440", "--gate", "-12", "--mix", "50",
          "{dir}/missing.wav", "-o", "{out}"},
         1,
         "Error in opening file.\n",
         true},
        {{"modulate", "--wave", "sine", "--freq", "440", "--gate", "-12", "--mix", "50",
          "{dir}/empty.wav", "-o", "{out}"},
         1,
         "Error in opening file.\n",
         true},
        {{"modulate", "--wave", "sine", "--freq", "440", "--gate", "-12", "--mix", "50",
          "{dir}/float.wav", "-o", "{out}"},
         1,
         "Error : Input file is not a valid WAV file.\n",
         true},
        {{"modulate", "--wave", "sine", "--freq", "440", "--gate", "-12", "--mix", "50",
          "{dir}/tone.aiff", "-o", "{out}"},
         1,
         "Error : Input file is not a valid WAV file.\n",
         true},
        {{"modulate", "--wave", "sine", "--freq", "440", "--gate", "-12", "--mix", "50", "{in}",
          "-o", "{in}"},
         1,
         "Error : Input and output filenames are the same.\n\n",
         true},
        {{"modulate", "--wave", "sine", "--freq", "440", "--gate", "-12", "--mix", "50", "{in}",
          "-o", "{dir}/./in.wav"},
         1,
         "Error : Input and output filenames are the same.\n\n",
         true},
        {{"modulate", "--wave", "sine", "--freq", "440", "--gate", "-12", "--mix", "50", "{in}",
          "-o", "{dir}/no/out.wav"},
         1,
         "Error in saving file.\n",
         true},
        {{"modulate", "--wave", "sine", "--frequency", "440", "--gate", "-12", "--mix", "50",
          "{in}", "-o", "{out}"},
         2,
         "unknown option \"--frequency\"",
         false},
        {{}, 2, "Try 'quavon-render --help'.", false},
    };

    TempFolder folder;
    writeWav(folder.file("in.wav"), varietyOfSamples(5000));
    writeWav(folder.file("empty.wav"), {});
    writeSoundFile(folder.file("float.wav"), varietyOfSamples(500),
                   SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    writeSoundFile(folder.file("tone.aiff"), varietyOfSamples(500),
                   SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    const std::vector<std::string> names = folder.names();
    const std::vector<uint8_t> input = readBytes(folder.file("in.wav"));

    for (const auto& c : cases) {
        const std::vector<std::string> arguments = withPaths(c.arguments, folder);
        std::string line = "quavon-render";
        for (const std::string& argument : arguments) {
            line += " " + argument;
        }
        SCOPED_TRACE(line);
        const RenderRun run = runRender(arguments);
        EXPECT_EQ(run.status, c.status);
        if (c.whole) {
            EXPECT_EQ(run.err, c.message);
        } else {
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        }
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(folder.names(), names);
        EXPECT_TRUE(readBytes(folder.file("in.wav")) == input);
    }
}

TEST(RenderCommand, HelpGoesToStdoutAndSucceeds) {
    const RenderRun run = runRender({"modulate", "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Usage:\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("quavon-render modulate"), std::string::npos);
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
    EXPECT_EQ(run.out, "\rModulating... 9.9 %\rModulating... 19.8 %\rModulating... 29.7 %"
                       "\rModulating... 39.6 %\rModulating... 100.0 %\n");

    // An export has no progress window, and so no line either.
    const RenderRun tone = runRenderOnTerminal(
        {"tone", "--wave", "sine", "--freq", "440", "--seconds", "2", "-o", folder.file("t.wav")});
    EXPECT_EQ(tone.status, 0) << tone.out;
    EXPECT_EQ(tone.out, "");
}

TEST(RenderCommand, ProgressLineEndsBeforeAFailureMessage) {
    TempFolder folder;
    const std::string input = folder.file("in.wav");
    writeWav(input, varietyOfSamples(44101));
    // A file-size limit stands in for a disk that fills up: the output fails about two thirds of
    // the way in, after the bar has moved.
    const RenderRun run =
        runRenderOnTerminal({"modulate", "--wave", "sine", "--freq", "440", "--gate", "-20",
                             "--mix", "50", input, "-o", folder.file("out.wav")},
                            60000);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.rfind("\rModulating... 9.9 %", 0), 0u) << run.out;
    const std::string ending = " %\nError in saving file.\n";
    ASSERT_GE(run.out.size(), ending.size());
    EXPECT_EQ(run.out.substr(run.out.size() - ending.size()), ending) << run.out;
    EXPECT_EQ(run.out.find("100.0"), std::string::npos) << run.out;
    EXPECT_EQ(folder.names(), std::vector<std::string>{"in.wav"});
}
