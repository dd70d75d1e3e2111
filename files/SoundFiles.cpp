#include "SoundFiles.h"

#include "Modulation.h"
#include "Rendering.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Samples per library call. One sample per call costs a system call each; blocks of this size
// give the same file with the same small, constant memory.
constexpr size_t blockSamples = 4096;

constexpr uint32_t exportRate = 44100;

SNDFILE* sndfile(void* handle) {
    return static_cast<SNDFILE*>(handle);
}

// The width of a linear PCM encoding in bits, or 0 for any other encoding.
int linearPcmBits(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
        return 32;
    default:
        return 0;
    }
}

// WAVE_FORMAT_EXTENSIBLE is the same RIFF WAVE container with a longer format block.
bool isWavContainer(int format) {
    const int container = format & SF_FORMAT_TYPEMASK;
    return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX;
}

// The varying part of a temporary file's name; opening with O_EXCL settles any clash.
std::string uniqueSuffix() {
    static std::atomic<uint64_t> counter{0};
    uint64_t x =
        static_cast<uint64_t>(::getpid()) << 32 ^
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        counter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
    // splitmix64's finaliser, so that neighbouring attempts differ in every digit.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(x));
    return text;
}

// A new sound file that replaces the target only once it is complete. It is written under a
// unique name beside the target, so that it can be renamed over it in one step; until then an
// existing target stays as it was, and on any failure the temporary file is removed.
class ReplacingFile {
  public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile() { discard(); }

    bool open(const std::string& target, SF_INFO info);
    bool write(std::span<const int16_t> samples);
    // Completes the file and moves it over the target.
    bool commit();
    // Why the last step failed, as the system or the library put it.
    const std::string& reason() const { return reason_; }

  private:
    void discard();
    bool fail(const std::string& reason) {
        reason_ = reason;
        return false;
    }
    bool failWithErrno() { return fail(std::strerror(errno)); }

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    SNDFILE* file_ = nullptr;
    std::string reason_;
};

bool ReplacingFile::open(const std::string& target, SF_INFO info) {
    target_ = target;
    // Replacing a symbolic link would cut it off from the file it names; write that file instead.
    std::error_code error;
    if (std::filesystem::is_symlink(target_, error)) {
        const std::filesystem::path resolved = std::filesystem::canonical(target_, error);
        if (!error) {
            target_ = resolved;
        }
    }
    std::filesystem::path folder = target_.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    // Keep the name well below the 255-byte limit of a name, whatever the target is called.
    const std::string stem = target_.filename().string().substr(0, 64);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = folder / ("." + stem + "." + uniqueSuffix() + ".tmp");
        // Mode 0666 under the umask, as any newly created file gets.
        fd_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd_ < 0) {
        temporary_.clear();
        return failWithErrno();
    }
    file_ = sf_open_fd(fd_, SFM_WRITE, &info, SF_FALSE);
    return file_ != nullptr || fail(sf_strerror(nullptr));
}

bool ReplacingFile::write(std::span<const int16_t> samples) {
    if (file_ == nullptr) {
        return false;
    }
    const auto count = static_cast<sf_count_t>(samples.size());
    // A full disk shows only here, as a short count.
    errno = 0;
    if (sf_write_short(file_, samples.data(), count) != count) {
        return errno != 0 ? failWithErrno() : fail(sf_strerror(file_));
    }
    return true;
}

bool ReplacingFile::commit() {
    if (file_ == nullptr) {
        return false;
    }
    const bool written = sf_error(file_) == SF_ERR_NO_ERROR;
    if (!written) {
        reason_ = sf_strerror(file_);
    }
    // sf_close reports 0 even after failed writes, so its result alone proves nothing.
    errno = 0;
    const bool closed = sf_close(file_) == 0;
    file_ = nullptr;
    if (written && !closed) {
        reason_ = std::strerror(errno != 0 ? errno : EIO);
    }
    // On the disk before the rename, so that a crash cannot leave the target name on a file
    // whose data never arrived.
    const bool synced = ::fdatasync(fd_) == 0;
    if (written && closed && !synced) {
        reason_ = std::strerror(errno);
    }
    const bool released = ::close(fd_) == 0;
    if (written && closed && synced && !released) {
        reason_ = std::strerror(errno);
    }
    fd_ = -1;
    if (!written || !closed || !synced || !released) {
        return false;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        return failWithErrno();
    }
    temporary_.clear();
    return true;
}

void ReplacingFile::discard() {
    if (file_ != nullptr) {
        sf_close(file_);
        file_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

// Runs `samples` input samples through the run in blocks of whole frames. Each block's output
// goes where destination(done, count) says and is then handed to deliver, which returns false
// to stop. After each block the progress hears done / samplesPerStep.
template <typename Destination, typename Deliver>
bool modulateBlocks(InputFile& input, ModulationRun& run, uint64_t samples, uint32_t samplesPerStep,
                    ProgressSteps& progress, Destination destination, Deliver deliver) {
    const size_t frameSamples = std::max<uint32_t>(input.info().channels, 1);
    const size_t block = std::max<size_t>(blockSamples / frameSamples, 1) * frameSamples;
    std::vector<int16_t> in(block);
    for (uint64_t done = 0; done < samples;) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(block, samples - done));
        const std::span<int16_t> inBlock(in.data(), count);
        const std::span<int16_t> outBlock = destination(done, count);
        input.read(inBlock);
        run.process(inBlock, outBlock);
        if (!deliver(std::span<const int16_t>(outBlock))) {
            return false;
        }
        done += count;
        progress.report(static_cast<uint32_t>(done / samplesPerStep));
    }
    return true;
}

} // namespace

InputFile::~InputFile() {
    sf_close(sndfile(handle_));
}

void InputFile::read(std::span<int16_t> out) {
    SNDFILE* file = sndfile(handle_);
    // First what is left of a frame that the previous read split.
    const size_t carried = std::min(out.size(), splitFrame_.size() - splitFrameUsed_);
    std::copy_n(splitFrame_.begin() + static_cast<ptrdiff_t>(splitFrameUsed_), carried,
                out.begin());
    splitFrameUsed_ += carried;
    std::span<int16_t> rest = out.subspan(carried);

    const size_t frameSamples = info_.channels;
    const std::span<int16_t> whole = rest.first(rest.size() / frameSamples * frameSamples);
    if (!whole.empty()) {
        const sf_count_t got =
            sf_read_short(file, whole.data(), static_cast<sf_count_t>(whole.size()));
        // The library leaves what it could not read as it was.
        std::fill(whole.begin() + std::max<sf_count_t>(got, 0), whole.end(), int16_t{0});
    }
    rest = rest.subspan(whole.size());
    if (!rest.empty()) {
        splitFrame_.assign(frameSamples, 0);
        sf_read_short(file, splitFrame_.data(), static_cast<sf_count_t>(frameSamples));
        std::copy_n(splitFrame_.begin(), rest.size(), rest.begin());
        splitFrameUsed_ = rest.size();
    }
}

std::string FileError::text() const {
    std::string whole = message != nullptr ? message : "";
    const bool fileError = message == FileMessage::openFailed ||
                           message == FileMessage::writeFailed ||
                           message == FileMessage::saveFailed;
    if (fileError && !reason.empty()) {
        const std::string name = std::filesystem::path(file).filename().string();
        whole += "\n" + (name.empty() ? reason : name + ": " + reason);
    }
    return whole;
}

OpenedInput openInputFile(const std::string& path, bool checkShape) {
    SF_INFO sfInfo{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sfInfo);
    if (file == nullptr) {
        return {nullptr, {FileMessage::openFailed, path, sf_strerror(nullptr)}};
    }
    const char* refusal = nullptr;
    // The library opens a WAV file without frames; such a file counts as not opened. Nor can a
    // length beyond 32 bits be kept.
    if (sfInfo.frames <= 0 || sfInfo.frames > std::numeric_limits<uint32_t>::max() ||
        sfInfo.samplerate <= 0 || sfInfo.channels <= 0 || sfInfo.format == 0) {
        refusal = FileMessage::openFailed;
    } else if (!isWavContainer(sfInfo.format) || linearPcmBits(sfInfo.format) == 0) {
        refusal = FileMessage::notWav;
    } else if (checkShape && (sfInfo.samplerate != 44100 || linearPcmBits(sfInfo.format) != 16 ||
                              sfInfo.channels != 1)) {
        refusal = FileMessage::wrongShape;
    }
    if (refusal != nullptr) {
        sf_close(file);
        return {nullptr, {refusal, path, {}}};
    }
    const InputInfo info{static_cast<uint32_t>(sfInfo.samplerate),
                         static_cast<uint32_t>(sfInfo.frames),
                         static_cast<uint32_t>(sfInfo.channels), sfInfo.format};
    return {std::unique_ptr<InputFile>(new InputFile(file, info)), {}};
}

float inputSeconds(const InputInfo& info) {
    if (info.sampleRate == 0) {
        return 0.0f;
    }
    return static_cast<float>(static_cast<double>(info.frames) /
                              static_cast<double>(info.sampleRate));
}

bool sameFile(const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    // Compares device and inode, following links; a path that does not exist names no file.
    std::error_code error;
    const bool same = std::filesystem::equivalent(a, b, error);
    return !error && same;
}

std::optional<uint32_t> exportSampleCount(uint32_t seconds) {
    const uint64_t samples = static_cast<uint64_t>(seconds) * exportRate;
    // The RIFF length field holds 36 + 2 x samples; it also bounds samples well inside 32 bits.
    if (36 + 2 * samples > std::numeric_limits<uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(samples);
}

FileError writeOscillatorFile(const std::string& path, int32_t waveType, float frequencyHz,
                              uint32_t seconds) {
    const std::optional<uint32_t> samples = exportSampleCount(seconds);
    if (!samples) {
        return {FileMessage::writeFailed, path, std::strerror(EFBIG)};
    }
    SF_INFO info{};
    info.samplerate = exportRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    ReplacingFile file;
    if (!file.open(path, info)) {
        return {FileMessage::writeFailed, path, file.reason()};
    }
    OscillatorRendering rendering(waveType, frequencyHz);
    std::array<int16_t, blockSamples> block;
    for (uint32_t left = *samples; left > 0;) {
        const std::span<int16_t> part(block.data(), std::min<size_t>(left, block.size()));
        rendering.render(part);
        if (!file.write(part)) {
            return {FileMessage::writeFailed, path, file.reason()};
        }
        left -= static_cast<uint32_t>(part.size());
    }
    if (!file.commit()) {
        return {FileMessage::writeFailed, path, file.reason()};
    }
    return {};
}

FileError writeModulatedFile(InputFile& input, const std::string& outPath, ModulationRun& run,
                             ProgressSteps& progress) {
    const InputInfo& in = input.info();
    SF_INFO info{};
    info.samplerate = static_cast<int>(in.sampleRate);
    info.channels = static_cast<int>(in.channels);
    info.format = in.format;
    ReplacingFile file;
    if (!file.open(outPath, info)) {
        return {FileMessage::saveFailed, outPath, file.reason()};
    }
    const uint64_t samples = static_cast<uint64_t>(in.frames) * in.channels;
    std::vector<int16_t> block;
    const bool written = modulateBlocks(
        input, run, samples, in.channels, progress,
        [&](uint64_t, size_t count) {
            block.resize(count);
            return std::span<int16_t>(block);
        },
        [&](std::span<const int16_t> output) { return file.write(output); });
    if (!written || !file.commit()) {
        return {FileMessage::saveFailed, outPath, file.reason()};
    }
    return {};
}

void modulateIntoBuffer(InputFile& input, ModulationRun& run, std::span<int16_t> out,
                        ProgressSteps& progress) {
    modulateBlocks(
        input, run, out.size(), 1, progress,
        [&](uint64_t done, size_t count) { return out.subspan(static_cast<size_t>(done), count); },
        [](std::span<const int16_t>) { return true; });
}
