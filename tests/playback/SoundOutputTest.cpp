// SPDX-License-Identifier: MIT
// SoundOutput against SDL's real disk driver, which writes every sample the card is fed to a
// file. A device writes whole device buffers of silence while it is paused, and each opening of
// a device starts the file afresh.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "MemoryRoom.h"
#include "ScopedEnvironment.h"
#include "SoundFixtures.h"
#include "SoundOutput.h"
#include "SoundRecordings.h"

// AddressSanitizer aborts on an allocation it cannot serve; the standard wants a nothrow new to
// give null instead, and that refusal is what these tests look at.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr size_t deviceFrames = 1024; // what SoundOutput asks for; the disk driver grants it

// n samples counting up from `from`, never 0 and all different for up to 65535 samples, so
// silence and the loop's first sample are unmistakable in a recording.
std::vector<int16_t> numbered(size_t n, unsigned from = 1) {
    std::vector<int16_t> samples(n);
    for (size_t k = 0; k < n; ++k)
        samples[k] = static_cast<int16_t>((from - 1 + k) % 65535 + 1);
    return samples;
}

void fill(SoundOutput& sound, const std::vector<int16_t>& samples) {
    const std::span<int16_t> block = sound.buffer();
    ASSERT_EQ(block.size(), samples.size());
    std::copy(samples.begin(), samples.end(), block.begin());
}

struct Recording {
    size_t leadingSilence = 0;
    std::vector<int16_t> sound; // from the first sample that is not 0 to the last
    size_t trailingSilence = 0;
};

// Matches `recorded` against `loop` repeated from its first sample, in whole device buffers.
::testing::AssertionResult playsLoop(const Recording& recorded, const std::vector<int16_t>& loop) {
    if (recorded.leadingSilence % deviceFrames != 0)
        return ::testing::AssertionFailure()
               << "the sound starts " << recorded.leadingSilence << " samples in";
    if (recorded.trailingSilence % deviceFrames != 0)
        return ::testing::AssertionFailure()
               << "the sound ends " << recorded.trailingSilence << " samples early";
    for (size_t i = 0; i < recorded.sound.size(); ++i)
        if (recorded.sound[i] != loop[i % loop.size()])
            return ::testing::AssertionFailure()
                   << "sound sample " << i << " is " << recorded.sound[i] << ", loop sample "
                   << i % loop.size() << " is " << loop[i % loop.size()];
    return ::testing::AssertionSuccess();
}

class SoundOutputTest : public ::testing::Test {
  protected:
    void TearDown() override { sound.close(); }

    Recording recording() const {
        const std::vector<int16_t> samples = readDiskCapture(capture);
        const auto first =
            std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s; });
        const auto last =
            std::find_if(samples.rbegin(), samples.rend(), [](int16_t s) { return s; }).base();
        if (first == samples.end())
            return {samples.size(), {}, 0};
        return {size_t(first - samples.begin()), {first, last}, size_t(samples.end() - last)};
    }

    // Waits until the card has been fed at least `samples` samples of sound.
    bool waitForSound(size_t samples) const {
        const auto deadline = Clock::now() + 20s;
        while (recording().sound.size() < samples) {
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    // True when nothing more is written to the capture, i.e. no output stream is open: an open
    // one keeps writing, silence included.
    bool captureIsStill() const {
        const auto size = [this] {
            std::error_code ignored;
            return std::filesystem::file_size(capture, ignored);
        };
        const auto before = size();
        std::this_thread::sleep_for(100ms);
        return size() == before;
    }

    // A loop started into a "card" whose every write fails, as on a server that has gone,
    // until the output counts as lost.
    ::testing::AssertionResult loopUntilLost() {
        const ScopedEnvironment cardFull{{"SDL_DISKAUDIOFILE", "/dev/full"}};
        if (!sound.createBuffer(3000))
            return ::testing::AssertionFailure() << "no buffer";
        fill(sound, numbered(3000));
        sound.startLoop();
        const auto deadline = Clock::now() + 10s;
        while (!sound.lost())
            if (Clock::now() > deadline)
                return ::testing::AssertionFailure() << "the failing output was never noticed";
        return ::testing::AssertionSuccess();
    }

    // A new buffer of `loop`, played a few times round and stopped: the card heard exactly it.
    ::testing::AssertionResult nextBufferPlays(const std::vector<int16_t>& loop) {
        if (!sound.createBuffer(loop.size()))
            return ::testing::AssertionFailure() << "no buffer of " << loop.size() << " samples";
        fill(sound, loop);
        sound.startLoop();
        const bool heard = waitForSound(4 * loop.size());
        sound.stop();
        if (!heard)
            return ::testing::AssertionFailure() << "the loop was not played round";
        return playsLoop(recording(), loop);
    }

    TempFolder folder;
    const std::string capture = folder.file("sound.raw");
    const ScopedEnvironment disk{{"SDL_AUDIODRIVER", "disk"},
                                 {"SDL_DISKAUDIOFILE", capture},
                                 {"SDL_DISKAUDIODELAY", "1"}}; // milliseconds per device buffer
    SoundOutput sound;
};

bool audioUp() {
    return SDL_WasInit(SDL_INIT_AUDIO) != 0;
}

// ---- The loop ----

class LoopTest : public SoundOutputTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(LoopTest, PlaysTheBlockFromItsFirstSampleAndWrapsSeamlessly) {
    const size_t length = GetParam();
    const std::vector<int16_t> loop = numbered(length);
    ASSERT_TRUE(sound.open());
    ASSERT_TRUE(sound.createBuffer(length));
    const std::span<int16_t> block = sound.buffer();
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](int16_t s) { return s == 0; }))
        << "a new buffer is silent";
    fill(sound, loop);
    sound.startLoop();
    ASSERT_TRUE(waitForSound(std::max(3 * length + 1, 8 * deviceFrames)));
    sound.stop();

    const Recording recorded = recording();
    EXPECT_TRUE(playsLoop(recorded, loop));
    EXPECT_EQ(recorded.sound.size() % deviceFrames, 0u) << "only whole device buffers are played";
}

TEST_F(SoundOutputTest, TheFirstSamplesFedAreTheLoopsHoweverLongTheFillTakes) {
    ASSERT_TRUE(sound.open());
    const std::vector<int16_t> loop = numbered(3000);
    ASSERT_TRUE(sound.createBuffer(loop.size()));
    std::this_thread::sleep_for(50ms); // a preview's modulation, say: the stream waits
    fill(sound, loop);
    sound.startLoop();
    ASSERT_TRUE(waitForSound(2 * loop.size()));
    sound.stop();
    const Recording recorded = recording();
    EXPECT_EQ(recorded.leadingSilence, 0u) << "silence was queued before the loop";
    EXPECT_TRUE(playsLoop(recorded, loop));
}

// Shorter than a device buffer, around one, not a multiple of one, and the length of a tone.
INSTANTIATE_TEST_SUITE_P(Lengths, LoopTest,
                         ::testing::Values(1, 2, 100, 1023, 1024, 1025, 2047, 2048, 2049, 3000,
                                           4096, 10007, 44000),
                         [](const auto& info) { return std::to_string(info.param); });

// ---- The device ----

TEST_F(SoundOutputTest, OpenTriesAnOutputAndLeavesNoneOpen) {
    struct sigaction before = {};
    struct sigaction after = {};
    sigaction(SIGINT, nullptr, &before);
    ASSERT_TRUE(sound.open());
    EXPECT_TRUE(audioUp());
    EXPECT_TRUE(std::filesystem::exists(capture)) << "no output was opened";
    EXPECT_TRUE(captureIsStill()) << "an output is still open";
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "Ctrl+C would no longer interrupt";
}

struct Unavailable {
    const char* name;
    const char* variable;
    const char* value; // none: a file in a folder that does not exist
};

void PrintTo(const Unavailable& output, std::ostream* out) {
    *out << output.name;
}

class UnavailableTest : public SoundOutputTest,
                        public ::testing::WithParamInterface<Unavailable> {};

TEST_P(UnavailableTest, OpenFailsHoldingNothing) {
    const std::string missing = folder.file("missing/sound.raw");
    const ScopedEnvironment unavailable{
        {GetParam().variable, GetParam().value ? GetParam().value : missing}};

    EXPECT_FALSE(sound.open());
    EXPECT_FALSE(audioUp());
    EXPECT_FALSE(sound.createBuffer(100));
    EXPECT_TRUE(sound.buffer().empty());
    sound.startLoop();
    sound.stop();
    sound.close();
    EXPECT_FALSE(audioUp());
}

INSTANTIATE_TEST_SUITE_P(Outputs, UnavailableTest,
                         ::testing::Values(
                             // SDL cannot even initialise.
                             Unavailable{"NoSuchDriver", "SDL_AUDIODRIVER", "nonesuch"},
                             // SDL initialises, but no output opens.
                             Unavailable{"NoCard", "SDL_DISKAUDIOFILE", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundOutputTest, CallsWithNothingHeldAreHarmless) {
    sound.startLoop();
    sound.stop();
    sound.close();
    EXPECT_TRUE(sound.buffer().empty());
    EXPECT_FALSE(sound.createBuffer(100)) << "a buffer without a device";

    ASSERT_TRUE(sound.open());
    ASSERT_TRUE(sound.open()) << "a second open keeps the device";
    sound.startLoop();
    sound.stop();
    EXPECT_TRUE(audioUp());
    sound.close();
    EXPECT_FALSE(audioUp()) << "one close releases the device however often it was opened";
    sound.close();
}

// ---- Buffers refused ----

struct RefusedSize {
    const char* name;
    size_t samples;
};
void PrintTo(const RefusedSize& size, std::ostream* out) {
    *out << size.name;
}

class RefusedSizeTest : public SoundOutputTest,
                        public ::testing::WithParamInterface<RefusedSize> {};

TEST_P(RefusedSizeTest, HoldsNothingAndLeavesTheDeviceUsable) {
    ASSERT_TRUE(sound.open());
    ASSERT_TRUE(sound.createBuffer(50));
    EXPECT_FALSE(sound.createBuffer(GetParam().samples));
    EXPECT_TRUE(sound.buffer().empty());
    sound.startLoop();
    EXPECT_TRUE(captureIsStill()) << "a stream stayed open";

    EXPECT_TRUE(nextBufferPlays(numbered(300)));
}

INSTANTIATE_TEST_SUITE_P(Sizes, RefusedSizeTest,
                         ::testing::Values(RefusedSize{"Empty", 0},
                                           // The byte count fits, the memory does not.
                                           RefusedSize{"NoMemory", size_t(1) << 59},
                                           RefusedSize{"BeyondPointers", SIZE_MAX / 2},
                                           RefusedSize{"BytesOverflow", SIZE_MAX / 2 + 1},
                                           RefusedSize{"Largest", SIZE_MAX}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundOutputTest, BufferFailsWhenNoStreamOpensAndTheNextOneWorks) {
    ASSERT_TRUE(sound.open());
    {
        const ScopedEnvironment noCard{{"SDL_DISKAUDIOFILE", folder.file("missing/sound.raw")}};
        EXPECT_FALSE(sound.createBuffer(100));
        EXPECT_TRUE(sound.buffer().empty());
    }
    EXPECT_TRUE(nextBufferPlays(numbered(100)));
}

// ---- A device that goes away ----

TEST_F(SoundOutputTest, AnOutputThatFailsWhileSoundingIsLostAndTheNextBufferPlays) {
    ASSERT_TRUE(sound.open());
    EXPECT_FALSE(sound.lost()) << "nothing held, nothing lost";
    ASSERT_TRUE(loopUntilLost());
    EXPECT_EQ(sound.failureReason(), "SDL: the output stream of disk was disconnected.");
    sound.stop();
    EXPECT_FALSE(sound.lost());
    EXPECT_TRUE(sound.buffer().empty());
    EXPECT_TRUE(nextBufferPlays(numbered(300)));
}

// The sound thread ends with the program (finish), and with it its timed looks at the output;
// should sound be asked for after all, they begin again.
TEST_F(SoundOutputTest, TheLooksAtTheOutputBeginAgainAfterTheSoundThreadEnded) {
    std::atomic<bool> told = false;
    SoundOutput::onAnswer([&] { told = true; });
    {
        SCOPED_TRACE("an output that was missing is looked for");
        {
            const ScopedEnvironment noCard{{"SDL_DISKAUDIOFILE", folder.file("missing/sound.raw")}};
            ASSERT_FALSE(sound.open());
            sound.watchForOutput();
            ASSERT_TRUE(SoundOutput::finish(10s));
        }
        told = false;
        sound.watchForOutput();
        const auto deadline = Clock::now() + 10s;
        while (!told)
            ASSERT_LT(Clock::now(), deadline) << "the output that came was never found";
        EXPECT_EQ(sound.open(0ms), std::optional<bool>(true));
    }
    {
        SCOPED_TRACE("a stream is watched");
        ASSERT_TRUE(sound.createBuffer(3000));
        sound.stop();
        ASSERT_TRUE(SoundOutput::finish(10s));
        ASSERT_TRUE(loopUntilLost());
        sound.stop();
    }
    SoundOutput::onAnswer({});
}

TEST_F(SoundOutputTest, AHealthyOutputIsNeverLost) {
    ASSERT_TRUE(sound.open());
    ASSERT_TRUE(sound.createBuffer(3000));
    EXPECT_FALSE(sound.lost()) << "waiting for its start";
    fill(sound, numbered(3000));
    sound.startLoop();
    ASSERT_TRUE(waitForSound(3 * 3000));
    EXPECT_FALSE(sound.lost());
}

// ---- The device made on a thread of its own ----

TEST_F(SoundOutputTest, AProbeAheadGivesTheSameDevice) {
    SoundOutput::probeAhead();
    ASSERT_TRUE(sound.open());
    EXPECT_TRUE(audioUp());
    EXPECT_TRUE(nextBufferPlays(numbered(500)));
}

TEST_F(SoundOutputTest, AProbeAheadThatFailsGivesSDLsReason) {
    const ScopedEnvironment noDriver{{"SDL_AUDIODRIVER", "nonesuch"}};
    SoundOutput::probeAhead();
    EXPECT_FALSE(sound.open());
    EXPECT_EQ(sound.failureReason(), "Audio target 'nonesuch' not available");
    EXPECT_FALSE(audioUp());
}

TEST_F(SoundOutputTest, AProbeAheadNeverTakenIsReleased) {
    SoundOutput::probeAhead();
    sound.close();
    EXPECT_FALSE(audioUp());
}

// ---- Stopping ----

TEST_F(SoundOutputTest, StopReleasesAndTheNextBufferStartsAtItsFirstSample) {
    ASSERT_TRUE(sound.open());
    // Stopped in the middle of a long loop, so a cursor left behind would point past the end of
    // the short one that follows.
    const std::vector<int16_t> first = numbered(5000);
    ASSERT_TRUE(sound.createBuffer(first.size()));
    fill(sound, first);
    sound.startLoop();
    ASSERT_TRUE(waitForSound(2 * first.size() + 2500));
    sound.stop();
    EXPECT_TRUE(sound.buffer().empty());
    EXPECT_TRUE(captureIsStill()) << "the stream is still open";
    EXPECT_TRUE(audioUp()) << "the device went with the buffer";

    EXPECT_TRUE(nextBufferPlays(numbered(300, 40000)));
}

struct Ending {
    const char* name;
    std::function<void(std::optional<SoundOutput>&)> end;
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

class EndingTest : public SoundOutputTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndingTest, WhileSoundingSilencesAtOnceAndReleasesEverything) {
    // The disk driver then keeps to real time.
    const ScopedEnvironment realTime{{"SDL_DISKAUDIODELAY", std::nullopt}};
    std::optional<SoundOutput> output(std::in_place);
    const std::vector<int16_t> loop = numbered(2 * 44100); // two seconds
    ASSERT_TRUE(output->open());
    ASSERT_TRUE(output->createBuffer(loop.size()));
    fill(*output, loop);
    output->startLoop();
    ASSERT_TRUE(waitForSound(deviceFrames));

    const auto started = Clock::now();
    GetParam().end(output);
    EXPECT_LT(Clock::now() - started, 1s);

    EXPECT_FALSE(audioUp());
    if (output) {
        EXPECT_TRUE(output->buffer().empty());
    }
    EXPECT_TRUE(captureIsStill()) << "the stream is still open";
    const Recording recorded = recording();
    EXPECT_TRUE(playsLoop(recorded, loop));
    EXPECT_LT(recorded.sound.size(), loop.size()) << "the loop played on to its end";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EndingTest,
    ::testing::Values(Ending{"Close", [](std::optional<SoundOutput>& output) { output->close(); }},
                      Ending{"Destroy",
                             [](std::optional<SoundOutput>& output) { output.reset(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A loop filled while it sounds ----

namespace filling {

// What the fill of startLoopWhileFilling asks for, from `loop`: each call the next samples.
struct FromVector {
    const std::vector<int16_t>* loop;
    size_t at = 0;
    std::function<bool(size_t call)> before; // false fails the call
    size_t calls = 0;

    bool operator()(std::span<int16_t> next, std::string& reason) {
        if (before && !before(calls++)) {
            reason = "Input/output error";
            return false;
        }
        std::copy_n(loop->begin() + static_cast<std::ptrdiff_t>(at), next.size(), next.begin());
        at += next.size();
        return true;
    }
};

SoundOutput::Producer producer(const std::vector<int16_t>& loop,
                               std::function<bool(size_t call)> before = {}) {
    return [state = std::make_shared<FromVector>(FromVector{&loop, 0, std::move(before)})](
               std::span<int16_t> next, std::string& reason) { return (*state)(next, reason); };
}

// The samples that are not 0, in order: the loops here have none, so this is what sounded.
std::vector<int16_t> sounded(const Recording& recorded) {
    std::vector<int16_t> samples;
    std::copy_if(recorded.sound.begin(), recorded.sound.end(), std::back_inserter(samples),
                 [](int16_t s) { return s != 0; });
    return samples;
}

} // namespace filling

class FillingLoopTest : public SoundOutputTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(FillingLoopTest, PlaysExactlyTheLoopFromItsFirstSample) {
    const std::vector<int16_t> loop = numbered(GetParam());
    ASSERT_TRUE(sound.open());
    ASSERT_TRUE(sound.createBuffer(loop.size()));
    ASSERT_TRUE(sound.startLoopWhileFilling(filling::producer(loop)));
    ASSERT_TRUE(waitForSound(2 * loop.size() + 5000));
    EXPECT_EQ(sound.filled(), loop.size());
    sound.stop();
    EXPECT_TRUE(playsLoop(recording(), loop));
}

// The first fill is 65536 samples and the rest follows in blocks of as many: a loop within the
// first, one that ends on a block's edge, one just past it, and one of several blocks.
INSTANTIATE_TEST_SUITE_P(Lengths, FillingLoopTest,
                         ::testing::Values(1000, 65535, 65536, 65537, 3 * 65536 + 17),
                         [](const auto& info) { return std::to_string(info.param); });

TEST_F(SoundOutputTest, AFillThatFallsBehindHoldsTheSoundUntilItCatchesUp) {
    // Each block after the first comes 150 ms late; the device takes one in some 64 ms.
    const std::vector<int16_t> loop = numbered(3 * 65536 + 100);
    ASSERT_TRUE(sound.open());
    ASSERT_TRUE(sound.createBuffer(loop.size()));
    ASSERT_TRUE(sound.startLoopWhileFilling(filling::producer(loop, [](size_t) {
        std::this_thread::sleep_for(150ms);
        return true;
    })));
    const auto deadline = Clock::now() + 20s;
    while (filling::sounded(recording()).size() < loop.size() + 1000)
        ASSERT_LT(Clock::now(), deadline) << "the loop did not sound round";
    sound.stop();
    const Recording recorded = recording();
    const std::vector<int16_t> heard = filling::sounded(recorded);
    // Every sample in its turn, none skipped and none played before it was there.
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], loop[i % loop.size()]) << "sample " << i << " of what sounded";
    EXPECT_GT(recorded.sound.size(), heard.size()) << "the sound never had to wait";
}

TEST_F(SoundOutputTest, AFillThatFailsIsToldAndNothingPastItSounds) {
    const std::vector<int16_t> loop = numbered(4 * 65536);
    ASSERT_TRUE(sound.open());
    ASSERT_TRUE(sound.createBuffer(loop.size()));
    // The first fill and one block go in; the block after that cannot be read.
    ASSERT_TRUE(
        sound.startLoopWhileFilling(filling::producer(loop, [](size_t call) { return call < 2; })));
    const auto deadline = Clock::now() + 10s;
    while (!sound.fillFailed())
        ASSERT_LT(Clock::now(), deadline) << "the failed fill was never told";
    EXPECT_EQ(sound.failureReason(), "Input/output error");
    EXPECT_FALSE(sound.lost());
    ASSERT_TRUE(waitForSound(2 * 65536));
    std::this_thread::sleep_for(100ms); // time to play on, were anything there
    sound.stop();
    const std::vector<int16_t> heard = filling::sounded(recording());
    EXPECT_EQ(heard, std::vector<int16_t>(loop.begin(), loop.begin() + 2 * 65536));
    EXPECT_FALSE(sound.fillFailed()) << "told only while its buffer is held";
}

TEST_F(SoundOutputTest, AFirstFillThatFailsStartsNothing) {
    const std::vector<int16_t> loop = numbered(100000);
    ASSERT_TRUE(sound.open());
    ASSERT_TRUE(sound.createBuffer(loop.size()));
    EXPECT_FALSE(
        sound.startLoopWhileFilling(filling::producer(loop, [](size_t) { return false; })));
    EXPECT_EQ(sound.failureReason(), "Input/output error");
    EXPECT_TRUE(sound.buffer().empty());
    EXPECT_TRUE(captureIsStill()) << "a stream stayed open";
    EXPECT_EQ(recording().sound.size(), 0u);
    EXPECT_TRUE(nextBufferPlays(numbered(300)));
}

TEST_F(SoundOutputTest, ThePlayPositionRunsRoundTheLoop) {
    const ScopedEnvironment realTime{{"SDL_DISKAUDIODELAY", std::nullopt}}; // 44100 a second
    const std::vector<int16_t> loop = numbered(30000);
    ASSERT_TRUE(sound.open());
    EXPECT_EQ(sound.playPosition(), std::nullopt);
    ASSERT_TRUE(sound.createBuffer(loop.size()));
    fill(sound, loop);
    sound.startLoop();
    std::set<size_t> seen;
    const auto until = Clock::now() + 1500ms; // twice round and more
    while (Clock::now() < until) {
        const std::optional<uint64_t> at = sound.playPosition();
        ASSERT_TRUE(at.has_value());
        ASSERT_LT(*at, loop.size());
        seen.insert(*at / 5000);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(seen.size(), 6u) << "not every sixth of the loop was passed";
    sound.stop();
    EXPECT_EQ(sound.playPosition(), std::nullopt);
}

// ---- The memory of a buffer ----

// The program's resident memory now, in bytes.
uint64_t residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:"))
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

TEST_F(SoundOutputTest, ABufferCostsNoMemoryUntilItIsFilled) {
    constexpr size_t samples = size_t(128) << 20; // 256 MB
    ASSERT_TRUE(sound.open());
    const uint64_t before = residentBytes();
    ASSERT_TRUE(sound.createBuffer(samples));
    const std::span<int16_t> block = sound.buffer();
    EXPECT_LT(residentBytes(), before + (32 << 20)) << "the new buffer was written all over";
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[samples / 2], 0);
    EXPECT_EQ(block[samples - 1], 0) << "a new buffer is silent";
    ASSERT_TRUE(sound.startLoopWhileFilling([](std::span<int16_t> next, std::string&) {
        std::fill(next.begin(), next.end(), int16_t{7});
        return true;
    }));
    const auto deadline = Clock::now() + 20s;
    while (sound.filled() < samples)
        ASSERT_LT(Clock::now(), deadline) << "the fill did not end";
    EXPECT_GT(residentBytes(), before + (200 << 20)) << "the buffer is not the one filled";
    sound.stop();
}

TEST_F(SoundOutputTest, ABufferLargerThanTheMemoryThereIsIsRefused) {
    const std::optional<uint64_t> room = memoryRoom();
    ASSERT_TRUE(room.has_value()) << "no memory figures on this system";
    ASSERT_TRUE(sound.open());
    // Twice the room there is: other programs that end between the two looks at the figures
    // (the other tests, say) cannot free that much.
    const size_t samples = static_cast<size_t>(*room);
    EXPECT_FALSE(sound.createBuffer(samples));
    EXPECT_TRUE(sound.failureReason().starts_with("Not enough memory: the buffer needs "))
        << sound.failureReason();
    EXPECT_TRUE(sound.buffer().empty());
    EXPECT_TRUE(nextBufferPlays(numbered(300)));
}

} // namespace
