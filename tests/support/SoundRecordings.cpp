// SPDX-License-Identifier: MIT
#include "SoundRecordings.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

// Turns the raw bytes of a disk capture into 16-bit samples and polls that capture until enough
// has arrived for a test to judge. Each poll reads the file again from its start, so no read
// position is kept between calls. One wait drops the silence before the first sound and gives up
// with nothing, the other counts silence too and hands back what it has. The last two functions
// build an expected signal from one period and compare it with the recording.
std::vector<int16_t> readDiskCapture(const std::string& capturePath) {
    std::ifstream in(capturePath, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    // A byte without its partner is dropped: 5 bytes give 2 samples, so a sample caught half
    // written waits for the next read.
    std::vector<int16_t> samples(bytes.size() / 2);
    // The low byte comes first: 0x34 0x12 becomes 0x1234, and 0xFF 0xFF becomes 65535, which the
    // cast turns into -1.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return samples;
}

std::string soundCapturePath() {
    const char* path = std::getenv("SDL_DISKAUDIOFILE");
    return path ? path : "";
}

std::vector<int16_t> readSoundCapture() {
    return readDiskCapture(soundCapturePath());
}

std::optional<std::vector<int16_t>>
waitForSound(const std::function<std::vector<int16_t>()>& recorded, size_t count,
             std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        const std::vector<int16_t> samples = recorded();
        const auto first =
            std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s; });
        // While all is silent, first equals end and the difference is 0, which is too few for a
        // count above 0.
        if (samples.end() - first >= static_cast<std::ptrdiff_t>(count))
            return std::vector<int16_t>(first, first + static_cast<std::ptrdiff_t>(count));
        // Tested after the look, so even a wait of zero looks once.
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<int16_t> recordedSound(size_t count, const std::string& capturePath) {
    std::optional<std::vector<int16_t>> sound =
        waitForSound([&] { return readDiskCapture(capturePath); }, count, std::chrono::seconds(30));
    if (!sound) {
        ADD_FAILURE() << "the card was not fed " << count << " samples of sound";
        return {};
    }
    return *sound;
}

std::vector<int16_t> recordedSamples(size_t count, const std::string& capturePath) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<int16_t> recorded;
    while ((recorded = readDiskCapture(capturePath)).size() < count &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // An EXPECT does not return, so after a timeout the caller still gets the short recording.
    EXPECT_GE(recorded.size(), count);
    return recorded;
}

// An empty loop is allowed only with length 0, because the index is taken modulo its size. A loop
// of 3 at length 5 gives indexes 0, 1, 2, 0, 1.
std::vector<int16_t> repeated(const std::vector<int16_t>& loop, size_t length) {
    std::vector<int16_t> out(length);
    for (size_t i = 0; i < length; ++i)
        out[i] = loop[i % loop.size()];
    return out;
}

testing::AssertionResult sameSamples(const std::vector<int16_t>& actual,
                                     const std::vector<int16_t>& expected) {
    // Must come first: mismatch reads as many expected samples as there are actual ones.
    if (actual.size() != expected.size())
        return testing::AssertionFailure()
               << actual.size() << " samples where " << expected.size() << " were expected";
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin());
    if (a != actual.end())
        return testing::AssertionFailure() << "sample " << a - actual.begin() << " is " << *a
                                           << " where " << *e << " was expected";
    return testing::AssertionSuccess();
}
