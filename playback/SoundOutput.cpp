#include "SoundOutput.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// About 23 ms at 44100 Hz: small enough that a stop is heard at once.
constexpr Uint16 deviceFrames = 1024;

// Past this a block's byte count no longer fits a pointer difference, and even a nothrow new
// throws instead of giving null.
constexpr size_t maxSamples = std::numeric_limits<std::ptrdiff_t>::max() / sizeof(int16_t);

// SDL opens every device paused.
SDL_AudioDeviceID openPausedStream(SDL_AudioCallback callback, void* userdata) {
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 1;
    wanted.samples = deviceFrames;
    wanted.callback = callback;
    wanted.userdata = userdata;
    // With no changes allowed SDL converts for a card that wants another format, so the
    // callback always deals in our own samples.
    return SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
}

// SDL's text for the failure just seen.
std::string sdlReason() {
    return SDL_GetError();
}

} // namespace

std::string withReason(const std::string& message, const std::string& reason) {
    if (reason.empty())
        return message;
    // A message that ends in a line break already has its empty last line.
    return message.ends_with('\n') ? message + reason : message + '\n' + reason;
}

SoundOutput::~SoundOutput() {
    close();
}

bool SoundOutput::open() {
    if (subsystemUp_)
        return true;
    // Otherwise SDL turns Ctrl+C and SIGTERM into quit events that nobody here reads, and the
    // program could no longer be interrupted.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_ClearError(); // so that a reason is this failure's own
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failureReason_ = sdlReason();
        return false;
    }
    // SDL initialises even with no card at all and only fails when an output is opened. The
    // trial stream never plays, so it needs no callback.
    const SDL_AudioDeviceID probe = openPausedStream(nullptr, nullptr);
    if (probe == 0) {
        failureReason_ = sdlReason();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_CloseAudioDevice(probe);
    // SDL has no cooperative level to set: sharing the card is the sound server's business.
    subsystemUp_ = true;
    return true;
}

void SoundOutput::close() {
    stop();
    if (subsystemUp_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemUp_ = false;
    }
}

bool SoundOutput::createBuffer(size_t samples) {
    stop(); // one buffer at a time
    if (!subsystemUp_) {
        failureReason_ = "The sound output is not open.";
        return false;
    }
    if (samples == 0 || samples > maxSamples) {
        failureReason_ =
            "A sound buffer of " + std::to_string(samples) + " samples is not possible.";
        return false;
    }
    // Zeroed, so a block that is never filled plays silence.
    samples_.reset(new (std::nothrow) int16_t[samples]());
    if (!samples_) {
        failureReason_ = "Out of memory.";
        return false;
    }
    length_ = samples;
    SDL_ClearError();
    stream_ = openPausedStream(&SoundOutput::feed, this);
    if (stream_ == 0) {
        failureReason_ = sdlReason();
        stop();
        return false;
    }
    return true;
}

std::span<int16_t> SoundOutput::buffer() {
    return {samples_.get(), length_};
}

void SoundOutput::startLoop() {
    if (stream_ == 0)
        return;
    // The callback runs under the device lock, so the rewind cannot land inside one of its runs.
    SDL_LockAudioDevice(stream_);
    cursor_ = 0;
    SDL_UnlockAudioDevice(stream_);
    SDL_PauseAudioDevice(stream_, 0);
}

void SoundOutput::stop() {
    if (stream_ != 0) {
        SDL_PauseAudioDevice(stream_, 1);
        SDL_CloseAudioDevice(stream_); // waits for the callback's thread to end
        stream_ = 0;
    }
    samples_.reset();
    length_ = 0;
}

// Runs on SDL's audio thread. The block and its length stay fixed while a stream is open (the
// block is filled before the stream is unpaused, and released only after it is closed), so only
// the cursor moves between the threads.
void SoundOutput::feed(void* self, uint8_t* stream, int bytes) {
    auto& out = *static_cast<SoundOutput*>(self);
    size_t wanted = static_cast<size_t>(bytes) / sizeof(int16_t);
    size_t at = out.cursor_;
    while (wanted > 0) {
        const size_t run = std::min(wanted, out.length_ - at);
        std::memcpy(stream, out.samples_.get() + at, run * sizeof(int16_t));
        stream += run * sizeof(int16_t);
        wanted -= run;
        at += run;
        if (at == out.length_)
            at = 0;
    }
    out.cursor_ = at;
}
