// SPDX-License-Identifier: MIT
// The containers beside the window's WAV that quavon-render reads and writes, and its standard
// input: the same samples whatever holds them.

#include "FileChecks.h"
#include "Modulation.h"
#include "Oscillator.h"
#include "SoundFiles.h"
#include "SoundFixtures.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <optional>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// libsndfile's container and encoding code of a file.
int formatOf(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return 0;
    }
    sf_close(file);
    return info.format;
}

std::vector<int16_t> modulated(InputFile& input, const OutputTarget& target) {
    ModulationRun run(Square, 330.0f, -20.0f, 60);
    ProgressSteps progress(input.info().frames, {});
    EXPECT_TRUE(succeeded(writeModulatedFile(input, target, run, progress)));
    return readSamples(target.path);
}

OutputTarget in(const std::string& path, Container container) {
    OutputTarget target(path);
    target.container = container;
    return target;
}

} // namespace

TEST(ContainerForName, FollowsTheEndingInAnyCase) {
    const struct {
        const char* name;
        std::optional<Container> container;
    } cases[] = {
        {"take.wav", Container::wav},
        {"TAKE.WAV", Container::wav},
        {"take", Container::wav},
        {"folder.d/take", Container::wav},
        {"-", Container::wav},
        {".wav", Container::wav}, // a hidden file, no ending
        {"take.mp3.wav", Container::wav},
        {"take.flac", Container::flac},
        {"take.Flac", Container::flac},
        {"take.aiff", Container::aiff},
        {"take.aif", Container::aiff},
        {"take.AIF", Container::aiff},
        {"take.mp3", std::nullopt},
        {"take.wav.ogg", std::nullopt},
        {"take.", std::nullopt},
        {"take.wave", std::nullopt},
        {"folder.flac/take", Container::wav},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(containerForName(c.name), c.container) << c.name;
    }
}

// The export in each container holds the samples of the window's WAV export.
TEST(Containers, TheExportIsTheSameSamplesInEach) {
    TempFolder folder;
    ASSERT_TRUE(succeeded(writeOscillatorFile(folder.file("tone.wav"), Square, 441.0f, 2)));
    const std::vector<int16_t> expected = readSamples(folder.file("tone.wav"));
    ASSERT_EQ(expected.size(), 88200u);
    const struct {
        const char* name;
        Container container;
        int format;
    } cases[] = {{"tone.flac", Container::flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                 {"tone.aiff", Container::aiff, SF_FORMAT_AIFF | SF_FORMAT_PCM_16}};
    for (const auto& c : cases) {
        const std::string path = folder.file(c.name);
        ASSERT_TRUE(succeeded(writeOscillatorFile(in(path, c.container), Square, 441.0f, 2)));
        EXPECT_EQ(formatOf(path), c.format) << c.name;
        EXPECT_TRUE(readSamples(path) == expected) << c.name;
    }
}

// A recording in FLAC or AIFF modulates to the samples of the same recording in WAV, and each
// output holds them in the container it asks for; a WAV input into WAV keeps its very format.
TEST(Containers, ModulationIsTheSameSamplesFromAndIntoEach) {
    TempFolder folder;
    const std::vector<int16_t> recording = varietyOfSamples(20001);
    const struct {
        const char* name;
        int format;
    } inputs[] = {{"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                  {"in-x.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16},
                  {"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                  {"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16}};
    const struct {
        const char* ending;
        Container container;
        int major;
    } outputs[] = {{".wav", Container::wav, SF_FORMAT_WAV},
                   {".flac", Container::flac, SF_FORMAT_FLAC},
                   {".aiff", Container::aiff, SF_FORMAT_AIFF}};
    std::vector<int16_t> expected;
    for (const auto& input : inputs) {
        writeSoundFile(folder.file(input.name), recording, input.format);
        for (const auto& output : outputs) {
            SCOPED_TRACE(std::string(input.name) + " into " + output.ending);
            OpenedInput opened =
                openInputFile(folder.file(input.name), true, InputContainers::wavFlacAiff);
            ASSERT_NE(opened.file, nullptr) << opened.error.text();
            const std::string out = folder.file(std::string("out-") + input.name + output.ending);
            const std::vector<int16_t> samples = modulated(*opened.file, in(out, output.container));
            if (expected.empty()) {
                expected = samples;
                ASSERT_EQ(expected.size(), recording.size());
            }
            EXPECT_TRUE(samples == expected);
            const int wanted = output.container == Container::wav &&
                                       (input.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAVEX
                                   ? input.format
                                   : output.major | SF_FORMAT_PCM_16;
            EXPECT_EQ(formatOf(out), wanted);
        }
    }
}

// Only a WAV header can be written before the samples; a pipe or a device gets nothing else.
TEST(Containers, FlacAndAiffAreRefusedIntoAPipe) {
    for (const Container container : {Container::flac, Container::aiff}) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        OutputTarget target("standard output", ends[1]);
        target.container = container;
        const FileError error = writeOscillatorFile(target, Sine, 440.0f, 1);
        ::close(ends[1]);
        EXPECT_EQ(error.text(),
                  "Error in writing to file.\nstandard output: Only WAV can be written into a pipe "
                  "or a device");
        char byte = 0;
        EXPECT_EQ(::read(ends[0], &byte, 1), 0); // nothing came through
        ::close(ends[0]);
    }
}

namespace {

// A file of the window's shape, as bytes, and the same samples as the window reads them.
struct Recording {
    std::vector<uint8_t> bytes;
    std::vector<int16_t> samples;
};

Recording recordingIn(int format, size_t frames = 30000) {
    TempFolder folder;
    const std::string path = folder.file("take");
    writeSoundFile(path, varietyOfSamples(frames), format);
    return {readBytes(path), readSamples(path)};
}

// What openStandardInput makes of `bytes` coming through a pipe, run in a child whose standard
// input is that pipe: 0 when it opens and reads back `samples`, 1 when it refuses with `text`.
int throughAPipe(const std::vector<uint8_t>& bytes, const std::vector<int16_t>& samples,
                 const std::string& text = {}) {
    return runInChild([&] {
        int ends[2];
        if (::pipe(ends) != 0) {
            return 2;
        }
        // The writer goes on while the reader reads, so more than a pipe holds can come.
        auto writer = std::async(std::launch::async, [&] {
            for (size_t at = 0; at < bytes.size();) {
                const ssize_t done = ::write(ends[1], bytes.data() + at, bytes.size() - at);
                if (done <= 0) {
                    break;
                }
                at += static_cast<size_t>(done);
            }
            ::close(ends[1]);
        });
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
        OpenedInput opened = openStandardInput(true, InputContainers::wavFlacAiff);
        writer.get();
        if (!opened.file) {
            return opened.error.text() == text ? 1 : 3;
        }
        std::vector<int16_t> read(opened.file->info().frames);
        opened.file->read(read);
        return read == samples ? 0 : 4;
    });
}

} // namespace

TEST(StandardInput, APipeGivesTheSamplesOfEachContainer) {
    for (const int format : {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                             SF_FORMAT_AIFF | SF_FORMAT_PCM_16}) {
        SCOPED_TRACE(format);
        const Recording recording = recordingIn(format);
        EXPECT_EQ(throughAPipe(recording.bytes, recording.samples), 0);
    }
}

// A writer into a pipe cannot go back to fill in the lengths: its header claims the most a
// WAV file can hold. The samples that came are the input, as from a file.
TEST(StandardInput, AWavHeaderThatDoesNotKnowItsLengthGivesWhatCame) {
    Recording recording = recordingIn(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3001);
    ASSERT_EQ(std::memcmp(&recording.bytes[36], "data", 4), 0);
    for (const size_t at : {4, 40}) {
        std::fill_n(recording.bytes.begin() + static_cast<ptrdiff_t>(at), 4, uint8_t{0xFF});
    }
    EXPECT_EQ(throughAPipe(recording.bytes, recording.samples), 0);
}

TEST(StandardInput, IsCheckedAsAFileIs) {
    const Recording stereo = [] {
        TempFolder folder;
        writeSoundFile(folder.file("s.wav"), varietyOfSamples(2000),
                       SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2);
        return Recording{readBytes(folder.file("s.wav")), {}};
    }();
    EXPECT_EQ(throughAPipe(stereo.bytes, {},
                           "Error : Input file must be a\n44100 Hz, 16-bit, mono file.\n"
                           "standard input: 48000 Hz, 16-bit, 2 channels"),
              1);
    EXPECT_EQ(
        throughAPipe({}, {}, "Error in opening file.\nstandard input: Format not recognised."), 1);
}

// A redirected file is read where it lies; a terminal would wait for a person, and is refused.
TEST(StandardInput, AFileIsReadInPlaceAndATerminalIsRefused) {
    TempFolder folder;
    const std::string path = folder.file("take.wav");
    const std::vector<int16_t> samples = varietyOfSamples(5000);
    writeWav(path, samples);
    EXPECT_EQ(runInChild([&] {
                  const int file = ::open(path.c_str(), O_RDONLY);
                  ::dup2(file, STDIN_FILENO);
                  OpenedInput opened = openStandardInput(true);
                  if (!opened.file) {
                      return 1;
                  }
                  // Writing over the redirected file is writing over the input.
                  if (!opened.file->isWrittenBy(OutputTarget(path))) {
                      return 2;
                  }
                  std::vector<int16_t> read(opened.file->info().frames);
                  opened.file->read(read);
                  return read == samples ? 0 : 3;
              }),
              0);
    EXPECT_EQ(runInChild([] {
                  int controller = -1;
                  int terminal = -1;
                  if (::openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0) {
                      return 2;
                  }
                  ::dup2(terminal, STDIN_FILENO);
                  const OpenedInput opened = openStandardInput(true);
                  return opened.error.text() ==
                                 "Error in opening file.\nstandard input: Standard input is a "
                                 "terminal"
                             ? 0
                             : 1;
              }),
              0);
}

TEST(IsWrittenBy, IsTheOpenFileWhateverTheName) {
    TempFolder folder;
    const std::string path = folder.file("take.wav");
    writeWav(path, varietyOfSamples(100));
    writeWav(folder.file("other.wav"), varietyOfSamples(100));
    std::filesystem::create_symlink(path, folder.file("link.wav"));
    std::filesystem::create_hard_link(path, folder.file("hard.wav"));
    OpenedInput opened = openInputFile(path, true);
    ASSERT_NE(opened.file, nullptr);
    for (const std::string& same :
         {path, folder.file("./take.wav"), folder.file("link.wav"), folder.file("hard.wav")}) {
        EXPECT_TRUE(opened.file->isWrittenBy(OutputTarget(same))) << same;
    }
    for (const std::string& other : {folder.file("other.wav"), folder.file("missing.wav")}) {
        EXPECT_FALSE(opened.file->isWrittenBy(OutputTarget(other))) << other;
    }
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND);
    EXPECT_TRUE(opened.file->isWrittenBy(OutputTarget("standard output", descriptor)));
    ::close(descriptor);
}
