// SPDX-License-Identifier: MIT
#include "SoundFiles.h"

#include "Modulation.h"
#include "OutputFile.h"
#include "Rendering.h"

#include <sndfile.hh>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Samples per library call. One sample per call costs a system call each; blocks of this size
// give the same file with the same small, constant memory.
constexpr size_t blockSamples = 4096;

constexpr uint32_t exportRate = 44100;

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

// The descriptor is the program's own, so that it can be opened without waiting and checked
// before libsndfile sees it; the handle is closed first.
struct InputFile::Handle {
    ~Handle() {
        sound = SndfileHandle();
        ::close(fd);
    }
    int fd = -1;
    SndfileHandle sound;
    std::string path;
    struct stat opened {};
};

InputFile::InputFile(std::unique_ptr<Handle> handle, const InputInfo& info)
    : handle_(std::move(handle)), info_(info) {}

InputFile::~InputFile() = default;

size_t InputFile::read(std::span<int16_t> out) {
    const size_t whole = out.size() / info_.channels * info_.channels;
    sf_count_t got = 0;
    if (whole > 0) {
        got = handle_->sound.read(out.data(), static_cast<sf_count_t>(whole));
    }
    got = std::max<sf_count_t>(got, 0);
    // The library leaves what it could not read as it was.
    std::fill(out.begin() + got, out.end(), int16_t{0});
    return static_cast<size_t>(got);
}

InputFile::Change InputFile::changeSinceOpened() const {
    const struct stat& opened = handle_->opened;
    struct stat now {};
    if (::stat(handle_->path.c_str(), &now) != 0) {
        return Change::gone;
    }
    if (now.st_dev != opened.st_dev || now.st_ino != opened.st_ino) {
        return Change::gone;
    }
    if (::fstat(handle_->fd, &now) != 0 || now.st_size != opened.st_size ||
        now.st_mtim.tv_sec != opened.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != opened.st_mtim.tv_nsec) {
        return Change::changed;
    }
    return Change::none;
}

std::string FileError::text() const {
    std::string whole = message != nullptr ? message : "";
    // By text: a sanitizer build keeps a copy of each literal per translation unit.
    const std::string_view text = whole;
    const bool fileError = text == FileMessage::openFailed || text == FileMessage::writeFailed ||
                           text == FileMessage::saveFailed;
    if (fileError && !reason.empty()) {
        const std::string name = std::filesystem::path(file).filename().string();
        whole += "\n" + (name.empty() ? reason : name + ": " + reason);
    }
    return whole;
}

OpenedInput openInputFile(const std::string& path, bool checkShape) {
    auto refused = [&](const char* message, std::string reason) {
        return OpenedInput{nullptr, {message, path, std::move(reason)}};
    };
    auto handle = std::make_unique<InputFile::Handle>();
    // Without O_NONBLOCK a FIFO would hold the open until someone writes to it.
    handle->fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle->fd < 0) {
        return refused(FileMessage::openFailed, std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(handle->fd, &status) != 0) {
        return refused(FileMessage::openFailed, std::strerror(errno));
    }
    if (S_ISDIR(status.st_mode)) {
        return refused(FileMessage::openFailed, std::strerror(EISDIR));
    }
    if (!S_ISREG(status.st_mode)) {
        return refused(FileMessage::openFailed, "Not a regular file");
    }
    handle->path = path;
    handle->opened = status;
    handle->sound = SndfileHandle(handle->fd, false, SFM_READ);
    if (handle->sound.rawHandle() == nullptr) {
        return refused(FileMessage::openFailed, sf_strerror(nullptr));
    }
    SF_INFO sfInfo{};
    sfInfo.frames = handle->sound.frames();
    sfInfo.samplerate = handle->sound.samplerate();
    sfInfo.channels = handle->sound.channels();
    sfInfo.format = handle->sound.format();
    std::string reason;
    const char* refusal = nullptr;
    // The library opens a WAV file without frames; such a file counts as not opened. Nor can a
    // length beyond 32 bits be kept. A rate, channel count or format of 0 the library refuses
    // itself, before these checks.
    if (sfInfo.frames <= 0 || sfInfo.frames > std::numeric_limits<uint32_t>::max()) {
        refusal = FileMessage::openFailed;
        reason = sfInfo.frames <= 0 ? "No samples in the file" : "Too long";
    } else if (!isWavContainer(sfInfo.format) || linearPcmBits(sfInfo.format) == 0) {
        refusal = FileMessage::notWav;
    } else if (checkShape && (sfInfo.samplerate != 44100 || linearPcmBits(sfInfo.format) != 16 ||
                              sfInfo.channels != 1)) {
        refusal = FileMessage::wrongShape;
    }
    if (refusal != nullptr) {
        return refused(refusal, reason);
    }
    const InputInfo info{static_cast<uint32_t>(sfInfo.samplerate),
                         static_cast<uint32_t>(sfInfo.frames),
                         static_cast<uint32_t>(sfInfo.channels), sfInfo.format};
    return {std::unique_ptr<InputFile>(new InputFile(std::move(handle), info)), {}};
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

namespace {

// Asks stop between blocks: a job that is told to stop fails as an interrupted write would.
bool writeBlock(OutputFile& file, std::span<const int16_t> samples, const StopRequest& stop,
                std::string& reason) {
    if (stop && stop()) {
        reason = std::strerror(EINTR);
        return false;
    }
    if (!file.write(samples)) {
        reason = file.reason();
        return false;
    }
    return true;
}

} // namespace

FileError writeOscillatorFile(const OutputTarget& target, int32_t waveType, float frequencyHz,
                              uint32_t seconds, const StopRequest& stop) {
    const std::optional<uint32_t> samples = exportSampleCount(seconds);
    if (!samples) {
        return {FileMessage::writeFailed, target.path, std::strerror(EFBIG)};
    }
    OutputFile file;
    if (!file.open(target.path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, exportRate, *samples, stop,
                   target.fd)) {
        return {FileMessage::writeFailed, target.path, file.reason()};
    }
    OscillatorRendering rendering(waveType, frequencyHz);
    std::array<int16_t, blockSamples> block;
    std::string reason;
    for (uint32_t left = *samples; left > 0;) {
        const std::span<int16_t> part(block.data(), std::min<size_t>(left, block.size()));
        rendering.render(part);
        if (!writeBlock(file, part, stop, reason)) {
            return {FileMessage::writeFailed, target.path, reason};
        }
        left -= static_cast<uint32_t>(part.size());
    }
    if (!file.commit()) {
        return {FileMessage::writeFailed, target.path, file.reason()};
    }
    return {};
}

FileError writeModulatedFile(InputFile& input, const OutputTarget& target, ModulationRun& run,
                             ProgressSteps& progress, const StopRequest& stop) {
    const InputInfo& in = input.info();
    OutputFile file;
    if (!file.open(target.path, in.format, static_cast<int>(in.channels),
                   static_cast<int>(in.sampleRate), in.frames, stop, target.fd)) {
        return {FileMessage::saveFailed, target.path, file.reason()};
    }
    const uint64_t samples = static_cast<uint64_t>(in.frames) * in.channels;
    std::vector<int16_t> block;
    std::string reason;
    const bool written = modulateBlocks(
        input, run, samples, in.channels, progress,
        [&](uint64_t, size_t count) {
            block.resize(count);
            return std::span<int16_t>(block);
        },
        [&](std::span<const int16_t> output) { return writeBlock(file, output, stop, reason); });
    if (!written) {
        return {FileMessage::saveFailed, target.path, reason};
    }
    if (!file.commit()) {
        return {FileMessage::saveFailed, target.path, file.reason()};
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
