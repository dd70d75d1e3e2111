// SPDX-License-Identifier: MIT
#include "SoundOutput.h"

#include "MemoryRoom.h"
#include "SdlLibrary.h"
#include "SoundReasons.h"
#include "SoundThread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace {

using Clock = SoundThread::Clock;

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

// Past this a block's byte count no longer fits a pointer difference.
constexpr size_t maxSamples = std::numeric_limits<std::ptrdiff_t>::max() / sizeof(int16_t);

// From this size on a buffer is measured against the memory there is.
constexpr uint64_t measuredFrom = 16 << 20;

// What a loop is filled with before it starts (about 1.5 s of sound, some 50 us of work), and
// in what blocks the rest follows.
constexpr size_t firstFill = 65536;
constexpr size_t fillBlock = 65536;

// How often an open stream is looked at: a lost output is told well within a second.
constexpr auto streamWatchPeriod = std::chrono::milliseconds(100);

// SDL opens every device paused.
SDL_AudioDeviceID openPausedStream(const SdlLibrary& sdl, SDL_AudioCallback callback,
                                   void* userdata) {
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 1;
    wanted.samples = deviceFrames;
    wanted.callback = callback;
    wanted.userdata = userdata;
    // With no changes allowed SDL converts for a card that wants another format, so the
    // callback always deals in our own samples.
    return sdl.SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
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
std::vector<std::string> backendsToTry(const SdlLibrary& sdl) {
    if (sdl.SDL_GetHint(SDL_HINT_AUDIODRIVER) || hasSoundCard())
        return {""};
    std::vector<std::string> servers;
    for (int i = 0; i < sdl.SDL_GetNumAudioDrivers(); ++i) {
        const std::string_view name = sdl.SDL_GetAudioDriver(i);
        if (name == "pulseaudio" || name == "pipewire" || name == "jack")
            servers.emplace_back(name);
    }
    if (servers.empty())
        servers.emplace_back();
    return servers;
}

// Device creation, on the sound thread. SDL's error text belongs to the thread that saw it, so
// the reason travels with the result.
SoundOutput::Probe probeDevice() {
    std::string missing;
    const SdlLibrary* sdl = sdlLibrary(missing);
    if (!sdl)
        return {false, missing};
    // Otherwise SDL turns Ctrl+C and SIGTERM into quit events that nobody here reads, and the
    // program could no longer be interrupted.
    sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The names a sound server shows for us and our stream, and the stream's role. SDL's
    // variables of the same names, when the user set them, come first.
    sdl->SDL_SetHint(SDL_HINT_APP_NAME, streamName);
    sdl->SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, streamName);
    sdl->SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, streamRole);
    SoundOutput::Probe result;
    for (const std::string& backend : backendsToTry(*sdl)) {
        if (!backend.empty())
            sdl->SDL_SetHint(SDL_HINT_AUDIODRIVER, backend.c_str());
        sdl->SDL_ClearError();
        bool up = sdl->SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        // SDL initialises even with no card at all and only fails when an output is opened.
        // The trial stream never plays, so it needs no callback.
        if (up) {
            if (const SDL_AudioDeviceID trial = openPausedStream(*sdl, nullptr, nullptr)) {
                sdl->SDL_CloseAudioDevice(trial);
                result = {true, {}};
            } else {
                up = false;
            }
        }
        if (!up && result.reason.empty())
            result.reason = sdl->SDL_GetError(); // the first backend's, the one a desktop would use
        if (!backend.empty())
            sdl->SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (up)
            return result;
        sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    return result;
}

// Only ever called on the sound thread, after a device creation succeeded.
const SdlLibrary& sdl() {
    std::string ignored;
    return *sdlLibrary(ignored);
}

// What the process's sound outputs share, under `lock`.
struct Shared {
    std::mutex lock;
    std::optional<SoundOutput::Probe> held; // a device creation's answer that no open took yet
    bool probePending = false;              // a creation posted and not answered
    bool watching = false;                  // an output that was missing is looked for

    std::mutex notifyLock;
    std::function<void()> notify;

    // The fill threads still running, so that finish can wait for them.
    std::mutex fillLock;
    std::condition_variable fillEnded;
    int fills = 0;
};

Shared& shared() {
    static Shared* state = new Shared; // never destroyed: threads may still use it at exit
    return *state;
}

void tellOwner() {
    Shared& state = shared();
    const std::lock_guard<std::mutex> hold(state.notifyLock);
    if (state.notify)
        state.notify();
}

void runProbe() {
    SoundOutput::Probe result = probeDevice();
    {
        const std::lock_guard<std::mutex> hold(shared().lock);
        shared().held = std::move(result);
        shared().probePending = false;
    }
    tellOwner();
}

void watchForOutputAgain() {
    SoundThread::instance().postAfter(SoundOutput::outputWatchPeriod, [] {
        {
            const std::lock_guard<std::mutex> hold(shared().lock);
            if (!shared().watching)
                return;
        }
        SoundOutput::Probe result = probeDevice();
        if (!result.ok) {
            watchForOutputAgain();
            return;
        }
        bool givenUp = false;
        {
            const std::lock_guard<std::mutex> hold(shared().lock);
            givenUp = !shared().watching;
            if (!givenUp) {
                shared().watching = false;
                shared().held = std::move(result);
            }
        }
        // Given up meanwhile: nobody takes what was found. SDL is told outside the lock, which
        // the window's thread takes without waiting for the sound server.
        if (givenUp) {
            sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
        tellOwner();
    });
}

} // namespace

// One buffer and what its stream, its fill and its owner share. Whoever lets go of it last
// frees it: the owner, the fill thread or the sound thread once the stream is closed.
struct SoundOutput::Loop {
    enum Phase : int { waiting, sounding, closing };
    enum Stream : int { opening, open, refused, lost, closed };

    Loop(int16_t* block, size_t samples) : samples(block), length(samples) {}
    ~Loop() { ::munmap(samples, length * sizeof(int16_t)); }
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    void setReason(const std::string& why) {
        const std::lock_guard<std::mutex> hold(lock);
        reason = why;
    }
    std::string why() {
        const std::lock_guard<std::mutex> hold(lock);
        return reason;
    }

    int16_t* const samples;
    const size_t length;
    std::atomic<size_t> filled = 0; // samples 0 .. filled - 1 may be played
    std::atomic<int> phase = waiting;
    std::atomic<size_t> cursor = 0;
    std::atomic<bool> rewind = false;
    std::atomic<bool> cancelFill = false;
    std::atomic<int> stream = opening;
    std::atomic<bool> fillFailed = false;
    std::mutex lock;
    std::string reason; // why the stream was refused or lost, or the fill failed
};

namespace {

using Loop = SoundOutput::Loop;

// The sound thread's own: the streams open now, each with its loop.
struct OpenStream {
    SDL_AudioDeviceID id;
    std::shared_ptr<Loop> loop;
};
std::vector<OpenStream> openStreams;
bool streamsWatched = false;

// Runs on SDL's audio thread. The block and its length stay fixed while a stream is open (the
// block is released only after it is closed); what moves between the threads is atomic. The
// part of the block past `filled` is not played: should the fill ever fall behind, the sound
// holds where it is until the fill catches up.
void feed(void* self, uint8_t* stream, int bytes) {
    Loop& loop = *static_cast<Loop*>(self);
    loop.phase.wait(Loop::waiting);
    size_t wanted = static_cast<size_t>(bytes) / sizeof(int16_t);
    if (loop.phase != Loop::sounding) {
        std::memset(stream, 0, static_cast<size_t>(bytes));
        return;
    }
    size_t at = loop.rewind.exchange(false) ? 0 : loop.cursor.load(std::memory_order_relaxed);
    const size_t ready = loop.filled.load(std::memory_order_acquire);
    while (wanted > 0) {
        if (at >= ready) {
            std::memset(stream, 0, wanted * sizeof(int16_t));
            break;
        }
        const size_t run = std::min(wanted, ready - at);
        std::memcpy(stream, loop.samples + at, run * sizeof(int16_t));
        stream += run * sizeof(int16_t);
        wanted -= run;
        at += run;
        if (at == loop.length)
            at = 0;
    }
    loop.cursor.store(at, std::memory_order_relaxed);
}

void watchStreams() {
    for (const OpenStream& open : openStreams) {
        if (open.loop->stream != Loop::open ||
            sdl().SDL_GetAudioDeviceStatus(open.id) != SDL_AUDIO_STOPPED)
            continue;
        // SDL gives no text for a device that went away, only the state of the stream.
        const char* backend = sdl().SDL_GetCurrentAudioDriver();
        open.loop->setReason(filledIn(SoundReason::disconnected, {backend ? backend : "SDL"}));
        open.loop->stream = Loop::lost;
        tellOwner();
    }
    streamsWatched =
        !openStreams.empty() && SoundThread::instance().postAfter(streamWatchPeriod, watchStreams);
}

void openStream(const std::shared_ptr<Loop>& loop) {
    if (loop->phase == Loop::closing) {
        loop->stream = Loop::closed; // stopped before it was opened
        return;
    }
    std::string missing;
    const SdlLibrary* library = sdlLibrary(missing);
    if (!library) {
        loop->setReason(missing);
        loop->stream = Loop::refused;
        tellOwner();
        return;
    }
    const SdlLibrary& sdl = *library;
    sdl.SDL_ClearError();
    const SDL_AudioDeviceID id = openPausedStream(sdl, &feed, loop.get());
    if (id == 0) {
        loop->setReason(sdl.SDL_GetError());
        loop->stream = Loop::refused;
        tellOwner();
        return;
    }
    openStreams.push_back({id, loop});
    loop->stream = Loop::open;
    // Running at once, the callback holds the device's first buffer back until the loop is
    // started: the first samples the server gets are the loop's, not a buffer of silence queued
    // in front.
    sdl.SDL_PauseAudioDevice(id, 0);
    if (!streamsWatched)
        streamsWatched = SoundThread::instance().postAfter(streamWatchPeriod, watchStreams);
}

void closeStream(const std::shared_ptr<Loop>& loop) {
    const auto found = std::find_if(openStreams.begin(), openStreams.end(),
                                    [&](const OpenStream& open) { return open.loop == loop; });
    if (found == openStreams.end())
        return;
    const SDL_AudioDeviceID id = found->id;
    openStreams.erase(found);
    sdl().SDL_CloseAudioDevice(id); // waits for the callback's thread to end
    loop->stream = Loop::closed;
}

// Waits for the sound thread until `ready` holds, at most `limit`, and not at all when it is
// held up already: a caller that waited for a server that does not answer would only be held
// up too.
void waitAMoment(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
    SoundThread& thread = SoundThread::instance();
    if (!thread.heldUp(limit))
        thread.waitUntil(ready, Clock::now() + limit);
}

void waitAMoment(uint64_t ticket, std::chrono::milliseconds limit) {
    SoundThread& thread = SoundThread::instance();
    if (!thread.heldUp(limit))
        thread.waitFor(ticket, Clock::now() + limit);
}

std::string megabytes(uint64_t bytes) {
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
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

SoundOutput::SoundOutput() = default;

SoundOutput::~SoundOutput() {
    close();
}

void SoundOutput::probeAhead() {
    {
        const std::lock_guard<std::mutex> hold(shared().lock);
        if (shared().probePending || shared().held || shared().watching)
            return;
        shared().probePending = true;
    }
    SoundThread::instance().post(runProbe);
}

bool SoundOutput::probing() {
    const std::lock_guard<std::mutex> hold(shared().lock);
    return shared().probePending;
}

void SoundOutput::onAnswer(std::function<void()> notify) {
    const std::lock_guard<std::mutex> hold(shared().notifyLock);
    shared().notify = std::move(notify);
}

bool SoundOutput::finish(std::chrono::milliseconds within) {
    const auto deadline = Clock::now() + within;
    // SDL frees what it keeps for a thread (its error text) when a thread of its own ends; the
    // sound thread is not one, so it gives that back itself before it ends.
    if (sdlLibraryIfLoaded())
        SoundThread::instance().post([] { sdlLibraryIfLoaded()->SDL_TLSCleanup(); });
    {
        std::unique_lock<std::mutex> hold(shared().fillLock);
        if (!shared().fillEnded.wait_until(hold, deadline, [] { return shared().fills == 0; }))
            return false;
    }
    if (!SoundThread::instance().finish(
            std::max<Clock::duration>(deadline - Clock::now(), Clock::duration::zero())))
        return false;
    // The timed looks went with the thread: a later stream or watch starts them again.
    streamsWatched = false;
    const std::lock_guard<std::mutex> hold(shared().lock);
    shared().watching = false;
    return true;
}

bool SoundOutput::open() {
    return *open(std::chrono::hours(24 * 365));
}

std::optional<bool> SoundOutput::open(std::chrono::milliseconds within) {
    if (subsystemUp_)
        return true;
    probeAhead(); // unless one is under way, or its answer is there
    Shared& state = shared();
    const auto answered = [&] {
        const std::lock_guard<std::mutex> hold(state.lock);
        return state.held.has_value();
    };
    if (!answered() && within.count() > 0)
        waitAMoment(answered, within);
    std::optional<Probe> result;
    {
        const std::lock_guard<std::mutex> hold(state.lock);
        result.swap(state.held);
    }
    if (!result) {
        awaitingDevice_ = true;
        return std::nullopt;
    }
    // SDL has no cooperative level to set: sharing the card is the sound server's business.
    awaitingDevice_ = false;
    subsystemUp_ = result->ok;
    failureReason_ = result->reason;
    return subsystemUp_;
}

void SoundOutput::watchForOutput() {
    {
        const std::lock_guard<std::mutex> hold(shared().lock);
        if (subsystemUp_ || shared().watching || shared().held || shared().probePending)
            return;
        shared().watching = true;
    }
    // From the sound thread, which this starts should it have ended: only a running thread
    // takes timed jobs.
    SoundThread::instance().post(watchForOutputAgain);
}

void SoundOutput::close() {
    stop();
    const bool release = subsystemUp_;
    subsystemUp_ = false;
    awaitingDevice_ = false;
    bool leftOver = false;
    {
        const std::lock_guard<std::mutex> hold(shared().lock);
        shared().watching = false;
        leftOver = shared().held || shared().probePending;
    }
    if (!release && !leftOver)
        return;
    const uint64_t ticket = SoundThread::instance().post([release] {
        if (release)
            sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // An answer that no open took (a device created ahead, an output the watch found) is
        // released with the device.
        std::optional<Probe> left;
        {
            const std::lock_guard<std::mutex> hold(shared().lock);
            left.swap(shared().held);
        }
        if (left && left->ok)
            sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    });
    waitAMoment(ticket, closeWait);
}

bool SoundOutput::createBuffer(size_t samples) {
    stop(); // one buffer at a time
    if (!subsystemUp_ && !awaitingDevice_) {
        failureReason_ = SoundReason::notOpen;
        return false;
    }
    const uint64_t bytes = uint64_t(samples) * sizeof(int16_t);
    if (samples == 0 || samples > maxSamples) {
        failureReason_ = filledIn(SoundReason::impossibleBuffer, {std::to_string(samples)});
        return false;
    }
    // Reading the figures costs a fifth of a millisecond, which a start of Play (a buffer of
    // 88 KB) need not spend: a block that small fits what any working system keeps free.
    if (const std::optional<uint64_t> room = bytes < measuredFrom ? std::nullopt : memoryRoom();
        room && bytes > *room) {
        failureReason_ =
            filledIn(SoundReason::notEnoughMemory, {megabytes(bytes), megabytes(*room)});
        return false;
    }
    // Straight from the system: its pages read as silence, and each is first touched when the
    // buffer is filled, so a buffer that is never filled plays silence and costs nothing.
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) {
        failureReason_ = std::strerror(errno);
        return false;
    }
    auto loop = std::make_shared<Loop>(static_cast<int16_t*>(block), samples);
    SoundThread::instance().post([loop] { openStream(loop); });
    waitAMoment([&] { return loop->stream != Loop::opening; }, answerWait);
    if (loop->stream == Loop::refused) {
        failureReason_ = loop->why();
        return false;
    }
    loop_ = std::move(loop);
    return true;
}

std::span<int16_t> SoundOutput::buffer() {
    if (!loop_)
        return {};
    return {loop_->samples, loop_->length};
}

void SoundOutput::startLoop() {
    if (!loop_)
        return;
    loop_->filled.store(loop_->length, std::memory_order_release);
    if (loop_->phase == Loop::sounding) {
        loop_->rewind = true;
        return;
    }
    loop_->cursor = 0;
    loop_->phase = Loop::sounding;
    loop_->phase.notify_all();
}

bool SoundOutput::startLoopWhileFilling(Producer produce) {
    if (!loop_) {
        failureReason_ = SoundReason::noBuffer;
        return false;
    }
    const size_t first = std::min(loop_->length, firstFill);
    std::string reason;
    if (!produce({loop_->samples, first}, reason)) {
        failureReason_ = reason;
        stop();
        return false;
    }
    loop_->filled.store(first, std::memory_order_release);
    if (first < loop_->length) {
        {
            const std::lock_guard<std::mutex> hold(shared().fillLock);
            ++shared().fills;
        }
        // The rest on a thread of its own, which holds the loop and the input as long as it
        // runs: a stop does not wait for it.
        std::function<void()> fill = [loop = loop_, produce = std::move(produce)]() mutable {
            std::string why;
            for (size_t at = loop->filled; at < loop->length && !loop->cancelFill;) {
                const size_t count = std::min(fillBlock, loop->length - at);
                if (!produce({loop->samples + at, count}, why)) {
                    loop->setReason(why);
                    loop->fillFailed = true;
                    tellOwner();
                    break;
                }
                at += count;
                loop->filled.store(at, std::memory_order_release);
            }
            produce = nullptr; // closes the input before the fill counts as ended
            loop.reset();
            const std::lock_guard<std::mutex> hold(shared().fillLock);
            --shared().fills;
            shared().fillEnded.notify_all();
        };
        std::thread filler = threadWithoutEndSignals(fill);
        if (filler.joinable())
            filler.detach();
        else
            fill(); // no thread to be had: the whole loop is filled before it starts
    }
    loop_->cursor = 0;
    loop_->phase = Loop::sounding;
    loop_->phase.notify_all();
    return true;
}

std::optional<uint64_t> SoundOutput::playPosition() const {
    if (!loop_ || loop_->phase != Loop::sounding)
        return std::nullopt;
    return loop_->cursor.load();
}

size_t SoundOutput::filled() const {
    return loop_ ? loop_->filled.load() : 0;
}

void SoundOutput::stop() {
    if (!loop_)
        return;
    const std::shared_ptr<Loop> loop = std::move(loop_);
    loop->cancelFill = true;
    loop->phase = Loop::closing; // a callback still waiting for the start gives silence
    loop->phase.notify_all();
    const uint64_t ticket = SoundThread::instance().post([loop] { closeStream(loop); });
    waitAMoment(ticket, releaseWait);
}

bool SoundOutput::lost() {
    if (!loop_ || loop_->stream != Loop::lost)
        return false;
    failureReason_ = loop_->why();
    return true;
}

bool SoundOutput::refused() {
    if (!loop_ || loop_->stream != Loop::refused)
        return false;
    failureReason_ = loop_->why();
    return true;
}

bool SoundOutput::fillFailed() {
    if (!loop_ || !loop_->fillFailed)
        return false;
    failureReason_ = loop_->why();
    return true;
}
