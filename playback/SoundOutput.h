// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "Translatable.h"

// The messages of the sound output, exactly as the user reads them (in English; the window shows
// them translated, from the context "Message"). Each is shown with SDL's reason for the failure
// as its last line (withReason).
namespace SoundMessage {
inline constexpr const char* outputFailed = TRANSLATABLE_TEXT(
    "Message", "Can't initialize the sound output!\nSound Functions will be disabled.");
inline constexpr const char* bufferFailed =
    TRANSLATABLE_TEXT("Message", "Error! Could not create the sound buffer");
// The output went away while it sounded: the server ended or the card was unplugged.
inline constexpr const char* outputLost =
    TRANSLATABLE_TEXT("Message", "The sound output was lost!\nThe sound has stopped.");
} // namespace SoundMessage

// `message` with `reason` as its last line; just `message` when there is no reason to give.
std::string withReason(const std::string& message, const std::string& reason);

// The sound output device and its one looping buffer of 16-bit mono 44100 Hz samples.
//
// The device is SDL's audio subsystem; creating it means initialising that subsystem and
// confirming that an output can be opened. The buffer is a block of our own samples that SDL's
// callback plays from a cursor wrapping at its end. While nothing sounds no output stream is
// held open, so the sound server can suspend the card.
class SoundOutput {
  public:
    SoundOutput() = default;
    ~SoundOutput(); // releases whatever is still held
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Sets what the sound server is asked to buffer ahead, and the icon it shows for the
    // program's stream, for the whole process. It changes the environment, so it is called
    // before any other thread starts.
    static void prepareProcess();

    // Starts device creation on a thread of its own, so that the program can build its window
    // in the meantime; the next open of any SoundOutput takes its result. Optional.
    static void probeAhead();
    // Whether a device creation begun by probeAhead is still under way.
    static bool probing();

    // Device creation. False when there is no usable output; nothing is held then.
    bool open();

    // Releases the buffer (a sounding one falls silent) and the device.
    void close();

    // Creates the one buffer for `samples` samples, silent, and opens the output stream, which
    // waits for the buffer to be started; an earlier buffer is released first. False (with
    // nothing held) for 0 samples, or when the memory or the stream cannot be had.
    bool createBuffer(size_t samples);

    // The whole buffer, to be filled before it sounds; empty while there is none.
    std::span<int16_t> buffer();

    // Rewinds to sample 0 and plays the buffer in an endless loop. The first samples the
    // stream gives the device are the buffer's first.
    void startLoop();

    // Silences at once and releases the buffer and the output stream.
    void stop();

    // While the loop sounds, the sample of the buffer that the stream hands the device next: the
    // loop's position, ahead of what is heard by the device's and the server's buffering.
    std::optional<uint64_t> playPosition() const;

    // Whether the output stream went away after it was opened (the sound server ended, the
    // card was unplugged): nothing is heard any more although the buffer is held.
    bool lost();

    // Why the last open or createBuffer failed, or why the output was lost, in SDL's words.
    const std::string& failureReason() const { return failureReason_; }

    // What a device creation found: a usable output, or SDL's reason why not.
    struct Probe {
        bool ok = false;
        std::string reason;
    };

  private:
    static Probe probeDevice();
    static void feed(void* self, uint8_t* stream, int bytes); // SDL's audio callback
    void releaseStream();

    enum Phase : int { waiting, sounding, closing };

    bool subsystemUp_ = false;
    std::string failureReason_;
    uint32_t stream_ = 0; // SDL_AudioDeviceID, 0 when none
    std::unique_ptr<int16_t[]> samples_;
    size_t length_ = 0;
    // What the callback shares with the UI thread.
    std::atomic<int> phase_ = waiting;
    std::atomic<size_t> cursor_ = 0;
};
