// SPDX-License-Identifier: MIT
#include "SoundOutput.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// About 23 ms at 44100 Hz: what a start can cost when SDL gets a buffer of silence in first.
constexpr Uint16 deviceFrames = 1024;

// What a PulseAudio server (or PipeWire's) is asked to hold ahead, in ms: twice the device
// buffer. Left to SDL the target length would be one device buffer, and the server's graph runs
// at a quarter of the target: for 1024 frames, PipeWire's 48 kHz graph at 256-frame periods, of
// which it now and then misses one, a 5 ms hole in the sound. libpulse takes the target length
// from PULSE_LATENCY_MSEC instead when that is set.
constexpr const char* serverLatencyMs = "46";

// How a desktop's volume control shows the stream: by the program's name, its role and the
// icon of its desktop entry. SDL names the stream, and gives its PipeWire backend the role;
// the role and the icon reach libpulse (whichever server it speaks to) as properties of the
// client, from the environment, which the server passes on to the client's streams.
constexpr const char* streamName = "Quavon";
constexpr const char* streamRole = "music";
constexpr std::pair<const char*, const char*> clientProperties[] = {
    {"PULSE_PROP_media.role", streamRole},
    {"PULSE_PROP_application.icon_name", "org.quavon.Quavon"},
};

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

// Whether the machine has a sound card of its own that ALSA could play on.
bool hasSoundCard() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("pcmC") && name.ends_with('p'))
            return true;
    }
    return false;
}

// The backends to try, one at a time; an empty name is SDL's own choice. Without a sound card
// only a sound server can play, and the backends that go to the card directly (ALSA, and
// sndio and OSS, which end up in ALSA) would only find that out again, each with lines of its
// own on stderr that nobody can act on. A backend named by the user is left alone.
std::vector<std::string> backendsToTry() {
    if (SDL_GetHint(SDL_HINT_AUDIODRIVER) || hasSoundCard())
        return {""};
    std::vector<std::string> servers;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const std::string_view name = SDL_GetAudioDriver(i);
        if (name == "pulseaudio" || name == "pipewire" || name == "jack")
            servers.emplace_back(name);
    }
    if (servers.empty())
        servers.emplace_back();
    return servers;
}

} // namespace

std::string withReason(const std::string& message, const std::string& reason) {
    if (reason.empty())
        return message;
    // A message that ends in a line break already has its empty last line.
    return message.ends_with('\n') ? message + reason : message + '\n' + reason;
}

void SoundOutput::prepareProcess() {
    // A latency, a role or an icon the user chose stays.
    setenv("PULSE_LATENCY_MSEC", serverLatencyMs, 0);
    for (const auto& [variable, value] : clientProperties)
        setenv(variable, value, 0);
}

SoundOutput::~SoundOutput() {
    close();
}

// May run on any thread. SDL's error text belongs to the thread that saw it, so the reason
// travels with the result.
SoundOutput::Probe SoundOutput::probeDevice() {
    // Otherwise SDL turns Ctrl+C and SIGTERM into quit events that nobody here reads, and the
    // program could no longer be interrupted.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The names a sound server shows for us and our stream, and the stream's role. SDL's
    // variables of the same names, when the user set them, come first.
    SDL_SetHint(SDL_HINT_APP_NAME, streamName);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, streamName);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, streamRole);
    Probe result;
    for (const std::string& backend : backendsToTry()) {
        if (!backend.empty())
            SDL_SetHint(SDL_HINT_AUDIODRIVER, backend.c_str());
        SDL_ClearError();
        bool up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        // SDL initialises even with no card at all and only fails when an output is opened.
        // The trial stream never plays, so it needs no callback.
        if (up) {
            if (const SDL_AudioDeviceID trial = openPausedStream(nullptr, nullptr)) {
                SDL_CloseAudioDevice(trial);
                result = {true, {}};
            } else {
                up = false;
            }
        }
        if (!up && result.reason.empty())
            result.reason = SDL_GetError(); // the first backend's, the one a desktop would use
        if (!backend.empty())
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (up)
            return result;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    return result;
}

namespace {

// The device creation begun by probeAhead, until an open takes it.
std::future<SoundOutput::Probe>& probeUnderWay() {
    static std::future<SoundOutput::Probe> probe;
    return probe;
}

} // namespace

void SoundOutput::probeAhead() {
    if (probeUnderWay().valid() || SDL_WasInit(SDL_INIT_AUDIO) != 0)
        return;
    auto* promise = new std::promise<Probe>;
    probeUnderWay() = promise->get_future();
    // An SDL thread, because SDL frees what it keeps per thread (its error text) only when a
    // thread of its own ends.
    SDL_Thread* thread = SDL_CreateThread(
        [](void* data) {
            auto* result = static_cast<std::promise<Probe>*>(data);
            result->set_value(probeDevice());
            delete result;
            return 0;
        },
        "quavon-sound", promise);
    if (thread) {
        SDL_DetachThread(thread);
    } else {
        promise->set_value(probeDevice());
        delete promise;
    }
}

bool SoundOutput::probing() {
    return probeUnderWay().valid() &&
           probeUnderWay().wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

bool SoundOutput::open() {
    if (subsystemUp_)
        return true;
    const Probe result = probeUnderWay().valid() ? probeUnderWay().get() : probeDevice();
    // SDL has no cooperative level to set: sharing the card is the sound server's business.
    subsystemUp_ = result.ok;
    failureReason_ = result.reason;
    return subsystemUp_;
}

void SoundOutput::close() {
    stop();
    if (probeUnderWay().valid())
        open(); // a device still being created is taken, so that it can be released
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
    phase_ = waiting;
    cursor_ = 0;
    SDL_ClearError();
    stream_ = openPausedStream(&SoundOutput::feed, this);
    if (stream_ == 0) {
        failureReason_ = SDL_GetError();
        stop();
        return false;
    }
    // Running at once, the callback holds the device's first buffer back until startLoop: the
    // first samples the server gets are the loop's, not a buffer of silence queued in front.
    SDL_PauseAudioDevice(stream_, 0);
    return true;
}

std::span<int16_t> SoundOutput::buffer() {
    return {samples_.get(), length_};
}

void SoundOutput::startLoop() {
    if (stream_ == 0)
        return;
    if (phase_ == sounding) {
        // The callback runs under the device lock, so the rewind cannot land inside its run.
        SDL_LockAudioDevice(stream_);
        cursor_ = 0;
        SDL_UnlockAudioDevice(stream_);
        return;
    }
    cursor_ = 0;
    phase_ = sounding;
    phase_.notify_all();
}

void SoundOutput::releaseStream() {
    if (stream_ == 0)
        return;
    phase_ = closing; // a callback still waiting for the start gives silence and returns
    phase_.notify_all();
    SDL_CloseAudioDevice(stream_); // waits for the callback's thread to end
    stream_ = 0;
    phase_ = waiting;
}

void SoundOutput::stop() {
    releaseStream();
    samples_.reset();
    length_ = 0;
}

std::optional<uint64_t> SoundOutput::playPosition() const {
    if (stream_ == 0 || phase_ != sounding)
        return std::nullopt;
    return cursor_.load();
}

bool SoundOutput::lost() {
    if (stream_ == 0 || SDL_GetAudioDeviceStatus(stream_) != SDL_AUDIO_STOPPED)
        return false;
    // SDL gives no text for a device that went away, only the state of the stream.
    const char* backend = SDL_GetCurrentAudioDriver();
    failureReason_ = "SDL: the output stream of " + std::string(backend ? backend : "SDL") +
                     " was disconnected.";
    return true;
}

// Runs on SDL's audio thread. The block and its length stay fixed while a stream is open (the
// block is filled before the stream is started, and released only after it is closed), so only
// the phase and the cursor move between the threads.
void SoundOutput::feed(void* self, uint8_t* stream, int bytes) {
    auto& out = *static_cast<SoundOutput*>(self);
    out.phase_.wait(waiting);
    if (out.phase_ != sounding) {
        std::memset(stream, 0, static_cast<size_t>(bytes));
        return;
    }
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
