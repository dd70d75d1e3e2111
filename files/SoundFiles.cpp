// SPDX-License-Identifier: MIT
#include "SoundFiles.h"

#include "FileReasons.h"
#include "Modulation.h"
#include "ModulationFill.h"
#include "OutputFile.h"
#include "Rendering.h"

#include <sndfile.hh>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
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

bool isAccepted(int format, InputContainers accepted) {
    const int container = format & SF_FORMAT_TYPEMASK;
    return isWavContainer(format) || (accepted == InputContainers::wavFlacAiff &&
                                      (container == SF_FORMAT_FLAC || container == SF_FORMAT_AIFF));
}

int containerCode(Container container) {
    switch (container) {
    case Container::flac:
        return SF_FORMAT_FLAC;
    case Container::aiff:
        return SF_FORMAT_AIFF;
    case Container::wav:
        break;
    }
    return SF_FORMAT_WAV;
}

// FileMessage::shapeChannels or shapeOneChannel with the numbers in place of %1, %2 and %3.
std::string shapeText(const std::array<uint32_t, 3>& shape, const FileError::Translate& translate) {
    const char* pattern = shape[2] == 1 ? FileMessage::shapeOneChannel : FileMessage::shapeChannels;
    return filledIn(translate ? translate(pattern) : pattern,
                    {std::to_string(shape[0]), std::to_string(shape[1]), std::to_string(shape[2])});
}

// Runs `samples` input samples through the run (modulateNext), a read block at a time. Each
// block's output goes where destination(done, count) says and is then handed to deliver, which
// returns false to stop. After each block the progress hears done / samplesPerStep. An input that
// delivers less than a block stops it too, and `failure` says why.
template <typename Destination, typename Deliver>
bool modulateBlocks(InputFile& input, ModulationRun& run, uint64_t samples, uint32_t samplesPerStep,
                    ProgressSteps& progress, std::string& failure, Destination destination,
                    Deliver deliver) {
    const size_t block = modulationReadBlock(input.info().channels);
    for (uint64_t done = 0; done < samples;) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(block, samples - done));
        const std::span<int16_t> outBlock = destination(done, count);
        if (!modulateNext(input, run, outBlock, failure)) {
            return false;
        }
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
// before libsndfile sees it; the handle is closed first. Standard input is read, not closed.
struct InputFile::Handle {
    ~Handle() {
        sound = SndfileHandle();
        if (owned) {
            ::close(fd);
        }
    }
    int fd = -1;
    bool owned = true;
    SndfileHandle sound;
    std::string path;
    struct stat opened {};
    int readErrno = 0; // what the system said to the last read that came up short
};

InputFile::InputFile(std::unique_ptr<Handle> handle, const InputInfo& info)
    : handle_(std::move(handle)), info_(info) {}

InputFile::~InputFile() = default;

const std::string& InputFile::path() const {
    return handle_->path;
}

size_t InputFile::read(std::span<int16_t> out) {
    const size_t whole = out.size() / info_.channels * info_.channels;
    sf_count_t got = 0;
    if (whole > 0) {
        errno = 0;
        got = handle_->sound.read(out.data(), static_cast<sf_count_t>(whole));
        handle_->readErrno = got < static_cast<sf_count_t>(whole) ? errno : 0;
    }
    got = std::max<sf_count_t>(got, 0);
    // The library leaves what it could not read as it was.
    std::fill(out.begin() + got, out.end(), int16_t{0});
    return static_cast<size_t>(got);
}

bool InputFile::readRefused() const {
    // A read the system refused is the library's error; one that met the end of the data early
    // is none: the file is shorter than it was when it was opened.
    return handle_->sound.error() != SF_ERR_NO_ERROR;
}

std::string InputFile::readFailure() const {
    if (readRefused()) {
        return handle_->readErrno != 0 ? std::strerror(handle_->readErrno)
                                       : handle_->sound.strError();
    }
    return FileReason::shrank;
}

InputFile::Change InputFile::changeSinceOpened() const {
    // Standard input has no path, and what came through a pipe is held in a copy of its own.
    if (handle_->path.empty()) {
        return Change::none;
    }
    const struct stat& opened = handle_->opened;
    struct stat now {};
    if (::stat(handle_->path.c_str(), &now) != 0) {
        return Change::gone;
    }
    if (now.st_dev != opened.st_dev || now.st_ino != opened.st_ino) {
        return Change::gone;
    }
    if (::fstat(handle_->fd, &now) != 0) {
        return Change::changed;
    }
    if (now.st_size < opened.st_size) {
        return Change::shorter;
    }
    if (now.st_size != opened.st_size || now.st_mtim.tv_sec != opened.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != opened.st_mtim.tv_nsec) {
        return Change::changed;
    }
    return Change::none;
}

FileError shrankWhileRead(const std::string& path) {
    return {FileMessage::openFailed, path, FileReason::shrank};
}

std::string FileError::text(const Translate& translate) const {
    if (message == nullptr) {
        return {};
    }
    std::string whole = translate ? translate(message) : message;
    // By text: a sanitizer build keeps a copy of each literal per translation unit.
    const std::string_view text = message;
    const bool fileError = text == FileMessage::openFailed || text == FileMessage::writeFailed ||
                           text == FileMessage::saveFailed || text == FileMessage::wrongShape;
    const std::string second =
        text == FileMessage::wrongShape && shape[0] != 0 ? shapeText(shape, translate) : reason;
    if (fileError && !second.empty()) {
        const std::string name = std::filesystem::path(file).filename().string();
        whole += "\n" + (name.empty() ? second : name + ": " + second);
    }
    return whole;
}

OpenedInput InputFile::open(std::unique_ptr<Handle> handle, const std::string& name,
                            bool checkShape, InputContainers accepted) {
    auto refused = [&](const char* message, std::string reason,
                       const std::array<uint32_t, 3>& shape = {}) {
        return OpenedInput{nullptr, {message, name, std::move(reason), shape}};
    };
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
        reason = sfInfo.frames <= 0 ? FileReason::noSamples : FileReason::tooLong;
    } else if (!isAccepted(sfInfo.format, accepted) || linearPcmBits(sfInfo.format) == 0) {
        refusal = accepted == InputContainers::wav || isWavContainer(sfInfo.format)
                      ? FileMessage::notWav
                      : FileMessage::notSoundFile;
    } else if (checkShape && (sfInfo.samplerate != 44100 || linearPcmBits(sfInfo.format) != 16 ||
                              sfInfo.channels != 1)) {
        const std::array<uint32_t, 3> shape{static_cast<uint32_t>(sfInfo.samplerate),
                                            static_cast<uint32_t>(linearPcmBits(sfInfo.format)),
                                            static_cast<uint32_t>(sfInfo.channels)};
        return refused(FileMessage::wrongShape, shapeText(shape, {}), shape);
    }
    if (refusal != nullptr) {
        return refused(refusal, reason);
    }
    const InputInfo info{static_cast<uint32_t>(sfInfo.samplerate),
                         static_cast<uint32_t>(sfInfo.frames),
                         static_cast<uint32_t>(sfInfo.channels), sfInfo.format};
    return {std::unique_ptr<InputFile>(new InputFile(std::move(handle), info)), {}};
}

OpenedInput openInputFile(const std::string& path, bool checkShape, InputContainers accepted) {
    auto refused = [&](std::string reason) {
        return OpenedInput{nullptr, {FileMessage::openFailed, path, std::move(reason)}};
    };
    auto handle = std::make_unique<InputFile::Handle>();
    // Without O_NONBLOCK a FIFO would hold the open until someone writes to it.
    handle->fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle->fd < 0) {
        return refused(std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(handle->fd, &status) != 0) {
        return refused(std::strerror(errno));
    }
    if (S_ISDIR(status.st_mode)) {
        return refused(std::strerror(EISDIR));
    }
    if (!S_ISREG(status.st_mode)) {
        return refused(FileReason::notRegular);
    }
    handle->path = path;
    handle->opened = status;
    return InputFile::open(std::move(handle), path, checkShape, accepted);
}

namespace {

// A pipe cannot go back, which libsndfile needs for FLAC and for a WAV header written before its
// writer knew the length; so what comes through one is read whole, into a file in memory, and
// read from there. Gives the file, or -1 with errno set.
int copyOfStandardInput(const StopRequest& stop) {
    // The largest WAV file; past it the input would be refused as too long in any case.
    constexpr uint64_t largest = uint64_t{1} << 32;
    const int copy = ::memfd_create("quavon standard input", MFD_CLOEXEC);
    if (copy < 0) {
        return -1;
    }
    auto failed = [copy](int error) {
        ::close(copy);
        errno = error;
        return -1;
    };
    std::vector<char> block(1 << 16);
    for (uint64_t total = 0;;) {
        // Asked before every read, and at least every 100 ms while none comes: a signal can
        // arrive just before a read, which would then wait on regardless.
        if (stop && stop()) {
            return failed(EINTR);
        }
        pollfd ready{STDIN_FILENO, POLLIN, 0};
        const int polled = ::poll(&ready, 1, 100);
        if (polled == 0 || (polled < 0 && errno == EINTR)) {
            continue;
        }
        const ssize_t got = ::read(STDIN_FILENO, block.data(), block.size());
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return failed(errno);
        }
        total += static_cast<uint64_t>(got);
        if (total > largest) {
            return failed(EFBIG);
        }
        for (ssize_t put = 0; put < got;) {
            const ssize_t done = ::write(copy, block.data() + put, static_cast<size_t>(got - put));
            if (done < 0 && errno != EINTR) {
                return failed(errno);
            }
            put += std::max<ssize_t>(done, 0);
        }
    }
    if (::lseek(copy, 0, SEEK_SET) != 0) {
        return failed(errno);
    }
    return copy;
}

} // namespace

OpenedInput openStandardInput(bool checkShape, InputContainers accepted, const StopRequest& stop) {
    const std::string name = "standard input";
    auto refused = [&](std::string reason) {
        return OpenedInput{nullptr, {FileMessage::openFailed, name, std::move(reason)}};
    };
    // A person would have to type the file in.
    if (::isatty(STDIN_FILENO) == 1) {
        return refused(FileReason::standardInputIsTerminal);
    }
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) != 0) {
        return refused(std::strerror(errno));
    }
    auto handle = std::make_unique<InputFile::Handle>();
    if (S_ISREG(status.st_mode)) {
        handle->fd = STDIN_FILENO;
        handle->owned = false;
    } else if ((handle->fd = copyOfStandardInput(stop)) < 0) {
        return refused(std::strerror(errno));
    }
    return InputFile::open(std::move(handle), name, checkShape, accepted);
}

bool InputFile::isWrittenBy(const OutputTarget& target) const {
    struct stat input {};
    struct stat output {};
    if (::fstat(handle_->fd, &input) != 0) {
        return false;
    }
    const int found =
        target.fd >= 0 ? ::fstat(target.fd, &output) : ::stat(target.path.c_str(), &output);
    return found == 0 && input.st_dev == output.st_dev && input.st_ino == output.st_ino;
}

std::optional<Container> containerForName(std::string_view path) {
    if (path == "-") {
        return Container::wav;
    }
    std::string ending = std::filesystem::path(path).extension().string();
    for (char& c : ending) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (ending.empty() || ending == ".wav") {
        return Container::wav;
    }
    if (ending == ".flac") {
        return Container::flac;
    }
    if (ending == ".aiff" || ending == ".aif") {
        return Container::aiff;
    }
    return std::nullopt;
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
                              Pitch pitch, uint32_t seconds, const StopRequest& stop) {
    const std::optional<uint32_t> samples = exportSampleCount(seconds);
    if (!samples) {
        return {FileMessage::writeFailed, target.path, std::strerror(EFBIG)};
    }
    OutputFile file;
    if (!file.open(target.path, containerCode(target.container) | SF_FORMAT_PCM_16, 1, exportRate,
                   *samples, stop, target.fd)) {
        return {FileMessage::writeFailed, target.path, file.reason()};
    }
    OscillatorRendering rendering(waveType, frequencyHz, pitch);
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
    // A WAV input keeps its very format, as the window writes it; otherwise the samples' encoding
    // goes into the target's container.
    const int format = target.container == Container::wav && isWavContainer(in.format)
                           ? in.format
                           : containerCode(target.container) | (in.format & SF_FORMAT_SUBMASK);
    OutputFile file;
    if (!file.open(target.path, format, static_cast<int>(in.channels),
                   static_cast<int>(in.sampleRate), in.frames, stop, target.fd)) {
        return {FileMessage::saveFailed, target.path, file.reason()};
    }
    const uint64_t samples = static_cast<uint64_t>(in.frames) * in.channels;
    std::vector<int16_t> block;
    std::string reason;
    std::string failure;
    const bool written = modulateBlocks(
        input, run, samples, in.channels, progress, failure,
        [&](uint64_t, size_t count) {
            block.resize(count);
            return std::span<int16_t>(block);
        },
        [&](std::span<const int16_t> output) { return writeBlock(file, output, stop, reason); });
    if (!failure.empty()) {
        return {FileMessage::openFailed, input.path(), failure};
    }
    if (!written) {
        return {FileMessage::saveFailed, target.path, reason};
    }
    if (!file.commit()) {
        return {FileMessage::saveFailed, target.path, file.reason()};
    }
    return {};
}

FileError modulateIntoBuffer(InputFile& input, ModulationRun& run, std::span<int16_t> out,
                             ProgressSteps& progress) {
    std::string failure;
    if (!modulateBlocks(
            input, run, out.size(), 1, progress, failure,
            [&](uint64_t done, size_t count) {
                return out.subspan(static_cast<size_t>(done), count);
            },
            [](std::span<const int16_t>) { return true; })) {
        return {FileMessage::openFailed, input.path(), failure};
    }
    return {};
}
