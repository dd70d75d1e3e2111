// SPDX-License-Identifier: MIT
#include "FileChecks.h"
#include "Modulation.h"
#include "Oscillator.h"
#include "ScopedEnvironment.h"
#include "SoundFiles.h"
#include "SoundFixtures.h"
#include "SoundRecordings.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

namespace {

// The values a ModulationRun is built from, in the order of its constructor. The cases pass these
// around rather than a run, so each pass over the input can start with a new run of its own.
struct Settings {
    int32_t waveType;
    float frequencyHz;
    float gateDb;
    uint32_t mixPercent;
};

// Every setting of interest for the file side: the gate open and closed, mix at both ends and
// between, short and long periods, a hidden wave type.
const Settings settingsTable[] = {
    {Sine, 440.0f, -20.0f, 50}, {Square, 5000.0f, -80.0f, 100}, {Sawtooth, 13.0f, 0.0f, 30},
    {Sine, 1.0f, -40.0f, 0},    {Sawtooth, 440.0f, -6.0f, 75},  {Noise, 440.0f, -60.0f, 50},
};

// The reference for the file and buffer jobs: one new run takes the samples singly and in order,
// so no block size plays a part in the result. The output has as many samples as the input, and an
// empty input gives an empty output.
std::vector<int16_t> sampleBySample(const Settings& s, const std::vector<int16_t>& input) {
    ModulationRun run(s.waveType, s.frequencyHz, s.gateDb, s.mixPercent);
    std::vector<int16_t> output;
    output.reserve(input.size());
    for (const int16_t sample : input) {
        output.push_back(run.processSample(sample));
    }
    return output;
}

// Gives the settings as one list of numbers for the trace of a failed check. The two integers need
// their casts because a braced list of doubles does not take integer variables without one; the
// floats widen by themselves.
std::string describe(const Settings& s) {
    return testing::PrintToString(std::vector<double>{static_cast<double>(s.waveType),
                                                      s.frequencyHz, s.gateDb,
                                                      static_cast<double>(s.mixPercent)});
}

// A refused input is recorded as a failure here but does not end the test, since the helper has to
// return a value. The caller therefore checks the pointer for null before using it. The file is
// moved out because a unique_ptr cannot be copied.
std::unique_ptr<InputFile> open(const std::string& path, bool checkShape) {
    OpenedInput opened = openInputFile(path, checkShape);
    EXPECT_TRUE(succeeded(opened.error));
    return std::move(opened.file);
}

} // namespace

TEST(Modulate, FileAndBufferHoldWhatTheEngineGivesSampleBySample) {
    TempFolder folder;
    const std::string in = folder.file("in.wav");
    // Not a whole number of blocks, so the last block is a short one.
    const std::vector<int16_t> input = varietyOfSamples(3 * 4096 + 123);
    writeWav(in, input);
    for (const Settings& s : settingsTable) {
        SCOPED_TRACE(describe(s));
        const std::vector<int16_t> expected = sampleBySample(s, input);
        // The same name serves each row, so from the second row on the job replaces the output of
        // the row before.
        const std::string out = folder.file("out.wav");
        {
            const auto file = open(in, false);
            ASSERT_NE(file, nullptr);
            ModulationRun run(s.waveType, s.frequencyHz, s.gateDb, s.mixPercent);
            ProgressSteps progress(file->info().frames, nullptr);
            ASSERT_TRUE(succeeded(writeModulatedFile(*file, out, run, progress)));
        }
        EXPECT_TRUE(sameSamples(readSamples(out), expected));

        // The first job has read its input to the end, so the buffer job opens the file again and
        // starts with a new run and new progress.
        const auto file = open(in, true);
        ASSERT_NE(file, nullptr);
        ModulationRun run(s.waveType, s.frequencyHz, s.gateDb, s.mixPercent);
        ProgressSteps progress(file->info().frames, nullptr);
        // Filled with 777 rather than silence, so that samples the job leaves unwritten show up in
        // the comparison.
        std::vector<int16_t> buffer(file->info().frames, 777);
        modulateIntoBuffer(*file, run, buffer, progress);
        EXPECT_TRUE(sameSamples(buffer, expected));
    }
}

TEST(Modulate, OutputKeepsTheInputsFormatAndLength) {
    struct Case {
        int format;
        int sampleRate;
        int channels;
    };
    const Case cases[] = {
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 2},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 3},
        {SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 44100, 1},
    };
    const Settings s{Sine, 440.0f, -40.0f, 50};
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format << std::dec << ", " << c.sampleRate
                                        << " Hz, " << c.channels << " channels");
        const std::string in = folder.file("in.wav");
        const std::string out = folder.file("out.wav");
        // An odd count: the 24-bit row with three channels gets 5001 x 9 = 45009 data bytes, an
        // odd length, and the frame count read back must still be 5001.
        const size_t frames = 5001;
        writeSoundFile(in, varietyOfSamples(frames * static_cast<size_t>(c.channels)), c.format,
                       c.sampleRate, c.channels);
        {
            const auto file = open(in, false);
            ASSERT_NE(file, nullptr);
            ModulationRun run(s.waveType, s.frequencyHz, s.gateDb, s.mixPercent);
            ProgressSteps progress(file->info().frames, nullptr);
            ASSERT_TRUE(succeeded(writeModulatedFile(*file, out, run, progress)));
        }
        // libsndfile wants the format field to be zero when a file other than a raw one is opened
        // for reading.
        SF_INFO info{};
        SNDFILE* written = sf_open(out.c_str(), SFM_READ, &info);
        ASSERT_NE(written, nullptr);
        sf_close(written);
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.samplerate, c.sampleRate);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.frames, static_cast<sf_count_t>(frames));
        // Every sample of every frame goes through the one run, in the file's order; an 8-bit
        // file keeps the upper byte of each result.
        std::vector<int16_t> expected = sampleBySample(s, readSamples(in));
        if ((c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8) {
            for (int16_t& e : expected) {
                // Clearing the low byte rounds down, for negative samples too: 0x1234 becomes
                // 0x1200, and -1 becomes -256. The mask works on an int, hence the cast back.
                e = static_cast<int16_t>(e & ~0xFF);
            }
        }
        EXPECT_TRUE(sameSamples(readSamples(out), expected));
    }
}

TEST(Modulate, ProgressStepsFollowTheJobLength) {
    struct Case {
        uint32_t frames;
        std::vector<int> positions;
    };
    // With 44101 frames, frame 4366 stands at 99.0000227 per mille, close enough to 99 to be
    // shown. Its multiples drift further off: 8732 gives 198.000045, 17464 gives 396.000091, but
    // 21830 gives 495.000113, which is past the 0.0001 allowed. After that only the end is shown.
    const Case cases[] = {
        {44101, {99, 198, 297, 396, 1000}},
        {1, {1000}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames");
        const std::string in = folder.file("in.wav");
        writeWav(in, varietyOfSamples(c.frames));
        // Both jobs must show the same positions, so each gets its own opened file, run and list.
        for (const bool toFile : {true, false}) {
            SCOPED_TRACE(toFile ? "to a file" : "to a buffer");
            const auto file = open(in, true);
            ASSERT_NE(file, nullptr);
            ModulationRun run(Sine, 440.0f, -20.0f, 50);
            std::vector<int> positions;
            ProgressSteps progress(file->info().frames, [&](int p) { positions.push_back(p); });
            if (toFile) {
                ASSERT_TRUE(
                    succeeded(writeModulatedFile(*file, folder.file("out.wav"), run, progress)));
            } else {
                std::vector<int16_t> buffer(c.frames);
                modulateIntoBuffer(*file, run, buffer, progress);
            }
            EXPECT_EQ(positions, c.positions);
        }
    }
}

// A recording cut after it was opened delivers fewer samples than it announced, and so does one
// whose reads fail part of the way (FailingRead.cpp): both the file and the buffer refuse it with
// the reason, and the file job leaves the old output whole and nothing beside it.
TEST(Modulate, AnInputCutShortOrUnreadableWhileItIsReadIsRefused) {
    // The input has 44 header bytes and 6000 samples of 2 bytes. Keeping 5000 samples leaves one
    // full block of 4096 and 904 samples of the next, while keeping 4096 ends exactly between two
    // blocks.
    const struct {
        const char* what;
        uintmax_t bytesLeft; // the bytes that stay, or that can still be read
        bool readsFail;      // the reads fail from there on, else the file is cut there
    } cuts[] = {
        {"inside the second block", 44 + 2 * 5000, false},
        {"at the end of the first block", 44 + 2 * 4096, false},
        {"one frame short", 44 + 2 * 5999, false},
        {"to the header alone", 44, false},
        {"a read that fails inside the second block", 44 + 2 * 5000, true},
        {"a read that fails from the first block on", 44, true},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.what);
        TempFolder folder;
        const std::string in = folder.file("in.wav");
        const std::string out = folder.file("out.wav");
        // The row's cut, or reads that fail for as long as `failing` lives.
        std::optional<ScopedEnvironment> failing;
        // Called only after the input is open, when its header has already announced 6000 frames.
        // Done earlier, the shorter length would be known from the start.
        const auto spoil = [&] {
            if (!cut.readsFail) {
                std::filesystem::resize_file(in, cut.bytesLeft);
                return;
            }
            // The list's type is written out because emplace cannot deduce it from bare braces.
            failing.emplace(std::initializer_list<ScopedEnvironment::Change>{
                {"QUAVON_TEST_FAILING_READ", in},
                {"QUAVON_TEST_FAILING_READ_FROM", std::to_string(cut.bytesLeft)},
                {"QUAVON_TEST_FAILING_READ_AS", "error"}});
        };
        const std::string refusal =
            std::string("Error in opening file.\nin.wav: ") +
            (cut.readsFail ? "Input/output error" : "the file became shorter while it was read");
        writeWav(in, varietyOfSamples(6000));
        const std::vector<uint8_t> oldOutput(700, 0x33);
        writeBytes(out, oldOutput);
        const Settings s{Square, 440.0f, -80.0f, 50};
        {
            const auto file = open(in, true);
            ASSERT_NE(file, nullptr);
            spoil();
            ModulationRun run(s.waveType, s.frequencyHz, s.gateDb, s.mixPercent);
            ProgressSteps progress(6000, nullptr);
            std::vector<int16_t> buffer(6000, 777);
            EXPECT_EQ(modulateIntoBuffer(*file, run, buffer, progress).text(), refusal);
        }
        // Reads must work again before the input is opened for the file job, and a cut input has
        // to be written anew at full length.
        failing.reset();
        writeWav(in, varietyOfSamples(6000));
        const auto file = open(in, false);
        ASSERT_NE(file, nullptr);
        spoil();
        ModulationRun run(s.waveType, s.frequencyHz, s.gateDb, s.mixPercent);
        ProgressSteps progress(6000, nullptr);
        EXPECT_EQ(writeModulatedFile(*file, out, run, progress).text(), refusal);
        // Ended before the checks below, so that they read the folder's files under ordinary
        // conditions.
        failing.reset();
        EXPECT_EQ(readBytes(out), oldOutput);
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"in.wav", "out.wav"}));
    }
}
