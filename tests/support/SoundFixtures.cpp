// SPDX-License-Identifier: MIT
#include "SoundFixtures.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Makes the files and samples that sound tests work on, and reads them back. Interleaved 16-bit
// samples in a vector are the common form: the generators produce them, and the libsndfile helpers
// write and read them. longSpeech() builds on spokenWords(), and writeSilentWav() on writeBytes().
// A sound file that cannot be opened is recorded as a GoogleTest failure rather than thrown, and
// the readers then return an empty result, so callers may go on with no samples.
TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quavon-files-XXXXXX").string();
    // mkdtemp replaces the X's inside pattern itself, so pattern holds the real folder name
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a temporary folder";
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code error;
    // A test may have taken the folder's own permissions away, and without them its entries could
    // not be removed. The error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path_, error);
}

std::vector<std::string> TempFolder::names() const {
    std::vector<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        result.push_back(entry.path().filename().string());
    }
    // Directory iteration has no set order; sorting lets tests compare against a fixed list.
    std::sort(result.begin(), result.end());
    return result;
}

void writeSoundFile(const std::string& path, const std::vector<int16_t>& samples, int format,
                    int sampleRate, int channels) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    const auto count = static_cast<sf_count_t>(samples.size());
    // Counts single samples over all channels, not frames, so the vector must hold a whole number
    // of frames.
    EXPECT_EQ(sf_write_short(file, samples.data(), count), count);
    sf_close(file);
}

void writeWav(const std::string& path, const std::vector<int16_t>& samples) {
    writeSoundFile(path, samples, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

// Writes only a 44-byte header and lets the file size supply the silence. For 44100 frames, bytes
// is 88200, the RIFF size 88236 and the file 88244 bytes long. The sizes are 32-bit, so frames
// must stay below about 2^31.
void writeSilentWav(const std::string& path, uint32_t frames) {
    const uint32_t bytes = 2 * frames;
    std::vector<uint8_t> header(44);
    size_t at = 0;
    const auto text = [&](const char* four) {
        for (int i = 0; i < 4; ++i) {
            header[at++] = static_cast<uint8_t>(four[i]);
        }
    };
    const auto number = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            // Lowest byte first, as RIFF wants: 44100 is 0xAC44 and goes out as 44 AC 00 00.
            header[at++] = static_cast<uint8_t>(value >> (8 * i));
        }
    };
    text("RIFF");
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the data.
    number(36 + bytes, 4);
    text("WAVE");
    text("fmt ");
    number(16, 4);
    number(1, 2); // linear PCM
    number(1, 2); // one channel
    number(44100, 4);
    number(2 * 44100, 4);
    number(2, 2);
    number(16, 2);
    text("data");
    number(bytes, 4);
    writeBytes(path, header);
    // Growing the file fills it with zero bytes, which are silence in 16-bit PCM, so long files
    // need no buffer.
    std::filesystem::resize_file(path, header.size() + bytes);
}

SoundFile readSoundFile(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return {};
    }
    SoundFile sound{info.format, info.samplerate, info.channels, {}};
    sound.samples.resize(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t got =
        sf_read_short(file, sound.samples.data(), static_cast<sf_count_t>(sound.samples.size()));
    // Cuts the vector to what was really decoded; a negative count becomes an empty vector.
    sound.samples.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)));
    sf_close(file);
    return sound;
}

std::vector<int16_t> readSamples(const std::string& path) {
    return readSoundFile(path).samples;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

Allocation allocationOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    // Synced first because a file system may put off allocating blocks until data is flushed,
    // which would leave st_blocks too low. If any step fails, a default Allocation is returned.
    const bool known = fd >= 0 && ::fsync(fd) == 0 && ::fstat(fd, &status) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return known ? Allocation{status.st_size, status.st_blocks} : Allocation{};
}

// Every seventh sample is one of 18 marks, so the marks repeat every 126 samples: index 0 gives
// -32768, index 7 gives 32767. The rest runs in stretches of 1000, one quiet and then two over the
// full range. The fixed seed repeats the same samples on each call.
std::vector<int16_t> varietyOfSamples(size_t count) {
    static constexpr int16_t marks[] = {-32768, 32767, 0,     1,     -1,    2,
                                        -2,     3,     -3,    326,   327,   -327,
                                        3275,   3276,  -3276, 16421, 16422, -16422};
    std::mt19937 generator(5150);
    std::uniform_int_distribution<int> any(-32768, 32767);
    std::uniform_int_distribution<int> quiet(-400, 400);
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t stretch = i / 1000 % 3;
        if (i % 7 == 0) {
            samples[i] = marks[i / 7 % std::size(marks)];
        } else {
            samples[i] = static_cast<int16_t>(stretch == 0 ? quiet(generator) : any(generator));
        }
    }
    return samples;
}

std::vector<int16_t> spokenWords() {
    // Decoded once per process; a failed open is kept too, as an empty vector, and reported only
    // the first time.
    static const std::vector<int16_t> words = [] {
        const std::string path =
            "/usr/share/sounds/freedesktop/stereo/audio-channel-front-left.oga";
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (file == nullptr) {
            ADD_FAILURE() << path << ": " << sf_strerror(nullptr)
                          << " (Debian package sound-theme-freedesktop)";
            return std::vector<int16_t>{};
        }
        std::vector<int16_t> frames(static_cast<size_t>(info.frames * info.channels));
        // Counts frames, unlike sf_read_short, so the loop below can step by whole frames and keep
        // just the first channel.
        const sf_count_t got =
            sf_readf_short(file, frames.data(), static_cast<sf_count_t>(info.frames));
        sf_close(file);
        std::vector<int16_t> first;
        for (sf_count_t i = 0; i < got; ++i) {
            first.push_back(frames[static_cast<size_t>(i * info.channels)]);
        }
        return first;
    }();
    return words;
}

std::vector<int16_t> longSpeech(size_t seconds) {
    const std::vector<int16_t>& words = spokenWords();
    const size_t total = seconds * 44100;
    std::vector<int16_t> samples;
    samples.reserve(total);
    std::mt19937 generator(2024);
    std::uniform_int_distribution<int> hiss(-3, 3);
    // Without the check for empty words, the result would be filled with nothing but gaps.
    for (int take = 0; samples.size() < total && !words.empty(); ++take) {
        // From a whisper to as loud as the words go without clipping.
        const double gain = std::pow(10.0, (take % 9 - 8) * 0.45);
        for (size_t i = 0; i < words.size() && samples.size() < total; ++i) {
            samples.push_back(static_cast<int16_t>(words[i] * gain));
        }
        // Gaps last 0.1 to 0.5 s at 44100 Hz, with faint hiss after even takes and pure zeros
        // after odd ones. Loudness, gap length and gap kind cycle by 9, 5 and 2, so a combination
        // returns only after 90 takes.
        for (int i = 0; i < 4410 * (1 + take % 5) && samples.size() < total; ++i) {
            samples.push_back(static_cast<int16_t>(take % 2 ? 0 : hiss(generator)));
        }
    }
    return samples;
}

// Runs job in a forked copy, so what it does to memory or process limits does not reach the
// caller. Only the low 8 bits of its result come back: 256 would read as 0. A failed fork or wait,
// or a child killed by a signal, gives -1, which no normal exit can produce.
int runInChild(const std::function<int()>& job) {
    const pid_t child = ::fork();
    if (child == 0) {
        // Leave at once: the child must not run the test framework's exit handlers.
        std::_Exit(job());
    }
    if (child < 0) {
        return -1;
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}
