// SPDX-License-Identifier: MIT
#include "DirectFormula.h"
#include "FileChecks.h"
#include "Oscillator.h"
#include "SoundFiles.h"
#include "SoundFixtures.h"
#include "SoundRecordings.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>

namespace {

// Lowest byte first, as WAV stores its numbers, whatever the byte order of the machine: 44100 is
// 0xAC44 and goes in as 44 AC 00 00.
void put32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void put16(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// Takes exactly four characters and leaves out the terminator, so a tag must have at least four;
// "fmt " needs its trailing space.
void putTag(std::vector<uint8_t>& bytes, const char* tag) {
    // Byte by byte: GCC 12 warns of an overflow that is not there in insert() at -O2 with TSan.
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<uint8_t>(tag[i]));
    }
}

// The 44-byte header of a 16-bit mono 44100 Hz file of n samples, built field by field.
std::vector<uint8_t> plainHeader(uint32_t n) {
    std::vector<uint8_t> bytes;
    putTag(bytes, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 bytes, so 44 - 8 = 36 bytes of header
    // count, plus two per sample: 88236 for one second.
    put32(bytes, 36 + 2 * n);
    putTag(bytes, "WAVE");
    putTag(bytes, "fmt ");
    // Length of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    put32(bytes, 16);
    put16(bytes, 1);
    put16(bytes, 1);
    put32(bytes, 44100);
    // Bytes per second, 44100 samples of 2 bytes; next come the bytes per sample frame and the
    // bits per sample.
    put32(bytes, 88200);
    put16(bytes, 2);
    put16(bytes, 16);
    putTag(bytes, "data");
    put32(bytes, 2 * n);
    return bytes;
}

} // namespace

TEST(WriteOscillatorFile, IsAPlainWavOfTheLength) {
    struct Case {
        uint32_t seconds;
        size_t fileBytes;
    };
    // Each size is 44 + 88200 x seconds, so 3 s gives 264644; zero seconds is a valid export and
    // leaves the bare header.
    const Case cases[] = {{0, 44}, {1, 88244}, {3, 264644}, {60, 5292044}};
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s");
        const std::string path = folder.file("out.wav");
        ASSERT_TRUE(succeeded(writeOscillatorFile(path, Sine, 440.0f, c.seconds)));
        const std::vector<uint8_t> bytes = readBytes(path);
        // Must stop the test on a mismatch, since the header comparison below takes the first 44
        // bytes unchecked.
        ASSERT_EQ(bytes.size(), c.fileBytes);
        const uint32_t n = c.seconds * 44100;
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 44), plainHeader(n));
        EXPECT_TRUE(sameSamples(readSamples(path), renderDirect(Sine, 440.0f, n)));
    }
}

TEST(WriteOscillatorFile, SamplesFollowTheRenderingLoopAcrossBlocks) {
    struct Case {
        int32_t waveType;
        float frequencyHz;
    };
    // Periods of 100, 8, 3392 and 44100 samples, none of which divides a block of 4096.
    const Case cases[] = {{Sine, 440.0f},    {Sawtooth, 440.0f}, {Square, 5000.0f},
                          {Sawtooth, 13.0f}, {Sine, 1.0f},       {Square, 1.0f}};
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wave " << c.waveType << " at " << c.frequencyHz);
        const std::string path = folder.file("out.wav");
        ASSERT_TRUE(succeeded(writeOscillatorFile(path, c.waveType, c.frequencyHz, 2)));
        EXPECT_TRUE(
            sameSamples(readSamples(path), renderDirect(c.waveType, c.frequencyHz, 2 * 44100)));
    }
}

// The file starts at index 1 of the period, not 0. At 440 Hz a period is 44100 / 440 = 100.2, cut
// to 100 samples, while the sine's angle still follows the true 440 Hz. So s[98], index 99, is
// -1259, s[99] is index 0 again with value 0, and s[100] repeats s[0].
TEST(WriteOscillatorFile, FirstSamplesAreThoseOfIndexOneOn) {
    TempFolder folder;
    const std::string sine = folder.file("sine.wav");
    ASSERT_TRUE(succeeded(writeOscillatorFile(sine, Sine, 440.0f, 1)));
    const std::vector<int16_t> s = readSamples(sine);
    ASSERT_EQ(s.size(), 44100u);
    EXPECT_EQ(s[0], 1026);
    EXPECT_EQ(s[1], 2048);
    EXPECT_EQ(s[2], 3063);
    EXPECT_EQ(s[98], -1259);
    EXPECT_EQ(s[99], 0);
    EXPECT_EQ(s[100], 1026);

    const std::string square = folder.file("square.wav");
    ASSERT_TRUE(succeeded(writeOscillatorFile(square, Square, 440.0f, 1)));
    const std::vector<int16_t> q = readSamples(square);
    ASSERT_EQ(q.size(), 44100u);
    // Samples 49 to 98 give (i - 49) / 50 = 0 and are low, 99 to 148 give 1 and are high. The i <
    // 49 check has to come first, as i - 49 is unsigned and would wrap.
    for (size_t i = 0; i < q.size(); ++i) {
        // 49 high samples (indices 1..49), then runs of 50 low and 50 high.
        const int16_t expected = i < 49 || (i - 49) / 50 % 2 == 1 ? 16384 : -16384;
        ASSERT_EQ(q[i], expected) << "sample " << i;
    }
}

// These wave types are no error: the export succeeds at full length, with every sample zero.
TEST(WriteOscillatorFile, HiddenWaveTypesAreSilent) {
    TempFolder folder;
    for (const int32_t waveType : {Triangle, Pulse, Noise}) {
        SCOPED_TRACE(testing::Message() << "wave " << waveType);
        const std::string path = folder.file("out.wav");
        ASSERT_TRUE(succeeded(writeOscillatorFile(path, waveType, 440.0f, 1)));
        EXPECT_TRUE(sameSamples(readSamples(path), std::vector<int16_t>(44100, 0)));
    }
}

TEST(WriteOscillatorFile, ReplacesALongerFileWhole) {
    TempFolder folder;
    const std::string path = folder.file("out.wav");
    // Longer than the 88244 bytes of the export, so any old tail left behind would show in the
    // size.
    writeBytes(path, std::vector<uint8_t>(500000, 0xAB));
    ASSERT_TRUE(succeeded(writeOscillatorFile(path, Sine, 440.0f, 1)));
    EXPECT_EQ(std::filesystem::file_size(path), 88244u);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.wav"});
}

TEST(WriteOscillatorFile, NewFileGetsTheModeOfAnyNewFile) {
    TempFolder folder;
    for (const mode_t mask : {022, 077, 002}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        // The umask belongs to the whole process, so it is put back before the first ASSERT, which
        // could leave the test early.
        const mode_t saved = ::umask(mask);
        const std::string path = folder.file("out.wav");
        // The file from the previous round must go, or its old mode could stand in for that of a
        // new file.
        std::filesystem::remove(path);
        const FileError error = writeOscillatorFile(path, Sine, 440.0f, 0);
        ::umask(saved);
        ASSERT_TRUE(succeeded(error));
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        // Drops the file type bits and keeps the permissions: 022 gives 0644, 077 gives 0600, 002
        // gives 0664.
        EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
    }
}

TEST(WriteOscillatorFile, WritesThroughASymbolicLink) {
    TempFolder folder;
    const std::string real = folder.file("real.wav");
    const std::string link = folder.file("link.wav");
    writeBytes(real, {1, 2, 3});
    std::filesystem::create_symlink(real, link);
    ASSERT_TRUE(succeeded(writeOscillatorFile(link, Sine, 440.0f, 1)));
    // The link must survive as a link while its target takes the new contents; replacing the path
    // itself would break the first check and leave the target at 3 bytes.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::file_size(real), 88244u);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"link.wav", "real.wav"}));
}

TEST(ExportSampleCount, RefusesWhatTheHeaderSizesCannotHold) {
    struct Case {
        uint32_t seconds;
        std::optional<uint32_t> samples;
    };
    const Case cases[] = {
        {0, 0u},
        {1, 44100u},
        {60, 2646000u},
        // 36 + 2 x 2,147,449,500 = 4,294,899,036 still fits; one second more does not.
        {48695, 2147449500u},
        {48696, std::nullopt},
        // seconds x 44100 itself no longer fits 32 bits.
        {97392, std::nullopt},
        {4294967295u, std::nullopt},
    };
    // A wrapped product would look harmless: 97392 x 44100 is 4,294,987,200, which is 19,904 in 32
    // bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s");
        EXPECT_EQ(exportSampleCount(c.seconds), c.samples);
    }
}

TEST(WriteOscillatorFile, TooLongIsRefusedBeforeAnythingIsWritten) {
    TempFolder folder;
    for (const uint32_t seconds : {48696u, 97392u, 4294967295u}) {
        SCOPED_TRACE(testing::Message() << seconds << " s");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_STREQ(writeOscillatorFile(folder.file("out.wav"), Sine, 440.0f, seconds).message,
                     FileMessage::writeFailed);
        // Writing over 4 GB of samples would take far longer than this, so the limit shows that
        // the length is checked first.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
        EXPECT_TRUE(folder.names().empty());
    }
}
