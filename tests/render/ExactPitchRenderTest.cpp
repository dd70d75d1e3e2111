// SPDX-License-Identifier: MIT
// quavon-render --exact: the option, the files it writes against the window's own with its
// "Exact pitch" box ticked, and what the exact tone measures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DirectFormula.h"
#include "Modulation.h"
#include "Progress.h"
#include "RenderArguments.h"
#include "RenderProcess.h"
#include "SoundFiles.h"
#include "SoundFixtures.h"
#include "ToneFit.h"

namespace {

using Outcome = ParsedArguments::Outcome;

TEST(ExactPitchArguments, ExactIsAFlagOfEveryCommand) {
    // The flag stands first, last after the input, and between other options, since its place
    // after the command must not matter.
    const std::vector<std::vector<std::string>> lines = {
        {"tone", "--exact", "--wave", "sine", "--freq", "440", "--seconds", "3", "-o", "t.wav"},
        {"modulate", "--wave", "sine", "--freq", "440", "--gate", "-3", "--mix", "50", "in.wav",
         "-o", "m.wav", "--exact"},
        {"play", "--wave", "square", "--exact", "--freq", "1000"},
        {"play", "--wave", "sine", "--freq", "440", "--gate", "-3", "--mix", "5", "--exact",
         "in.wav"},
    };
    for (const std::vector<std::string>& line : lines) {
        SCOPED_TRACE(line[0]);
        const ParsedArguments exact = parseRenderArguments(line);
        // The outcome is checked first because the settings mean something only for a line that
        // was accepted.
        ASSERT_EQ(exact.outcome, Outcome::run) << exact.message;
        EXPECT_TRUE(exact.request.settings.exactPitch);
        std::vector<std::string> without = line;
        // Removing the flag and parsing again shows that the rest of the line is valid without it
        // and that exact pitch is off unless asked for.
        std::erase(without, "--exact");
        const ParsedArguments plain = parseRenderArguments(without);
        ASSERT_EQ(plain.outcome, Outcome::run) << plain.message;
        EXPECT_FALSE(plain.request.settings.exactPitch);
    }
}

TEST(ExactPitchArguments, ExactIsRefusedWhereNoCommandTakesItOrAsAFilesName) {
    const struct {
        std::vector<std::string> arguments;
        // A part of the message is enough, so the words around it may change without breaking the
        // test.
        const char* mentioned;
    } cases[] = {
        {{"--exact", "tone", "--wave", "sine", "--freq", "440", "--seconds", "3", "-o", "t.wav"},
         "--exact goes after the command tone"},
        // After "--" it is the name of an input file, which tone reads none of.
        {{"tone", "--wave", "sine", "--freq", "440", "--seconds", "3", "-o", "t.wav", "--",
          "--exact"},
         "tone reads no file, but was given \"--exact\""},
        {{"tone", "--exac", "--wave", "sine", "--freq", "440", "--seconds", "3", "-o", "t.wav"},
         "unknown option \"--exac\""},
    };
    for (const auto& c : cases) {
        const ParsedArguments parsed = parseRenderArguments(c.arguments);
        EXPECT_EQ(parsed.outcome, Outcome::refused) << c.mentioned;
        EXPECT_NE(parsed.message.find(c.mentioned), std::string::npos) << parsed.message;
    }
}

// Indexed by the wave type number, so the order is fixed: 0 is sine, 1 sawtooth and 2 square.
const char* const waveNames[] = {"sine", "sawtooth", "square"};

TEST(ExactPitchRender, ToneIsTheWindowsExactExportByteForByte) {
    // 1000 Hz has 44.1 samples in a period and 5000 Hz has 8.82, so a whole-sample period cannot
    // hit either. 1 Hz has exactly 44100, where nothing needs rounding.
    const struct {
        int32_t waveType;
        int32_t hertz;
        uint32_t seconds;
    } cases[] = {{0, 1000, 2}, {1, 4999, 1}, {2, 5000, 3}, {0, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(waveNames[c.waveType]) + " " + std::to_string(c.hertz));
        TempFolder folder;
        const std::string mine = folder.file("render.wav");
        const RenderRun run =
            runRender({"tone", "--wave", waveNames[c.waveType], "--freq", std::to_string(c.hertz),
                       "--seconds", std::to_string(c.seconds), "--exact", "-o", mine});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string window = folder.file("window.wav");
        // A false result means that the file was written; the test stops otherwise, as there would
        // be nothing to compare.
        ASSERT_FALSE(
            writeOscillatorFile(window, c.waveType, float(c.hertz), Pitch::Exact, c.seconds));
        // Comparing inside EXPECT_TRUE keeps a failure from printing the bytes of both files.
        EXPECT_TRUE(readBytes(mine) == readBytes(window));
        // Two equal files could share one mistake, so the samples are also held against the direct
        // formula, for 3 seconds over 3 * 44100 = 132300 samples.
        EXPECT_EQ(readSamples(mine), renderExactDirect(c.waveType, c.hertz, c.seconds * 44100));
    }
}

TEST(ExactPitchRender, ModulateIsTheWindowsExactModulateByteForByte) {
    TempFolder folder;
    const std::string input = folder.file("in.wav");
    const std::vector<int16_t> samples = varietyOfSamples(100000);
    writeWav(input, samples);
    const std::string mine = folder.file("render.wav");
    const RenderRun run = runRender({"modulate", "--wave", "square", "--freq", "3000", "--gate",
                                     "-12.5", "--mix", "70", "--exact", input, "-o", mine});
    ASSERT_EQ(run.status, 0) << run.err;

    OpenedInput opened = openInputFile(input, false);
    // The file is dereferenced on the next line, so the test must end here if it did not open.
    ASSERT_TRUE(opened.file);
    ProgressSteps progress(opened.file->info().frames, {});
    // -125 tenths give -12.5, the value on the command line above. Dividing by 10 instead of 10.0
    // would cut it to -12.
    const float gate = static_cast<float>(-125 / 10.0);
    // These values repeat the command line by hand: wave type 2 is square, at 3000 Hz with a mix
    // of 70. A change to one side needs the same change on the other and in the direct formula
    // below.
    ModulationRun windowRun(2, 3000.0f, gate, 70, Pitch::Exact);
    const std::string window = folder.file("window.wav");
    ASSERT_FALSE(writeModulatedFile(*opened.file, window, windowRun, progress));
    EXPECT_TRUE(readBytes(mine) == readBytes(window));
    EXPECT_EQ(readSamples(mine), modulateExactDirect(2, 3000, gate, 70, samples));
}

// The figures the README quotes, measured on the program's own files.
TEST(ExactPitchMeasure, TenSecondsOfAOneKilohertzSine) {
    TempFolder folder;
    // The default tone is measured alongside as a contrast: if the flag had no effect, one of the
    // two branches below would fail.
    for (const bool exact : {true, false}) {
        const std::string file = folder.file(exact ? "exact.wav" : "default.wav");
        std::vector<std::string> arguments{"tone",      "--wave", "sine", "--freq", "1000",
                                           "--seconds", "10",     "-o",   file};
        if (exact)
            arguments.push_back("--exact");
        const RenderRun run = runRender(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<int16_t> samples = readSamples(file);
        // Ten seconds at 44100 samples a second. A shorter or longer file would make the fit
        // measure something other than the tone that was asked for.
        ASSERT_EQ(samples.size(), 441000u);
        const ToneFit fit = fitTone(samples);
        std::printf("1000 Hz sine, %s: %.6f Hz, THD+N %.2f dB\n",
                    exact ? "exact pitch" : "whole-sample period", fit.frequencyHz,
                    fit.thdPlusNoiseDb);
        // The properties put the figures into GoogleTest's report file, under separate keys so
        // that the second pass does not replace the first.
        RecordProperty(exact ? "exactHz" : "defaultHz", std::to_string(fit.frequencyHz));
        RecordProperty(exact ? "exactThdPlusNoiseDb" : "defaultThdPlusNoiseDb",
                       std::to_string(fit.thdPlusNoiseDb));
        if (exact) {
            // The frequency must lie within a thousandth of a hertz of the one requested, and
            // distortion with noise at least 88 dB below the tone.
            EXPECT_NEAR(fit.frequencyHz, 1000.0, 0.001);
            EXPECT_LE(fit.thdPlusNoiseDb, -88.0);
        } else {
            // 44 samples a period: 44100 / 44 Hz, with the phase jump at each wrap.
            EXPECT_NEAR(fit.frequencyHz, 44100.0 / 44, 0.001);
            // A lower bound this time: the default tone is about 1002.27 Hz and must measure
            // clearly worse than the exact one, which shows that the fit can tell the two apart.
            EXPECT_GT(fit.thdPlusNoiseDb, -50.0);
        }
    }
}

} // namespace
