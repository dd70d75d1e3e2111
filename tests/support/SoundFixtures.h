// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // The names in the folder, sorted.
    std::vector<std::string> names() const;

  private:
    std::filesystem::path path_;
};

// A sound file written through libsndfile; format is an SF_FORMAT_* code. Samples are
// interleaved when channels > 1.
void writeSoundFile(const std::string& path, const std::vector<int16_t>& samples, int format,
                    int sampleRate = 44100, int channels = 1);

// A 44100 Hz 16-bit mono WAV file of these samples.
void writeWav(const std::string& path, const std::vector<int16_t>& samples);

// A 44100 Hz 16-bit mono WAV file of `frames` samples of silence, written as its header and a
// hole, so that even six hours (1.9 GB) take no room on the disk and no time to write.
void writeSilentWav(const std::string& path, uint32_t frames);

// A sound file as libsndfile reads it: its format and every sample as a 16-bit value
// (interleaved when it has more than one channel). One that cannot be read fails the test and
// reads as empty.
struct SoundFile {
    int format = 0;
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
};
SoundFile readSoundFile(const std::string& path);

// Every sample of a sound file, as 16-bit values.
std::vector<int16_t> readSamples(const std::string& path);

std::vector<uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A file's length and the blocks of 512 bytes it holds on its disk (st_blocks), once it is
// written out, so that the blocks of its map of blocks count too; -1 for a file not there.
struct Allocation {
    int64_t size = -1;
    int64_t blocks = -1;
};
Allocation allocationOf(const std::string& path);

// Samples that exercise the gate and the mix: extremes, values about a threshold, silence and
// a loud stretch, in an order that repeats only after a long while.
std::vector<int16_t> varietyOfSamples(size_t count);

// A real recording: a person saying "front left", from Debian's sound-theme-freedesktop (its
// first channel, 71042 samples, recorded at 48 kHz and taken here as they are). Fails the test
// when the package is missing.
std::vector<int16_t> spokenWords();

// `seconds` of the spoken words over and over, each time at another loudness, with pauses of
// silence and of near-silence in between: a long recording whose level rises and falls.
std::vector<int16_t> longSpeech(size_t seconds);

// Runs job in a child process and returns its exit code (-1 when it did not exit normally), so
// that process-wide limits and identities can be changed for the job alone.
int runInChild(const std::function<int()>& job);
