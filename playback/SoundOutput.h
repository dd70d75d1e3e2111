// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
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
//
// Every call into SDL is made on a thread of its own (SoundThread), so that a sound server that
// does not answer holds up that thread and never the caller: a call that needs SDL's answer
// waits for it a moment (answerWait) and otherwise goes on without it, and the answer is told
// later through onAnswer. With a server that answers, each call has its answer when it returns.
class SoundOutput {
  public:
    // How long a start waits for the output's answer, and a stop for the stream's release,
    // before it leaves them to finish on their own.
    static constexpr std::chrono::milliseconds answerWait{500};
    static constexpr std::chrono::milliseconds releaseWait{100};
    static constexpr std::chrono::milliseconds closeWait{300};
    // How often an output that was missing is looked for again (watchForOutput).
    static constexpr std::chrono::seconds outputWatchPeriod{2};

    SoundOutput();
    ~SoundOutput(); // releases whatever is still held
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Sets what the sound server is asked to buffer ahead, and the icon it shows for the
    // program's stream, for the whole process. It changes the environment, so it is called
    // before any other thread starts.
    static void prepareProcess();

    // Starts device creation, so that the program can build its window in the meantime; the
    // next open of any SoundOutput takes its result. Optional.
    static void probeAhead();
    // Whether a device creation is under way and has not answered yet.
    static bool probing();

    // Called (on the sound thread) whenever an answer has come that the owner may want to look
    // at: the device's, a stream's, a lost output, a fill that failed, an output that appeared.
    // One for the whole process; an empty function clears it, and once clearing returns no call
    // is under way any more.
    static void onAnswer(std::function<void()> notify);

    // Ends the sound thread once what has been asked of it is done, waiting at most `within`.
    // False when a sound server holds it up: the program should then leave without waiting for
    // it (a normal exit would wait for SDL's threads).
    static bool finish(std::chrono::milliseconds within);

    // Device creation. False when there is no usable output; nothing is held then.
    bool open();
    // The same, waiting at most `within` for the answer: nullopt while there is none yet (the
    // creation goes on, and a later open takes its answer).
    std::optional<bool> open(std::chrono::milliseconds within);

    // After a failed open: looks for an output again, at most every outputWatchPeriod, until
    // one opens; onAnswer tells of it, and open then succeeds at once.
    void watchForOutput();

    // Releases the buffer (a sounding one falls silent) and the device.
    void close();

    // Creates the one buffer for `samples` samples, silent, and opens the output stream, which
    // waits for the buffer to be started; an earlier buffer is released first. False (with
    // nothing held) for 0 samples, when the memory or the stream cannot be had, and when the
    // device was not created. The memory is measured against what the system has (so that a
    // buffer too large is refused rather than killing the program once it is filled) and is
    // not written until it is filled.
    //
    // Also allowed while the device's answer is still awaited (open gave nullopt). A stream
    // whose answer has not come within answerWait counts as opened; if it is then refused,
    // refused() tells.
    bool createBuffer(size_t samples);

    // The whole buffer, to be filled before it sounds; empty while there is none.
    std::span<int16_t> buffer();

    // Rewinds to sample 0 and plays the buffer in an endless loop. The first samples the
    // stream gives the device are the buffer's first.
    void startLoop();

    // Fills the buffer block after block through `produce`, which writes the next
    // `next.size()` samples into `next` and returns false (and why) when it cannot; and plays
    // the buffer in an endless loop from its first sample as soon as the first blocks are in.
    // The rest is filled on a thread of its own, ahead of the play position; the loop never
    // plays a sample before it is filled (should the fill fall behind, the sound holds until
    // it catches up). False, with nothing started, when the first blocks fail; a later failure
    // shows in fillFailed().
    using Producer = std::function<bool(std::span<int16_t> next, std::string& reason)>;
    bool startLoopWhileFilling(Producer produce);

    // How many samples of the buffer are filled.
    size_t filled() const;

    // Silences at once and releases the buffer and the output stream. Waits for the release at
    // most releaseWait; a sound server that does not answer finishes it later on its own.
    void stop();

    // While the loop sounds, the sample of the buffer that the stream hands the device next: the
    // loop's position, ahead of what is heard by the device's and the server's buffering.
    std::optional<uint64_t> playPosition() const;

    // Whether the output stream went away after it was opened (the sound server ended, the
    // card was unplugged): nothing is heard any more although the buffer is held.
    bool lost();
    // Whether the stream of a buffer that createBuffer let through without an answer was
    // refused after all.
    bool refused();
    // Whether the fill of startLoopWhileFilling failed.
    bool fillFailed();

    // Why the last open, createBuffer or fill failed, or why the output was lost or the stream
    // refused, in SDL's (or the producer's) words.
    const std::string& failureReason() const { return failureReason_; }

    // What a device creation found: a usable output, or SDL's reason why not.
    struct Probe {
        bool ok = false;
        std::string reason;
    };

    struct Loop;

  private:
    bool subsystemUp_ = false;
    bool awaitingDevice_ = false; // open gave nullopt: createBuffer goes ahead meanwhile
    std::string failureReason_;
    std::shared_ptr<Loop> loop_; // the buffer while there is one
};
