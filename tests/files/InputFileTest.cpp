// SPDX-License-Identifier: MIT
#include "FileChecks.h"
#include "SoundFiles.h"
#include "SoundFixtures.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <numeric>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<int16_t> ramp(size_t count) {
    std::vector<int16_t> samples(count);
    std::iota(samples.begin(), samples.end(), int16_t{-500});
    return samples;
}

size_t openDescriptors() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator()));
}

struct OpenCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* withShapeCheck;    // the message, or nullptr for accepted
    const char* withoutShapeCheck; // the same with the shape check clear
};

void sound(const std::string& path, int format, int rate, int channels, size_t frames = 200) {
    writeSoundFile(path, ramp(frames * static_cast<size_t>(channels)), format, rate, channels);
}

// A canonical 44-byte WAV header and 200 16-bit samples, with whatever the header's format block
// says, as no library would write it.
void handMadeWav(const std::string& path, uint16_t formatTag, uint16_t channels, uint32_t rate) {
    const uint32_t dataBytes = 400;
    std::vector<uint8_t> bytes;
    const auto text = [&](const char* four) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(four[i]));
    };
    const auto number = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    text("RIFF");
    number(36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    number(16, 4);
    number(formatTag, 2);
    number(channels, 2);
    number(rate, 4);
    number(rate * channels * 2, 4);
    number(channels * 2, 2);
    number(16, 2);
    text("data");
    number(dataBytes, 4);
    bytes.resize(bytes.size() + dataBytes, 0x11);
    writeBytes(path, bytes);
}

} // namespace

TEST(OpenInputFile, RefusesWithTheFirstFailingCheck) {
    using namespace FileMessage;
    constexpr int wav = SF_FORMAT_WAV;
    const OpenCase cases[] = {
        {"44100 Hz 16-bit mono", [](auto& p) { sound(p, wav | SF_FORMAT_PCM_16, 44100, 1); },
         nullptr, nullptr},
        {"extensible 44100 Hz 16-bit mono",
         [](auto& p) { sound(p, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 44100, 1); }, nullptr, nullptr},
        {"22050 Hz", [](auto& p) { sound(p, wav | SF_FORMAT_PCM_16, 22050, 1); }, wrongShape,
         nullptr},
        {"8-bit", [](auto& p) { sound(p, wav | SF_FORMAT_PCM_U8, 44100, 1); }, wrongShape, nullptr},
        {"stereo", [](auto& p) { sound(p, wav | SF_FORMAT_PCM_16, 44100, 2); }, wrongShape,
         nullptr},
        {"22050 Hz 8-bit stereo", [](auto& p) { sound(p, wav | SF_FORMAT_PCM_U8, 22050, 2); },
         wrongShape, nullptr},
        {"24-bit", [](auto& p) { sound(p, wav | SF_FORMAT_PCM_24, 44100, 1); }, wrongShape,
         nullptr},
        {"32-bit", [](auto& p) { sound(p, wav | SF_FORMAT_PCM_32, 44100, 1); }, wrongShape,
         nullptr},
        {"A-law", [](auto& p) { sound(p, wav | SF_FORMAT_ALAW, 44100, 1); }, notWav, notWav},
        {"mu-law", [](auto& p) { sound(p, wav | SF_FORMAT_ULAW, 44100, 1); }, notWav, notWav},
        {"float", [](auto& p) { sound(p, wav | SF_FORMAT_FLOAT, 44100, 1); }, notWav, notWav},
        {"IMA ADPCM", [](auto& p) { sound(p, wav | SF_FORMAT_IMA_ADPCM, 44100, 1, 2000); }, notWav,
         notWav},
        {"extensible float", [](auto& p) { sound(p, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 44100, 1); },
         notWav, notWav},
        {"AIFF named .wav", [](auto& p) { sound(p, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 1); },
         notWav, notWav},
        // The container is refused before the shape is looked at.
        {"8-bit stereo AIFF named .wav",
         [](auto& p) { sound(p, SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 22050, 2); }, notWav, notWav},
        {"no frames", [](auto& p) { sound(p, wav | SF_FORMAT_PCM_16, 44100, 1, 0); }, openFailed,
         openFailed},
        // Having no frames is refused before the encoding is looked at.
        {"A-law without frames", [](auto& p) { sound(p, wav | SF_FORMAT_ALAW, 22050, 2, 0); },
         openFailed, openFailed},
        // libsndfile refuses these before the program's own checks can look at them.
        {"rate 0 in the header", [](auto& p) { handMadeWav(p, 1, 1, 0); }, openFailed, openFailed},
        {"no channels in the header", [](auto& p) { handMadeWav(p, 1, 0, 44100); }, openFailed,
         openFailed},
        {"format 0 in the header", [](auto& p) { handMadeWav(p, 0, 1, 44100); }, openFailed,
         openFailed},
        {"the hand-made header itself", [](auto& p) { handMadeWav(p, 1, 1, 44100); }, nullptr,
         nullptr},
        {"text",
         [](auto& p) {
             writeBytes(p, {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o', '\n'});
         },
         openFailed, openFailed},
        {"empty file", [](auto& p) { writeBytes(p, {}); }, openFailed, openFailed},
        {"missing file", [](auto&) {}, openFailed, openFailed},
    };
    TempFolder folder;
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(std::string(c.name) + ".wav");
        c.make(path);
        for (const bool checkShape : {true, false}) {
            SCOPED_TRACE(checkShape ? "shape checked" : "shape not checked");
            const size_t descriptors = openDescriptors();
            {
                const OpenedInput opened = openInputFile(path, checkShape);
                const char* expected = checkShape ? c.withShapeCheck : c.withoutShapeCheck;
                if (expected == nullptr) {
                    EXPECT_TRUE(succeeded(opened.error));
                    EXPECT_NE(opened.file, nullptr);
                } else {
                    EXPECT_STREQ(opened.error.message, expected);
                    EXPECT_EQ(opened.file, nullptr);
                    // A refused file is closed again at once.
                    EXPECT_EQ(openDescriptors(), descriptors);
                }
            }
            EXPECT_EQ(openDescriptors(), descriptors);
        }
    }
}

// quavon-render also reads FLAC and AIFF; the window keeps to WAV. The checks run as before.
TEST(OpenInputFile, TheCommandLineAlsoTakesFlacAndAiff) {
    using namespace FileMessage;
    const struct {
        const char* name;
        int format;
        int channels;
        const char* windows;     // the message with the window's WAV only, or nullptr
        const char* commandLine; // the same with WAV, FLAC and AIFF
    } cases[] = {
        {"WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, nullptr, nullptr},
        {"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, notWav, nullptr},
        {"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, notWav, nullptr},
        {"stereo FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, notWav, wrongShape},
        {"24-bit AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, notWav, wrongShape},
        {"float AIFF", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 1, notWav, notSoundFile},
        {"float WAV", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, notWav, notWav},
        {"AU", SF_FORMAT_AU | SF_FORMAT_PCM_16, 1, notWav, notSoundFile},
        {"CAF", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 1, notWav, notSoundFile},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(std::string(c.name) + ".sound");
        sound(path, c.format, 44100, c.channels);
        for (const InputContainers accepted :
             {InputContainers::wav, InputContainers::wavFlacAiff}) {
            const OpenedInput opened = openInputFile(path, true, accepted);
            const char* expected = accepted == InputContainers::wav ? c.windows : c.commandLine;
            if (expected == nullptr) {
                EXPECT_NE(opened.file, nullptr) << opened.error.text();
            } else {
                EXPECT_STREQ(opened.error.message, expected);
            }
        }
    }
}

// The shape message names the file and what it is on a second line, as the file errors do.
TEST(OpenInputFile, AWrongShapeSaysWhatTheFileIs) {
    const struct {
        int format;
        int rate;
        int channels;
        const char* what;
    } cases[] = {
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, "48000 Hz, 16-bit, 2 channels"},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, "22050 Hz, 16-bit, 1 channel"},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 44100, 1, "44100 Hz, 8-bit, 1 channel"},
        {SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 96000, 6, "96000 Hz, 24-bit, 6 channels"},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_32, 44100, 1, "44100 Hz, 32-bit, 1 channel"},
    };
    TempFolder folder;
    const std::string path = folder.file("take1.wav");
    for (const auto& c : cases) {
        sound(path, c.format, c.rate, c.channels);
        const OpenedInput opened = openInputFile(path, true);
        EXPECT_EQ(opened.error.text(),
                  std::string(FileMessage::wrongShape) + "\ntake1.wav: " + c.what);
    }
}

TEST(OpenInputFile, GivesTheInformationRecord) {
    TempFolder folder;
    const std::string path = folder.file("in.wav");
    writeSoundFile(path, ramp(2 * 1001), SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 22050, 2);
    const OpenedInput opened = openInputFile(path, false);
    ASSERT_NE(opened.file, nullptr);
    const InputInfo& info = opened.file->info();
    EXPECT_EQ(info.sampleRate, 22050u);
    EXPECT_EQ(info.frames, 1001u);
    EXPECT_EQ(info.channels, 2u);
    EXPECT_EQ(info.format, SF_FORMAT_WAVEX | SF_FORMAT_PCM_24);
}

TEST(InputSeconds, IsFramesOverRateAsFloat) {
    EXPECT_EQ(inputSeconds({44100, 441000, 1, 0}), 10.0f);
    EXPECT_EQ(inputSeconds({44100, 44101, 1, 0}), static_cast<float>(44101.0 / 44100.0));
    EXPECT_EQ(inputSeconds({44100, 4294967295u, 1, 0}), static_cast<float>(4294967295.0 / 44100.0));
    EXPECT_EQ(inputSeconds({22050, 1, 1, 0}), static_cast<float>(1.0 / 22050.0));
}

TEST(InputFileRead, DataCutShortReadsAsZerosPastWhatIsThere) {
    TempFolder folder;
    const std::string path = folder.file("cut.wav");
    const std::vector<int16_t> samples = ramp(1000);
    writeWav(path, samples);
    // The header still claims 1000 samples; only 900 remain.
    std::filesystem::resize_file(path, 44 + 2 * 900);

    const OpenedInput opened = openInputFile(path, true);
    ASSERT_NE(opened.file, nullptr) << opened.error.text();
    std::vector<int16_t> read(1000, 777);
    opened.file->read(read);
    for (size_t i = 0; i < read.size(); ++i) {
        ASSERT_EQ(read[i], i < 900 ? samples[i] : 0) << "sample " << i;
    }
    std::vector<int16_t> more(10, 777);
    opened.file->read(more);
    EXPECT_EQ(more, std::vector<int16_t>(10, 0));
}

TEST(InputFileRead, WholeFramesRunOnInOrderAndAPartFrameReadsAsZeros) {
    TempFolder folder;
    const std::string path = folder.file("three channels.wav");
    const std::vector<int16_t> samples = ramp(3 * 11);
    writeSoundFile(path, samples, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 3);
    const OpenedInput opened = openInputFile(path, false);
    ASSERT_NE(opened.file, nullptr) << opened.error.text();

    std::vector<int16_t> read;
    for (const size_t frames : {1, 2, 4, 3}) {
        std::vector<int16_t> part(3 * frames, 777);
        opened.file->read(part);
        read.insert(read.end(), part.begin(), part.end());
    }
    EXPECT_EQ(read, std::vector<int16_t>(samples.begin(), samples.begin() + 30));
    // One frame is left: a piece of a frame and a half gets it and one zero.
    std::vector<int16_t> last(4, 777);
    opened.file->read(last);
    EXPECT_EQ(last, (std::vector<int16_t>{samples[30], samples[31], samples[32], 0}));
}

// Whatever its name, an input that is not a regular file is refused at once: opening a FIFO
// must never wait for a writer, nor reading a device go on for ever.
TEST(OpenInputFile, RefusesAtOnceWhatIsNotARegularFile) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"fifo.wav", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "Not a regular file"},
        {"folder.wav", [](const std::string& p) { std::filesystem::create_directory(p); },
         "Is a directory"},
        {"null.wav", [](const std::string& p) { std::filesystem::create_symlink("/dev/null", p); },
         "Not a regular file"},
        {"zero.wav", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "Not a regular file"},
        {"missing.wav", [](const std::string&) {}, "No such file or directory"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        c.make(path);
        const std::string expected =
            std::string("Error in opening file.\n") + c.name + ": " + c.reason;
        for (const bool checkShape : {true, false}) {
            const int result = runInChild([&] {
                ::alarm(10); // a wait on the open ends the child instead of the test run
                const OpenedInput opened = openInputFile(path, checkShape);
                return opened.file == nullptr && opened.error.text() == expected ? 0 : 1;
            });
            EXPECT_EQ(result, 0) << (result < 0 ? "it waited" : "another message");
        }
    }
}
