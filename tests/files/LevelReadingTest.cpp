// SPDX-License-Identifier: MIT
// A recording's levels read from its file, against what Preview and Modulate... let through
// the gate for the same file, and the reading of a file that changes under it.
#include <sndfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "LevelReading.h"
#include "Modulation.h"
#include "Progress.h"
#include "ScopedEnvironment.h"
#include "SoundFiles.h"
#include "SoundFixtures.h"

namespace {

using End = LevelReading::End;

// How many samples of the input the gate of a slider position lets through, by the window's own
// road: the input modulated with no mix as Preview fills its buffer, so that each open sample
// comes out as itself (never 0, every threshold being 3 or more) and each shut one as 0.
uint64_t passedByPreview(const std::string& input, int position) {
    OpenedInput opened = openInputFile(input, true);
    if (!opened.file) {
        ADD_FAILURE() << opened.error.text();
        return 0;
    }
    std::vector<int16_t> out(opened.file->info().frames);
    ProgressSteps progress(opened.file->info().frames, {});
    ModulationRun run(0, 440.0f, GateScale::decibelsAt(position), 0);
    modulateIntoBuffer(*opened.file, run, out, progress);
    return static_cast<uint64_t>(
        std::count_if(out.begin(), out.end(), [](int16_t s) { return s; }));
}

// The same through Modulate...'s file, which takes any linear PCM WAV file, all its channels.
uint64_t passedByModulate(const std::string& input, int position, const TempFolder& folder) {
    OpenedInput opened = openInputFile(input, false);
    if (!opened.file) {
        ADD_FAILURE() << opened.error.text();
        return 0;
    }
    ProgressSteps progress(opened.file->info().frames, {});
    ModulationRun run(0, 440.0f, GateScale::decibelsAt(position), 0);
    const std::string output = folder.file("gated.wav");
    EXPECT_FALSE(writeModulatedFile(*opened.file, output, run, progress));
    const std::vector<int16_t> out = readSamples(output);
    return static_cast<uint64_t>(
        std::count_if(out.begin(), out.end(), [](int16_t s) { return s; }));
}

TEST(LevelReading, ARealRecordingOpensTheGateWherePreviewLetsItThroughAtEveryPosition) {
    TempFolder folder;
    const std::string input = folder.file("words.wav");
    const std::vector<int16_t> words = spokenWords();
    ASSERT_EQ(words.size(), 71042u);
    writeWav(input, words);
    const LevelReading reading = readLevels(input, true, 276);
    ASSERT_EQ(reading.end, End::read);
    EXPECT_EQ(reading.info.frames, 71042u);
    ASSERT_EQ(reading.columns.columns(), 276u);
    bool opensSomewhereBetween = false;
    for (int p = 0; p < gatePositionCount; ++p) {
        const GateShare share = reading.columns.share(p);
        ASSERT_EQ(share.open, passedByPreview(input, p)) << "position " << p;
        ASSERT_EQ(share.samples, 71042u);
        opensSomewhereBetween |= share.open > 0 && share.open < share.samples;
    }
    EXPECT_TRUE(opensSomewhereBetween);
    // The loudest column reaches the loudest sample.
    int32_t loudest = 0;
    for (const int16_t s : words) {
        loudest = std::max(loudest, std::abs(int32_t{s}));
    }
    EXPECT_EQ(reading.columns.peak(), loudest);
}

TEST(LevelReading, AnyLinearPcmWavFileCountsAllItsSamplesAsModulateGatesThem) {
    TempFolder folder;
    // Eight-bit stereo: the library gives each sample as a 16-bit value, as Modulate... reads it.
    const std::string input = folder.file("stereo8.wav");
    std::vector<int16_t> samples;
    for (int i = 0; i < 6000; ++i) {
        samples.push_back(static_cast<int16_t>((i * 37 % 256 - 128) * 256));
    }
    writeSoundFile(input, samples, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 2);
    EXPECT_STREQ(readLevels(input, true, 1).error.message, FileMessage::wrongShape);
    const LevelReading reading = readLevels(input, false, 1);
    ASSERT_EQ(reading.end, End::read);
    EXPECT_EQ(reading.columns.samples(), 6000u);
    for (const int position : {0, 1, 60, 300, 420, 480, 800}) {
        EXPECT_EQ(reading.columns.share(position).open, passedByModulate(input, position, folder))
            << "position " << position;
    }
}

TEST(LevelReading, TheColumnsCanBeTakenAsTheyAreFinished) {
    TempFolder folder;
    const std::string input = folder.file("long.wav");
    writeWav(input, longSpeech(30));
    const LevelProfile whole = readLevels(input, true, 552).columns;
    LevelProfile pieces;
    std::vector<uint32_t> taken;
    const LevelReading reading = readLevels(input, true, 552, [&](LevelCounter& counter) {
        pieces.append(counter.takeFinishedColumns());
        taken.push_back(pieces.columns());
    });
    ASSERT_EQ(reading.end, End::read);
    pieces.append(reading.columns);
    ASSERT_EQ(pieces.columns(), 552u);
    EXPECT_GT(taken.size(), 10u) << "the columns came in a few large pieces";
    EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end()));
    for (uint32_t c = 0; c < 552; ++c) {
        ASSERT_EQ(pieces.columnSamples(c), whole.columnSamples(c));
        ASSERT_EQ(pieces.columnPeak(c), whole.columnPeak(c));
        for (const int position : {0, 250, 555, 800}) {
            ASSERT_EQ(pieces.columnOpen(c, position), whole.columnOpen(c, position));
        }
    }
}

TEST(LevelReading, ARefusedFileIsRefusedAsSelectRefusesIt) {
    TempFolder folder;
    const LevelReading missing = readLevels(folder.file("none.wav"), true, 276);
    EXPECT_EQ(missing.end, End::refused);
    EXPECT_STREQ(missing.error.message, FileMessage::openFailed);
    EXPECT_EQ(missing.error.reason, "No such file or directory");
    writeSoundFile(folder.file("float.wav"), {1, 2, 3}, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_STREQ(readLevels(folder.file("float.wav"), true, 276).error.message,
                 FileMessage::notWav);
}

// What happens to the file after the first block has been read.
struct ChangeCase {
    const char* name;
    void (*change)(const std::string& path);
    End end;
    const char* reason = ""; // the error's, with the ends that have one
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

class LevelReadingOfAChangingFile : public testing::TestWithParam<ChangeCase> {};

TEST_P(LevelReadingOfAChangingFile, EndsWithTheChangeToldAndWithoutACrash) {
    // Reads that a row makes fail (FailingRead.cpp) work again after it.
    const ScopedEnvironment restored{{"QUAVON_TEST_FAILING_READ", std::nullopt},
                                     {"QUAVON_TEST_FAILING_READ_FROM", std::nullopt},
                                     {"QUAVON_TEST_FAILING_READ_AS", std::nullopt}};
    TempFolder folder;
    const std::string input = folder.file("take.wav");
    writeWav(input, longSpeech(20));
    bool changed = false;
    bool stopNow = false;
    const LevelReading reading = readLevels(
        input, true, 276,
        [&](LevelCounter&) {
            if (!changed) {
                GetParam().change(input);
                changed = true;
                stopNow = GetParam().end == End::stopped;
            }
        },
        [&] { return stopNow; });
    EXPECT_TRUE(changed);
    EXPECT_EQ(reading.end, GetParam().end);
    EXPECT_EQ(reading.error.reason, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    , LevelReadingOfAChangingFile,
    testing::Values(
        ChangeCase{"CutShort",
                   [](const std::string& path) { std::filesystem::resize_file(path, 200000); },
                   End::shorter, "the file became shorter while it was read"},
        // The disk fails under the reading: its reason is told, not a cut.
        ChangeCase{"ReadFails",
                   [](const std::string& path) {
                       setenv("QUAVON_TEST_FAILING_READ", path.c_str(), 1);
                       setenv("QUAVON_TEST_FAILING_READ_FROM", "0", 1);
                       setenv("QUAVON_TEST_FAILING_READ_AS", "error", 1);
                   },
                   End::failed, "Input/output error"},
        ChangeCase{"WrittenTo",
                   [](const std::string& path) {
                       // The same length, another sample in the middle. Its time is set a
                       // second on, as a file system with a coarse clock would not move it.
                       const auto before = std::filesystem::last_write_time(path);
                       {
                           std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
                           file.seekp(400000);
                           file.write("\x7f\x7f", 2);
                       }
                       std::filesystem::last_write_time(path, before + std::chrono::seconds(1));
                   },
                   End::changed},
        ChangeCase{"Removed", [](const std::string& path) { std::filesystem::remove(path); },
                   End::gone},
        ChangeCase{"ReplacedByAnother",
                   [](const std::string& path) {
                       writeWav(path + ".new", {1, 2, 3});
                       std::filesystem::rename(path + ".new", path);
                   },
                   End::gone},
        ChangeCase{"LeftAloneButStopped", [](const std::string&) {}, End::stopped}),
    [](const auto& info) { return std::string(info.param.name); });

// A long recording removed, replaced or cut early in its reading is told well before the reading
// would have come to its end: it looks at the file every few blocks, not only after the last.
TEST(LevelReading, ALongRecordingChangedEarlyIsToldLongBeforeItsEnd) {
    TempFolder folder;
    const std::string input = folder.file("take.wav");
    const std::vector<int16_t> speech = longSpeech(150); // about a hundred blocks
    const struct {
        const char* name;
        void (*change)(const std::string& path);
        End end;
    } changes[] = {
        {"removed", [](const std::string& path) { std::filesystem::remove(path); }, End::gone},
        {"replaced",
         [](const std::string& path) {
             writeWav(path + ".new", {1, 2, 3});
             std::filesystem::rename(path + ".new", path);
         },
         End::gone},
        // Cut to what has been read already and a little more: the reads run on a while.
        {"cut behind the reading",
         [](const std::string& path) { std::filesystem::resize_file(path, 44 + 2 * 4000000); },
         End::shorter},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        writeWav(input, speech);
        uint64_t samplesWhenChanged = 0;
        uint64_t samplesAtTheEnd = 0;
        const LevelReading reading = readLevels(input, true, 276, [&](LevelCounter& counter) {
            samplesAtTheEnd = counter.samplesAdded();
            if (samplesWhenChanged == 0) {
                samplesWhenChanged = samplesAtTheEnd;
                c.change(input);
            }
        });
        EXPECT_EQ(reading.end, c.end);
        // Within another quarter of the recording.
        EXPECT_LT(samplesAtTheEnd - samplesWhenChanged, speech.size() / 4);
    }
}

TEST(LevelReading, AFileLeftAloneEndsRead) {
    TempFolder folder;
    const std::string input = folder.file("take.wav");
    writeWav(input, longSpeech(3));
    const LevelReading reading = readLevels(input, true, 276, {}, [] { return false; });
    EXPECT_EQ(reading.end, End::read);
    EXPECT_EQ(reading.columns.samples(), 3u * 44100);
}

} // namespace
