// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ExactPitch.h"
#include "Progress.h"
#include "Translatable.h"

class ModulationRun;

// The messages of the sound-file commands, exactly as the user reads them (in English; the
// window shows them translated, from the context "Message").
namespace FileMessage {
inline constexpr const char* openFailed = TRANSLATABLE_TEXT("Message", "Error in opening file.");
inline constexpr const char* notWav =
    TRANSLATABLE_TEXT("Message", "Error : Input file is not a valid WAV file.\n");
// What an input of the wrong shape is: its sample rate, bits per sample and channels.
inline constexpr const char* shapeOneChannel =
    TRANSLATABLE_TEXT("Message", "%1 Hz, %2-bit, 1 channel");
inline constexpr const char* shapeChannels =
    TRANSLATABLE_TEXT("Message", "%1 Hz, %2-bit, %3 channels");
// The same for quavon-render, which also reads FLAC and AIFF; the window never shows it.
inline constexpr const char* notSoundFile =
    "Error : Input file is not a valid WAV, FLAC or AIFF file.\n";
inline constexpr const char* wrongShape =
    TRANSLATABLE_TEXT("Message", "Error : Input file must be a\n44100 Hz, 16-bit, mono file.");
inline constexpr const char* writeFailed =
    TRANSLATABLE_TEXT("Message", "Error in writing to file.");
inline constexpr const char* saveFailed = TRANSLATABLE_TEXT("Message", "Error in saving file.");
inline constexpr const char* sameFile =
    TRANSLATABLE_TEXT("Message", "Error : Input and output filenames are the same.\n\n");
// An export length outside 1..60 seconds.
inline constexpr const char* lengthRefused =
    TRANSLATABLE_TEXT("Message", "Sorry length must be between one\nand sixty seconds.");
} // namespace FileMessage

// Why a file command failed: the message the user reads first, the file it concerns and the
// reason the system or libsndfile gave. An empty FileError (no message) is success.
struct FileError {
    const char* message = nullptr;
    std::string file;   // the path as the command was given it
    std::string reason; // e.g. "Permission denied"
    // With wrongShape, what the file is: sample rate, bits per sample, channels; the reason says
    // it in English, as FileMessage::shape words it ("48000 Hz, 16-bit, 2 channels").
    std::array<uint32_t, 3> shape{};

    explicit operator bool() const { return message != nullptr; }

    // Gives one of the FileMessage texts in the reader's language.
    using Translate = std::function<std::string(const char* text)>;

    // The message, and for the three file errors and the wrong shape a second line
    // "NAME: REASON" with the file's name without its folders. With `translate`, the message and
    // the words of a shape are translated; the system's reasons stay as the system gave them.
    std::string text(const Translate& translate = {}) const;
};

// The containers a sound file is written in: the window writes WAV only, quavon-render also
// FLAC and AIFF, always 16-bit.
enum class Container { wav, flac, aiff };

// The container a name asks for by its ending, in any letter case: ".wav" or none (and "-",
// standard output) WAV, ".flac" FLAC, ".aiff" or ".aif" AIFF; nothing for any other ending.
std::optional<Container> containerForName(std::string_view path);

// The containers an input may come in: the window's WAV, or for quavon-render WAV, FLAC and AIFF.
enum class InputContainers { wav, wavFlacAiff };

// What the program reads of an open input's information record.
struct InputInfo {
    uint32_t sampleRate = 0;
    uint32_t frames = 0;
    uint32_t channels = 0;
    int format = 0; // libsndfile's container and encoding code
};

struct OutputTarget;

// An input file open for reading; closed when destroyed.
class InputFile {
  public:
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const InputInfo& info() const { return info_; }
    // The path it was opened by, for messages.
    const std::string& path() const;

    // The next out.size() / channels whole frames as 16-bit samples; what the file cannot
    // deliver, and any samples short of a whole frame at the end of out, count as 0. Returns
    // how many samples the file delivered.
    size_t read(std::span<int16_t> out);
    // Whether the system refused the last read (a failing disk, say) rather than the data
    // ending early, as in a file cut shorter after it was opened.
    bool readRefused() const;
    // Why the last read delivered fewer samples than whole frames were asked for: the system's
    // reason for a read it refused, else that the file became shorter.
    std::string readFailure() const;

    // Whether the file has changed since it was opened: cut shorter (shorter), written to
    // (changed), or its path names another file or none now (gone). The open file itself reads
    // on either way. Standard input counts as unchanged.
    enum class Change { none, shorter, changed, gone };
    Change changeSinceOpened() const;

    // Whether writing to the target would write over this very file (the same device and inode,
    // links followed); compared by the open file, so that it holds for standard input too.
    bool isWrittenBy(const OutputTarget& target) const;

  private:
    struct Handle;
    friend struct OpenedInput openInputFile(const std::string& path, bool checkShape,
                                            InputContainers accepted);
    friend struct OpenedInput openStandardInput(bool checkShape, InputContainers accepted,
                                                const std::function<bool()>& stop);
    // Checks what libsndfile reads from the handle's descriptor.
    static struct OpenedInput open(std::unique_ptr<Handle> handle, const std::string& name,
                                   bool checkShape, InputContainers accepted);
    InputFile(std::unique_ptr<Handle> handle, const InputInfo& info);
    std::unique_ptr<Handle> handle_;
    InputInfo info_;
};

// The refusal of an input that delivered fewer samples than it announced, cut while it was read;
// `path` as InputFile::path gives it.
FileError shrankWhileRead(const std::string& path);

// The result of openInputFile: an open file, or why it was refused.
struct OpenedInput {
    std::unique_ptr<InputFile> file;
    FileError error;
};

// The one way the input is opened and checked, in this order: it must be a regular file that
// opens and has frames (openFailed; anything else, such as a FIFO, is refused at once and never
// waited for), be a WAV container with linear PCM (notWav; with wavFlacAiff also FLAC or AIFF,
// else notSoundFile), and, with checkShape, be 44100 Hz, 16-bit and mono (wrongShape, with what
// the file is as the reason, e.g. "48000 Hz, 16-bit, 2 channels").
OpenedInput openInputFile(const std::string& path, bool checkShape,
                          InputContainers accepted = InputContainers::wav);

// frames / sampleRate as the input-length label shows it.
float inputSeconds(const InputInfo& info);

// Whether two paths name the same file (the same device and inode, links resolved).
bool sameFile(const std::string& a, const std::string& b);

// Where a new file goes: a path, or with fd >= 0 that open descriptor, written from where it
// stands (standard output); the path then only names it in messages. The container is WAV unless
// asked otherwise; FLAC and AIFF go only into a file that gets its name when complete, not into a
// pipe or a device.
struct OutputTarget {
    OutputTarget(std::string path, int fd = -1) : path(std::move(path)), fd(fd) {}
    OutputTarget(const char* path) : path(path) {}
    std::string path;
    int fd = -1;
    Container container = Container::wav;
};

// Asked between blocks of a long write, and whenever a write waits for a slow reader: true ends
// the job as a failure that leaves nothing behind (the reason says "Interrupted system call").
using StopRequest = std::function<bool()>;

// Standard input as the input, checked as openInputFile checks a file; "standard input" names it.
// A pipe (anything but a regular file) is read to its end first, held in memory; `stop` is
// asked before every read and every 100 ms of that wait. A terminal is refused at once.
OpenedInput openStandardInput(bool checkShape, InputContainers accepted = InputContainers::wav,
                              const StopRequest& stop = {});

// The samples of an export of `seconds`, or nullopt when its file would not fit the 32-bit sizes
// of a WAV header (36 + 2 x samples at most 0xFFFFFFFF: up to 48,695 seconds).
std::optional<uint32_t> exportSampleCount(uint32_t seconds);

// Writes seconds x 44100 samples of the oscillator that pitch names to a plain 16-bit mono
// 44100 Hz WAV file (or FLAC or AIFF file, as the target says) at the target. Returns no error on
// success, or writeFailed; a file already there survives any failure (OutputFile.h tells how a
// file is replaced).
FileError writeOscillatorFile(const OutputTarget& target, int32_t waveType, float frequencyHz,
                              Pitch pitch, uint32_t seconds, const StopRequest& stop = {});
// The same with the whole-sample period.
inline FileError writeOscillatorFile(const OutputTarget& target, int32_t waveType,
                                     float frequencyHz, uint32_t seconds,
                                     const StopRequest& stop = {}) {
    return writeOscillatorFile(target, waveType, frequencyHz, Pitch::WholeSamplePeriod, seconds,
                               stop);
}

// Passes every sample of the input (all its frames) through run into a new file at the target
// with the input's own format (a WAV input into a WAV target, as the window writes), or in the
// target's container with the input's encoding, reporting the frames done after each block.
// Returns no error on success, saveFailed, or openFailed for an input that became shorter while
// it was read or whose read failed, with the reason; a file already at the target survives any
// failure.
FileError writeModulatedFile(InputFile& input, const OutputTarget& target, ModulationRun& run,
                             ProgressSteps& progress, const StopRequest& stop = {});

// Passes the input's samples through run into out (input.info().frames samples, the whole of a
// mono input), the samples writeModulatedFile would write, reporting the samples done after
// each block. Returns no error, or openFailed for an input that became shorter while it was
// read or whose read failed, with the reason.
FileError modulateIntoBuffer(InputFile& input, ModulationRun& run, std::span<int16_t> out,
                             ProgressSteps& progress);
