// SPDX-License-Identifier: MIT
// quavon-render analyze, run as a script runs it: its report, its counts against the samples
// that quavon-render modulate lets through, and its refusals against modulate's.
#include <sndfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AnalyzeCommand.h"
#include "GateLevels.h"
#include "RenderProcess.h"
#include "SoundFixtures.h"

namespace {

using namespace std::chrono_literals;

// Each value joins a container and a sample type, the form libsndfile takes as one format number.
// All three hold 16-bit samples, so the same recording written to each gives the same gate counts.
constexpr int wav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int flac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
constexpr int aiff = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;

// The gate lines of a report, by their gate text ("-30.0").
std::vector<std::string> lines(const std::string& text) {
    // Only text that ends in a newline becomes an entry, stored without it: "a\nb\n" gives "a" and
    // "b", while "a\nb" gives "a" alone. An empty text gives an empty vector, so callers check the
    // size before they index.
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// How many samples of a file modulate lets through at this gate: with --mix 0 each open sample
// comes out as itself, never 0 (every threshold is 3 or more), and each shut one as 0.
uint64_t passedByModulate(const std::string& input, const std::string& gate,
                          const TempFolder& folder) {
    // The name is fixed, so a second call with the same folder would write to the same output
    // path.
    const std::string output = folder.file("gated.wav");
    const RenderRun run = runRender({"modulate", "--wave", "sine", "--freq", "440", "--gate", gate,
                                     "--mix", "0", input, "-o", output});
    // An ASSERT cannot stand here, since it returns without a value and this function returns a
    // count. A failed run is therefore recorded and the reading below still goes on.
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<int16_t> samples = readSamples(output);
    return static_cast<uint64_t>(
        std::count_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; }));
}

TEST(Analyze, ReportsTheLengthTheLevelsAndTheGatesOfAFileWorkedOutByHand) {
    TempFolder folder;
    const std::string input = folder.file("marks.wav");
    // Thresholds: 3 at -80 dB, 327 at -40 dB, 32768 at 0 dB.
    writeWav(input, {0, 3, -3, 2, 32767, -32768, 327, 326});
    // The gates are given out of order, and once with an equals sign, because the report has to
    // keep the order of the command line and take both spellings.
    const RenderRun run =
        runRender({"analyze", input, "--gate", "-80", "--gate=0", "--gate", "-40.0"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // RMS: the square root of (9 + 9 + 4 + 32767^2 + 32768^2 + 327^2 + 326^2) / 8.
    char rms[64];
    // The literals are doubles because the squares add up to 2147631340, which is more than a
    // 32-bit int holds. A mean of about 268453917 has a root near 16384.6, half of full scale, so
    // the line reads -6.02 dBFS.
    std::snprintf(
        rms, sizeof rms, "RMS: %.2f dBFS\n",
        20 * std::log10(std::sqrt((22.0 + 1073676289.0 + 1073741824.0 + 106929.0 + 106276.0) / 8) /
                        32768));
    // The peak is 0.00 because -32768 has the full magnitude of 32768. That sample is also the one
    // open at 0 dB, as 32767 falls one short. At -40 dB 327 is open and 326 is not, which fixes
    // the threshold as inclusive.
    EXPECT_EQ(run.out, "length: 8 samples (0.00 s)\n"
                       "peak: 0.00 dBFS\n" +
                           std::string(rms) +
                           "gate -80.0 dB: 6 of 8 samples open (75.00 %)\n"
                           "gate 0.0 dB: 1 of 8 samples open (12.50 %)\n"
                           "gate -40.0 dB: 3 of 8 samples open (37.50 %)\n");
}

TEST(Analyze, WithoutAGateItReportsZeroDownToMinusEightyInStepsOfTen) {
    TempFolder folder;
    const std::string input = folder.file("words.wav");
    writeWav(input, spokenWords());
    const RenderRun run = runRender({"analyze", input});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> report = lines(run.out);
    // Three lines for length, peak and RMS come before the nine gates. The test stops here on any
    // other size, as the loop below indexes up to report[11].
    ASSERT_EQ(report.size(), 3u + 9u) << run.out;
    // 71042 samples at 44100 a second last 1.61 seconds.
    EXPECT_EQ(report[0], "length: 71042 samples (1.61 s)");
    for (int i = 0; i <= 8; ++i) {
        // Zero is treated apart because the general form would give "-0.0". For i = 3 the text is
        // "-30.0".
        const std::string gate = i == 0 ? "0.0" : "-" + std::to_string(10 * i) + ".0";
        // Searching backwards from position 0 can match only at the start, so this tests the
        // beginning of the line and leaves the count after it open.
        EXPECT_EQ(report[3 + i].rfind("gate " + gate + " dB: ", 0), 0u) << report[3 + i];
    }
}

// The counts of analyze are the samples modulate lets through, sample for sample, for a real
// recording in each container modulate reads.
struct GateCase {
    // It becomes the end of the test's name, where GoogleTest takes letters, digits and
    // underscores, so 12.5 is written as 12p5. It must also differ from case to case.
    const char* name;
    int format;
    const char* gate;
    // The same gate in tenths of a decibel below zero, as gateLine takes it: "-12.50" is 125. The
    // two fields have to be kept in step by hand.
    int position;
};

// GoogleTest finds this through the argument's namespace and prints the name for a case instead of
// the bytes of the struct.
void PrintTo(const GateCase& c, std::ostream* out) {
    *out << c.name;
}

class AnalyzeCountsWhatModulateLetsThrough : public testing::TestWithParam<GateCase> {};

TEST_P(AnalyzeCountsWhatModulateLetsThrough, AtThisGate) {
    const GateCase& c = GetParam();
    TempFolder folder;
    // The name has no extension, so the container can be told only from the content of the file.
    const std::string input = folder.file("in");
    writeSoundFile(input, spokenWords(), c.format);
    const RenderRun run = runRender({"analyze", input, "--gate", c.gate});
    ASSERT_EQ(run.status, 0) << run.err;
    // The expected count comes from a second run on the same input, whose output samples are
    // counted, and not from a table. A change to the gate in just one of the two commands makes
    // this test fail.
    const uint64_t passed = passedByModulate(input, c.gate, folder);
    const std::vector<std::string> report = lines(run.out);
    ASSERT_EQ(report.size(), 4u) << run.out;
    // The single gate follows the three lines on the whole file. As gateLine builds the expected
    // text, this compares the count and the share; the literal wording is held by the test worked
    // out by hand.
    EXPECT_EQ(report[3], gateLine(c.position, GateShare{passed, spokenWords().size()}));
}

// The empty first argument leaves the test names without a prefix. "-12.50" belongs here as its
// last digit is zero, whereas "-12.34" is among the refusals below.
INSTANTIATE_TEST_SUITE_P(, AnalyzeCountsWhatModulateLetsThrough,
                         testing::Values(GateCase{"SpeechAtMinus80", wav, "-80", 800},
                                         GateCase{"SpeechAtMinus30", wav, "-30", 300},
                                         GateCase{"SpeechAtMinus12p5", wav, "-12.50", 125},
                                         GateCase{"SpeechJustBelowItsPeak", wav, "-6.1", 61},
                                         GateCase{"SpeechAtZeroOpensNothing", wav, "0", 0},
                                         GateCase{"FlacAtMinus40", flac, "-40", 400},
                                         GateCase{"AiffAtMinus10", aiff, "-10", 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every refusal of analyze for an input is modulate's, word for word, with the same status; so
// is a value that modulate refuses.
struct SameRefusal {
    const char* name;
    const char* input; // in the test's folder
    const char* gate;
    // 1 where the input cannot be used, 2 where the gate value on the command line is wrong.
    int status;
};

void PrintTo(const SameRefusal& c, std::ostream* out) {
    *out << c.name;
}

class AnalyzeRefusesAsModulateDoes : public testing::TestWithParam<SameRefusal> {};

TEST_P(AnalyzeRefusesAsModulateDoes, WithTheSameLineAndStatus) {
    const SameRefusal& c = GetParam();
    TempFolder folder;
    // Every case gets the whole set of files and picks one by name. "missing.wav" is left out of
    // the set on purpose, as its case needs a path where nothing exists.
    writeWav(folder.file("in.wav"), spokenWords());
    writeWav(folder.file("empty.wav"), {});
    writeSoundFile(folder.file("float.wav"), {1, 2, 3}, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    writeSoundFile(folder.file("tone.au"), {1, 2, 3}, SF_FORMAT_AU | SF_FORMAT_PCM_16);
    // The shapes modulate refuses, as Select... does.
    writeSoundFile(folder.file("stereo8.wav"), spokenWords(), SF_FORMAT_WAV | SF_FORMAT_PCM_U8,
                   48000, 2);
    writeSoundFile(folder.file("stereo.flac"), spokenWords(), SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                   44100, 2);
    // A folder with a sound file's name exists and still has no samples to read.
    std::filesystem::create_directory(folder.file("folder.wav"));
    const std::string input = folder.file(c.input);
    // The other options are valid, so the input or the gate is the only thing left for modulate to
    // refuse.
    const RenderRun modulate =
        runRender({"modulate", "--wave", "sine", "--freq", "440", "--gate", c.gate, "--mix", "50",
                   input, "-o", folder.file("o.wav")});
    const RenderRun analyze = runRender({"analyze", input, "--gate", c.gate});
    EXPECT_EQ(modulate.status, c.status);
    // Both statuses are held against the table as well, so the two commands cannot pass by failing
    // alike in some other way. For the same reason the message must not be empty before the two
    // are compared.
    EXPECT_EQ(analyze.status, c.status);
    EXPECT_FALSE(analyze.err.empty());
    EXPECT_EQ(analyze.err, modulate.err);
    EXPECT_EQ(analyze.out, "");
}

INSTANTIATE_TEST_SUITE_P(, AnalyzeRefusesAsModulateDoes,
                         testing::Values(SameRefusal{"MissingFile", "missing.wav", "-30", 1},
                                         SameRefusal{"NoFrames", "empty.wav", "-30", 1},
                                         SameRefusal{"FloatingPoint", "float.wav", "-30", 1},
                                         SameRefusal{"Au", "tone.au", "-30", 1},
                                         SameRefusal{"Stereo8Bit48kHz", "stereo8.wav", "-30", 1},
                                         SameRefusal{"StereoFlac", "stereo.flac", "-30", 1},
                                         SameRefusal{"AFolder", "folder.wav", "-30", 1},
                                         SameRefusal{"GateAboveZero", "in.wav", "0.5", 2},
                                         SameRefusal{"GateBelowEighty", "in.wav", "-80.1", 2},
                                         SameRefusal{"GateInHundredths", "in.wav", "-12.34", 2},
                                         SameRefusal{"GateNotANumber", "in.wav", "loud", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Misuse {
    const char* name;
    // The placeholder is needed because the table is built before the temporary folder exists, so
    // the real path is not known yet.
    std::vector<std::string> arguments; // after "analyze"; "{in}" is a good input
    // The text between the program's name and the hint about help, both of which the test adds
    // itself.
    const char* message;
};

void PrintTo(const Misuse& c, std::ostream* out) {
    *out << c.name;
}

class AnalyzeMisused : public testing::TestWithParam<Misuse> {};

TEST_P(AnalyzeMisused, SaysWhatIsWrongAndReadsNothing) {
    const Misuse& c = GetParam();
    TempFolder folder;
    writeWav(folder.file("in.wav"), {1000, 2000});
    std::vector<std::string> arguments{"analyze"};
    for (const std::string& argument : c.arguments) {
        // Only an argument that is exactly the placeholder is replaced; the rest go to the program
        // as they stand.
        arguments.push_back(argument == "{in}" ? folder.file("in.wav") : argument);
    }
    const RenderRun run = runRender(arguments);
    EXPECT_EQ(run.status, 2);
    // The whole error output is compared, so a further line, such as one about a file, would fail
    // the test.
    EXPECT_EQ(run.err,
              "quavon-render: " + std::string(c.message) + "\nTry 'quavon-render --help'.\n");
    EXPECT_EQ(run.out, "");
}

// An option that belongs to modulate gets a different message from one that is unknown. For
// "--level=3" the message names the option without its value.
INSTANTIATE_TEST_SUITE_P(
    , AnalyzeMisused,
    testing::Values(Misuse{"NoInput", {"--gate", "-30"}, "analyze needs the input WAV file."},
                    Misuse{"TwoInputs",
                           {"{in}", "other.wav"},
                           "analyze reads one input file, but was given \"other.wav\" as well."},
                    Misuse{"GateWithoutValue", {"{in}", "--gate"}, "--gate needs a value."},
                    Misuse{
                        "AnOptionOfModulate", {"{in}", "--mix", "50"}, "analyze takes no --mix."},
                    Misuse{"AnOutput", {"{in}", "-o", "out.wav"}, "analyze takes no -o."},
                    Misuse{"UnknownOption", {"{in}", "--level=3"}, "unknown option \"--level\"."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Analyze, AFileNameAfterTheEndOfTheOptionsMayBeginWithADash) {
    TempFolder folder;
    writeWav(folder.file("-take.wav"), {1000, -3});
    // A full path would begin with a slash, so the bare name has to be given relative to the
    // folder. The program started below inherits this process's current folder.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    const RenderRun run = runRender({"analyze", "--gate", "-80", "--", "-take.wav"});
    // Put back before the first ASSERT, which could otherwise leave the test and run later ones in
    // this folder.
    std::filesystem::current_path(before);
    ASSERT_EQ(run.status, 0) << run.err;
    // The threshold at -80 dB is 3, so -3 is open by its magnitude and both samples count.
    EXPECT_NE(run.out.find("gate -80.0 dB: 2 of 2 samples open (100.00 %)"), std::string::npos)
        << run.out;
}

TEST(Analyze, HelpNamesItAndWinsOverAMistake) {
    // "loud" alone ends with status 2, as the refusals show. The help comes after it on the line
    // and must still be found.
    const RenderRun run = runRender({"analyze", "--gate", "loud", "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("quavon-render analyze [--gate DB]... IN [-q]\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "");
}

// Six hours of silence (a sparse file): every count and share fits, and none opens.
TEST(Analyze, SixHoursOfSilence) {
    TempFolder folder;
    const std::string input = folder.file("six-hours.wav");
    // 6 * 3600 * 44100 is 952560000, which still fits in an int.
    writeSilentWav(input, 6 * 3600 * 44100);
    const RenderRun run = runRender({"analyze", input, "--gate", "-80"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Silence has a level of zero, whose logarithm is minus infinity, so peak and RMS both print
    // as -inf.
    EXPECT_EQ(run.out, "length: 952560000 samples (21600.00 s)\n"
                       "peak: -inf dBFS\n"
                       "RMS: -inf dBFS\n"
                       "gate -80.0 dB: 0 of 952560000 samples open (0.00 %)\n");
}

// Interrupted while it reads a long file, it ends as modulate does, with 128 + the signal.
TEST(Analyze, EndsOnSigintWhileItReads) {
    TempFolder folder;
    const std::string input = folder.file("six-hours.wav");
    // The length keeps the program reading long enough for the signal to arrive before it is done.
    writeSilentWav(input, 6 * 3600 * 44100);
    RenderProcess render({"analyze", input});
    // Once the input is open, the signals are taken.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // On Linux this folder has one symbolic link for each open descriptor of the process, and the
    // link of an open file points to its path.
    const std::string fds = "/proc/" + std::to_string(render.pid()) + "/fd";
    for (bool open = false; !open;) {
        // Without the deadline a program that ends early or never opens the input would keep this
        // loop going for good.
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the input was never opened";
        std::error_code error;
        for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
            // A descriptor may be closed between the listing and this call. The error code then
            // takes the failure, and the empty path returned does not match the input.
            open |= std::filesystem::read_symlink(fd.path(), error) == input;
        }
        std::this_thread::sleep_for(1ms);
    }
    render.signal(SIGINT);
    const RenderRun run = render.wait();
    // SIGINT is signal 2, so the status is 128 + 2. The output must be empty too, so that a script
    // never takes counts of part of a file for a whole report.
    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(run.out, "");
}

} // namespace
