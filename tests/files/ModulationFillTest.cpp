// SPDX-License-Identifier: MIT
// The preview's buffer filled in pieces while it sounds: the same samples as a fill in one go,
// and a read that comes up short is told rather than filled in with silence.
#include "ModulationFill.h"
#include "FileChecks.h"
#include "Modulation.h"
#include "Oscillator.h"
#include "SoundFiles.h"
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::unique_ptr<InputFile> openMono(const std::string& path) {
    OpenedInput opened = openInputFile(path, true);
    EXPECT_TRUE(succeeded(opened.error));
    return std::move(opened.file);
}

// What modulateIntoBuffer gives for the whole input in one go.
std::vector<int16_t> wholeFill(const std::string& path, const ModulationRun& run) {
    const auto file = openMono(path);
    std::vector<int16_t> buffer(file->info().frames);
    ModulationRun fresh = run;
    ProgressSteps progress(file->info().frames, nullptr);
    modulateIntoBuffer(*file, fresh, buffer, progress);
    return buffer;
}

struct Pieces {
    const char* name;
    std::vector<size_t> sizes; // repeated until the input is done; the last piece is the rest
};

void PrintTo(const Pieces& pieces, std::ostream* out) {
    *out << pieces.name;
}

class FillInPieces : public ::testing::TestWithParam<Pieces> {};

TEST_P(FillInPieces, GivesWhatAFillInOneGoGives) {
    TempFolder folder;
    const std::string in = folder.file("in.wav");
    writeWav(in, varietyOfSamples(5 * 4096 + 77));
    // A period that does not divide the pieces, and one longer than the oscillator keeps.
    for (const ModulationRun& run :
         {ModulationRun(Square, 700.0f, -30.0f, 60), ModulationRun(Sine, 1.0f, -50.0f, 80)}) {
        const std::vector<int16_t> expected = wholeFill(in, run);
        ModulationFill fill(openMono(in), run);
        std::vector<int16_t> buffer(expected.size(), 777);
        size_t at = 0;
        for (size_t piece = 0; at < buffer.size(); ++piece) {
            const size_t size =
                std::min(GetParam().sizes[piece % GetParam().sizes.size()], buffer.size() - at);
            ASSERT_TRUE(fill.next(std::span<int16_t>(buffer).subspan(at, size))) << fill.failure();
            at += size;
        }
        EXPECT_EQ(buffer, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(, FillInPieces,
                         ::testing::Values(Pieces{"Whole", {size_t(1) << 30}},
                                           Pieces{"OneSampleAtATime", {1}},
                                           Pieces{"ReadBlocks", {4096}},
                                           Pieces{"AroundTheReadBlock", {4095, 4097, 1, 8191}},
                                           Pieces{"Uneven", {1000, 13, 7000}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModulationFill, AnInputThatBecameShorterIsTold) {
    TempFolder folder;
    const std::string in = folder.file("in.wav");
    const std::vector<int16_t> input(20000, 12000);
    writeWav(in, input);
    const ModulationRun run(Sine, 440.0f, -80.0f, 50);
    const std::vector<int16_t> expected = wholeFill(in, run);
    ModulationFill fill(openMono(in), run);
    std::vector<int16_t> buffer(input.size(), 777);
    ASSERT_TRUE(fill.next(std::span<int16_t>(buffer).first(5000)));
    // Cut short by another program while it is read: 44 header bytes and 8000 samples stay.
    std::filesystem::resize_file(in, 44 + 2 * 8000);
    EXPECT_FALSE(fill.next(std::span<int16_t>(buffer).subspan(5000)));
    EXPECT_EQ(fill.failure(), "the file became shorter while it was read");
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 8000, expected.begin()))
        << "what was there is filled in as ever";
    EXPECT_TRUE(std::all_of(buffer.begin() + 8000, buffer.end(), [](int16_t s) { return s == 0; }));
}

} // namespace
