// SPDX-License-Identifier: MIT
// quavon-render play against SDL's real disk driver, which writes every sample the card is fed
// to a file: the recording must be the window's Play or Preview loop, sample for sample.
#include <sndfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "DirectFormula.h"
#include "Modulation.h"
#include "Oscillator.h"
#include "Progress.h"
#include "RenderProcess.h"
#include "Rendering.h"
#include "SoundFiles.h"
#include "SoundFixtures.h"
#include "SoundRecordings.h"

namespace {

using namespace std::chrono_literals;

constexpr size_t deviceFrames = 1024; // what the sound output asks for; the disk driver grants it

const char* const waveNames[] = {"sine", "sawtooth", "square"};

// The loop the window's Play sounds.
std::vector<int16_t> playLoop(int32_t waveType, float hertz,
                              Pitch pitch = Pitch::WholeSamplePeriod) {
    std::vector<int16_t> loop(static_cast<size_t>(loopLength(hertz, pitch)));
    OscillatorRendering(waveType, hertz, pitch).render(loop);
    return loop;
}

// The loop the window's Preview sounds: its handler's calls, made directly.
std::vector<int16_t> previewLoop(const std::string& input, int32_t waveType, float hertz,
                                 float gateDb, uint32_t mix,
                                 Pitch pitch = Pitch::WholeSamplePeriod) {
    OpenedInput opened = openInputFile(input, true);
    if (!opened.file) {
        ADD_FAILURE() << opened.error.text();
        return {};
    }
    std::vector<int16_t> loop(opened.file->info().frames);
    ProgressSteps progress(opened.file->info().frames, {});
    ModulationRun run(waveType, hertz, gateDb, mix, pitch);
    modulateIntoBuffer(*opened.file, run, loop, progress);
    return loop;
}

// stderr without the notice SDL's disk driver gives of itself ("CRITICAL: You are using...").
std::string withoutDiskNotices(const std::string& err) {
    std::string kept;
    size_t start = 0;
    while (start < err.size()) {
        const size_t end = std::min(err.find('\n', start), err.size() - 1) + 1;
        const std::string line = err.substr(start, end - start);
        if (!line.starts_with("CRITICAL: ")) {
            kept += line;
        }
        start = end;
    }
    return kept;
}

// The device plays whole buffers of silence while it is paused, before the loop starts and
// after it stops. Between them the recording must be the loop from its first sample on, repeated,
// at least once whole.
testing::AssertionResult isTheLoop(const std::vector<int16_t>& recording,
                                   const std::vector<int16_t>& loop) {
    size_t start = 0;
    while (start + deviceFrames <= recording.size() &&
           std::all_of(recording.begin() + start, recording.begin() + start + deviceFrames,
                       [](int16_t s) { return s == 0; })) {
        start += deviceFrames;
    }
    size_t matched = 0;
    while (start + matched < recording.size() &&
           recording[start + matched] == loop[matched % loop.size()]) {
        ++matched;
    }
    // A loop sample of 0 can match the silence after the stop; that starts at a buffer's edge.
    const size_t sounded = matched / deviceFrames * deviceFrames;
    for (size_t i = start + sounded; i < recording.size(); ++i) {
        if (recording[i] != 0) {
            return testing::AssertionFailure()
                   << "recorded sample " << i << " is " << recording[i] << ", loop sample "
                   << (i - start) % loop.size() << " is " << loop[(i - start) % loop.size()];
        }
    }
    if (sounded < loop.size()) {
        return testing::AssertionFailure()
               << "only " << sounded << " of the loop's " << loop.size() << " samples sounded";
    }
    return testing::AssertionSuccess() << sounded << " samples sounded";
}

struct PlayCase {
    const char* name;
    int32_t waveType;
    const char* freq;
    bool preview; // with an input file and the modulator's settings
    int signal;   // what ends it; 0: --seconds 1
    int status;
    bool exact = false; // with --exact: the window's loops with its "Exact pitch" box ticked
};

void PrintTo(const PlayCase& row, std::ostream* out) {
    *out << row.name;
}

class PlayTest : public testing::TestWithParam<PlayCase> {
  protected:
    TempFolder folder;
    const std::string input = folder.file("in.wav");
    const std::string capture = folder.file("card.raw");
    // One millisecond a device buffer: some twenty times faster than the card would take them.
    const Environment disk{
        {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", capture}, {"SDL_DISKAUDIODELAY", "1"}};
};

TEST_P(PlayTest, SoundsTheWindowsLoopUntilItEnds) {
    const PlayCase& c = GetParam();
    std::vector<std::string> arguments{"play", "--wave", waveNames[c.waveType], "--freq", c.freq};
    std::vector<int16_t> loop;
    const Pitch pitch = pitchFor(c.exact);
    if (c.exact) {
        arguments.push_back("--exact");
    }
    if (c.preview) {
        writeWav(input, varietyOfSamples(30000));
        arguments.insert(arguments.end(), {"--gate", "-20", "--mix", "70", input});
        loop = previewLoop(input, c.waveType, std::stof(c.freq), -20.0f, 70, pitch);
    } else {
        loop = playLoop(c.waveType, std::stof(c.freq), pitch);
    }
    ASSERT_FALSE(loop.empty());
    if (c.exact && !c.preview) {
        EXPECT_EQ(loop, renderExactDirect(c.waveType, std::stoi(c.freq), 44100));
    }
    // Else its start could not be told from the silence before it.
    ASSERT_TRUE(
        std::any_of(loop.begin(), loop.begin() + deviceFrames, [](int16_t s) { return s; }));
    if (c.signal == 0) {
        arguments.insert(arguments.end(), {"--seconds", "1"});
    }

    RenderProcess render(arguments, disk);
    if (c.signal != 0) {
        // Once the loop has gone round twice, whatever silence came before it.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (readDiskCapture(capture).size() < 2 * loop.size() + 16 * deviceFrames &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        render.signal(c.signal);
    }
    const RenderRun run = render.wait();
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(withoutDiskNotices(run.err), "");
    EXPECT_TRUE(isTheLoop(readDiskCapture(capture), loop));
}

INSTANTIATE_TEST_SUITE_P(
    RenderCommand, PlayTest,
    testing::Values(PlayCase{"Square1000HzForASecond", 2, "1000", false, 0, 0},
                    PlayCase{"Sine440HzForASecond", 0, "440", false, 0, 0},
                    PlayCase{"Sawtooth13HzUntilCtrlC", 1, "13", false, SIGINT, 130},
                    PlayCase{"Square5000HzUntilSigterm", 2, "5000", false, SIGTERM, 143},
                    PlayCase{"PreviewForASecond", 0, "440", true, 0, 0},
                    PlayCase{"PreviewUntilCtrlC", 2, "97", true, SIGINT, 130},
                    PlayCase{"Sine440HzUntilTheTerminalCloses", 0, "440", false, SIGHUP, 129},
                    PlayCase{"ExactSine1000HzForASecond", 0, "1000", false, 0, 0, true},
                    PlayCase{"ExactSquare5000HzUntilCtrlC", 2, "5000", false, SIGINT, 130, true},
                    PlayCase{"ExactPreviewForASecond", 1, "3000", true, 0, 0, true}),
    [](const testing::TestParamInfo<PlayCase>& info) { return std::string(info.param.name); });

TEST(PlayCommand, WithoutASoundOutputItSaysSoAndFails) {
    const RenderRun run = runRender({"play", "--wave", "sine", "--freq", "440", "--seconds", "1"},
                                    {{"SDL_AUDIODRIVER", "no-such-driver"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("quavon-render: Can't initialize the sound output! Sound Functions "
                            "will be disabled. (",
                            0),
              0u)
        << run.err;
    EXPECT_NE(run.err.find("no-such-driver"), std::string::npos) << run.err; // SDL's reason
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;            // on one line
    EXPECT_EQ(run.out, "");
}

TEST(PlayCommand, AnOutputLostWhileItSoundsStopsItWithTheWindowsMessage) {
    // Every write to the "card" fails, as on a sound server that has gone away.
    // The time limit only bounds a failure of the test.
    const RenderRun run =
        runRender({"play", "--wave", "sine", "--freq", "440", "--seconds", "20"},
                  {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "/dev/full"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(withoutDiskNotices(run.err),
              "quavon-render: The sound output was lost! The sound has stopped. (SDL: the output "
              "stream of disk was disconnected.)\n");
}

// "-" takes the recording from standard input: the loop of the same file.
TEST(PlayCommand, DashPlaysTheRecordingFromStandardInput) {
    TempFolder folder;
    // In FLAC, which can only come through a pipe read whole; the loop is that of the WAV file.
    const std::string input = folder.file("take.flac");
    writeSoundFile(input, varietyOfSamples(20000), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    writeWav(folder.file("take.wav"), varietyOfSamples(20000));
    const std::string capture = folder.file("card.raw");
    const std::string line = "cat '" + input + "' | SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                             capture + "' SDL_DISKAUDIODELAY=1 '" + QUAVON_RENDER_PROGRAM +
                             "' play --wave square --freq 97 --gate -20 --mix 70 - --seconds 1" +
                             " 2>/dev/null";
    EXPECT_EQ(std::system(line.c_str()), 0);
    EXPECT_TRUE(isTheLoop(readDiskCapture(capture),
                          previewLoop(folder.file("take.wav"), Square, 97.0f, -20.0f, 70)));
}

// Preview takes only the shape of the sound output; so does play with an input.
TEST(PlayCommand, AnInputOfAnotherShapeIsRefusedAsPreviewRefusesIt) {
    TempFolder folder;
    const std::string input = folder.file("stereo.wav");
    writeSoundFile(input, varietyOfSamples(2000), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2);
    const RenderRun run =
        runRender({"play", "--wave", "sine", "--freq", "440", "--gate", "0", "--mix", "50", input,
                   "--seconds", "1"},
                  {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", folder.file("card.raw")}});
    std::string message = FileMessage::wrongShape;
    std::replace(message.begin(), message.end(), '\n', ' '); // one line on a terminal
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(withoutDiskNotices(run.err),
              "quavon-render: " + input + ": " + message + " (44100 Hz, 16-bit, 2 channels)\n");
}

} // namespace
