// SPDX-License-Identifier: MIT
// Play and Preview through a real sound server: a PulseAudio server of the test's own with a
// null sink, whose monitor gives back every sample played into it. The program runs as on a
// desktop, with no SDL driver named, so SDL chooses its backend itself.

#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

#include "DesktopSession.h"
#include "Modulation.h"
#include "Oscillator.h"
#include "Rendering.h"
#include "SoundFixtures.h"
#include "SoundServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const QString playLampOff = QStringLiteral(QUAVON_ICON_DIR "/132.png");
const QString previewLampOff = QStringLiteral(QUAVON_ICON_DIR "/160.png");

std::vector<int16_t> toneLoop(int32_t waveType, float frequencyHz,
                              Pitch pitch = Pitch::WholeSamplePeriod) {
    std::vector<int16_t> loop(static_cast<size_t>(loopLength(frequencyHz, pitch)));
    OscillatorRendering(waveType, frequencyHz, pitch).render(loop);
    return loop;
}

// `count` samples of `loop` played round and round, from its first sample that is not 0: a
// recording of the monitor is aligned at its first sound the same way.
std::vector<int16_t> heardFromFirstSound(const std::vector<int16_t>& loop, size_t count) {
    const auto first = std::find_if(loop.begin(), loop.end(), [](int16_t s) { return s != 0; });
    EXPECT_NE(first, loop.end()) << "a silent loop cannot be aligned";
    const size_t start = first == loop.end() ? 0 : size_t(first - loop.begin());
    std::vector<int16_t> heard(count);
    for (size_t i = 0; i < count; ++i)
        heard[i] = loop[(start + i) % loop.size()];
    return heard;
}

// A short recording that the gate opens and closes on, beginning in silence: the preview's
// loop then starts with zeros, as real takes do.
std::vector<int16_t> takeWithPauses(size_t frames) {
    std::vector<int16_t> samples = varietyOfSamples(frames);
    std::fill_n(samples.begin(), 300, int16_t(0));
    return samples;
}

class SoundServerSession : public DesktopSession {
  protected:
    void SetUp() override {
        server = std::make_unique<SoundServer>();
        DesktopSession::SetUp();
    }

    void TearDown() override {
        DesktopSession::TearDown();
        recording.reset();
        server.reset();
    }

    void adjustEnvironment(QProcessEnvironment& environment) const override {
        if (server)
            server->addTo(environment);
    }

    // Waits until the server holds exactly `count` playback streams; on a server of the
    // test's own, every one is the program's.
    void waitForStreams(qsizetype count) {
        const auto deadline = Clock::now() + 10s;
        qsizetype held = 0;
        while ((held = server->sinkInputs().size()) != count) {
            ASSERT_LT(Clock::now(), deadline)
                << held << " streams are open where " << count << " should be";
            std::this_thread::sleep_for(5ms);
        }
    }

    void startRecording() { recording = std::make_unique<MonitorRecording>(*server); }

    // Plays `loop` a little more than once round, through the monitor.
    void expectHeard(const std::vector<int16_t>& loop) {
        const size_t count = loop.size() + loop.size() / 4;
        EXPECT_TRUE(sameSamples(recording->waitForSound(count), heardFromFirstSound(loop, count)));
    }

    std::unique_ptr<SoundServer> server;
    std::unique_ptr<MonitorRecording> recording;
};

struct Tone {
    const char* name;
    int32_t waveType;
    int frequencyHz;
    bool exact = false; // the "Exact pitch" box ticked in the profile
};

void PrintTo(const Tone& tone, std::ostream* out) {
    *out << tone.name;
}

class E2eServerPlay : public SoundServerSession, public testing::WithParamInterface<Tone> {};

TEST_P(E2eServerPlay, SoundsTheExactLoopAndHoldsAStreamOnlyWhileSounding) {
    const Tone& tone = GetParam();
    writeProfile({{"Zeb Info/zebWaveType", QString::number(tone.waveType)},
                  {"Zeb Info/zebFreq", QString::number(tone.frequencyHz)},
                  {"Zeb Info/zebExactPitch", tone.exact ? "1" : "0"}});
    start();
    startRecording();
    waitForStreams(0); // idle: the trial of the output at start-up is over
    waitForFocus(mainWindow);
    keys({"alt+p"});
    expectHeard(toneLoop(tone.waveType, float(tone.frequencyHz), pitchFor(tone.exact)));
    waitForStreams(1);
    waitForFocus(mainWindow);
    keys({"alt+p"});
    waitForStreams(0);
    quit();
    waitForStreams(0);
}

INSTANTIATE_TEST_SUITE_P(, E2eServerPlay,
                         testing::Values(Tone{"Sine440", Sine, 440},
                                         Tone{"Square5000", Square, 5000},
                                         Tone{"Sawtooth13", Sawtooth, 13},
                                         Tone{"ExactPitchSine1000", Sine, 1000, true},
                                         Tone{"ExactPitchSquare5000", Square, 5000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

using E2eServerStream = SoundServerSession;

// A desktop's volume control lists the stream by these properties: no anonymous "Audio
// Stream", but the program's name, a role and the icon of its desktop entry.
TEST_F(E2eServerStream, IsNamedQuavonWithARoleAndTheProgramsIcon) {
    start();
    waitForStreams(0);
    waitForFocus(mainWindow);
    keys({"alt+p"});
    waitForStreams(1);
    const std::vector<std::map<QString, QString>> streams = server->sinkInputProperties();
    ASSERT_EQ(streams.size(), 1u);
    const std::pair<const char*, const char*> expected[] = {
        {"media.name", "Quavon"},
        {"application.name", "Quavon"},
        {"media.role", "music"},
        {"application.icon_name", "org.quavon.Quavon"},
    };
    for (const auto& [key, value] : expected) {
        const auto found = streams[0].find(QString::fromLatin1(key));
        EXPECT_EQ(found == streams[0].end() ? std::string("(none)") : found->second.toStdString(),
                  value)
            << key;
    }
    keys({"alt+p"});
    waitForStreams(0);
    quit();
}

using E2eServerBuffering = SoundServerSession;

// How much the server holds of the one stream open, in milliseconds: near the top of many looks
// (four in five below it), where it is filled up to the target length it was asked for, without
// the odd look that catches a fill larger than the rest.
double bufferedMilliseconds(const SoundServer& server) {
    std::vector<double> looks;
    while (looks.size() < 40) {
        const std::vector<double> latencies = server.sinkInputBufferLatencies();
        EXPECT_EQ(latencies.size(), 1u);
        if (latencies.size() != 1)
            return 0;
        looks.push_back(latencies[0] / 1000);
        std::this_thread::sleep_for(7ms);
    }
    std::nth_element(looks.begin(), looks.begin() + 32, looks.end());
    return looks[32];
}

// quavon-render play asks the server for the buffering the window asks for, so that the server
// (PipeWire's graph above all) runs the stream at the same periods; a latency the user chose
// stays theirs.
TEST_F(E2eServerBuffering, PlayOnTheCommandLineIsBufferedAsTheWindowsPlay) {
    start();
    waitForStreams(0);
    waitForFocus(mainWindow);
    keys({"alt+p"});
    waitForStreams(1);
    const double window = bufferedMilliseconds(*server);
    keys({"alt+p"});
    waitForStreams(0);
    quit();

    // The stream that sounds, not the one quavon-render opens and closes to try the output.
    auto bufferedForCommandLine = [&](const QProcessEnvironment& environment) {
        startRecording();
        QProcess render;
        render.setProcessEnvironment(environment);
        render.start(QStringLiteral(QUAVON_RENDER_BINARY),
                     {"play", "--wave", "sine", "--freq", "440", "--seconds", "60"});
        EXPECT_TRUE(render.waitForStarted());
        recording->waitForSound(4410);
        const double buffered = bufferedMilliseconds(*server);
        render.terminate();
        EXPECT_TRUE(render.waitForFinished(15000));
        EXPECT_EQ(render.exitCode(), 143) << render.readAllStandardError().toStdString();
        recording.reset();
        waitForStreams(0);
        return buffered;
    };
    // Without the window's request SDL's own asks for half as much.
    const double commandLine = bufferedForCommandLine(environment());
    EXPECT_GT(commandLine, window * 0.6);
    EXPECT_LT(commandLine, window * 1.4);

    QProcessEnvironment chosen = environment();
    chosen.insert(QStringLiteral("PULSE_LATENCY_MSEC"), QStringLiteral("12"));
    const double own = bufferedForCommandLine(chosen);
    EXPECT_LT(own, window * 0.6) << "window " << window << " ms";
}

using E2eServerPreview = SoundServerSession;

TEST_F(E2eServerPreview, SoundsTheModulatedInputInALoopUntilTheWindowCloses) {
    writeProfile({{"Zeb Info/zebWaveType", "2"},
                  {"Zeb Info/zebFreq", "700"},
                  {"Zeb Info/zebModGate", "30"},
                  {"Zeb Info/zebModMix", "60"}});
    const std::string input = path("take.wav");
    const std::vector<int16_t> take = takeWithPauses(15000);
    writeWav(input, take);
    std::vector<int16_t> loop(take.size());
    ModulationRun(Square, 700.0f, -30.0f, 60).process(take, loop);
    ASSERT_EQ(loop[0], 0);

    start();
    startRecording();
    waitForStreams(0);
    waitForFocus(mainWindow);
    keys({"alt+r"});
    answerFileDialog(QStringLiteral("Open"), input);
    // Three times round, to see it wrap more than once.
    const size_t count = 3 * loop.size();
    EXPECT_TRUE(sameSamples(recording->waitForSound(count), heardFromFirstSound(loop, count)));
    waitForStreams(1);
    quit(); // while it sounds
    waitForStreams(0);
}

enum class Sounding { Play, Preview };

void PrintTo(Sounding sounding, std::ostream* out) {
    *out << (sounding == Sounding::Play ? "Play" : "Preview");
}

class E2eServerLost : public SoundServerSession, public testing::WithParamInterface<Sounding> {};

TEST_P(E2eServerLost, AServerThatEndsStopsTheSoundWithOneMessageAndPlayWorksWhenItIsBack) {
    const std::string input = path("take.wav");
    writeWav(input, takeWithPauses(15000));
    start();
    const QRect window = geometry(mainWindow);
    startRecording();
    waitForFocus(mainWindow);
    if (GetParam() == Sounding::Play) {
        keys({"alt+p"});
    } else {
        keys({"alt+r"});
        answerFileDialog(QStringLiteral("Open"), input);
    }
    recording->waitForSound(4410);
    recording.reset();
    server->kill();

    const QString message = waitForWindow(QStringLiteral("Too bad..."));
    waitForWindowCount(2); // the main window and the one message
    screenshot(QStringLiteral("output-lost"));
    waitForFocus(message);
    keys({"Return"});
    waitUntilGone(message);
    waitForWindowCount(1);
    const QImage screen = screenshot(QStringLiteral("after-the-message"));
    EXPECT_TRUE(showsLamp(screen, window.topLeft() + playLamp, playLampOff));
    EXPECT_TRUE(showsLamp(screen, window.topLeft() + previewLamp, previewLampOff));

    server->start();
    startRecording();
    waitForFocus(mainWindow);
    keys({"alt+p"});
    expectHeard(toneLoop(Sine, 440.0f));
    waitForStreams(1);
    quit();
    waitForStreams(0);
}

INSTANTIATE_TEST_SUITE_P(, E2eServerLost, testing::Values(Sounding::Play, Sounding::Preview),
                         [](const auto& info) {
                             return std::string(info.param == Sounding::Play ? "Play" : "Preview");
                         });

// No server answers and the machine has no sound card: the program runs without sound.
class E2eNoSoundServer : public SoundServerSession {
  protected:
    void SetUp() override {
        SoundServerSession::SetUp();
        server->kill();
    }
};

TEST_F(E2eNoSoundServer, SaysSoOnceOverTheWindowAndNothingElseOnStderr) {
    start();
    const QString message = waitForWindow(QStringLiteral("Too bad..."));
    waitForWindowCount(2);
    const QRect main = geometry(mainWindow);
    const QRect box = geometry(message);
    screenshot(QStringLiteral("no-sound"));
    // Over the middle of the main window, not alone in a corner of the screen. (Qt centres it
    // allowing for a frame that a screen without a window manager does not draw.)
    EXPECT_LE(std::abs(box.center().x() - main.center().x()), main.width() / 6)
        << "box at " << box.x() << ", main window at " << main.x();
    EXPECT_LE(std::abs(box.center().y() - main.center().y()), main.height() / 6)
        << "box at " << box.y() << ", main window at " << main.y();
    waitForFocus(message);
    keys({"Return"});
    waitUntilGone(message);
    quit();
    EXPECT_FALSE(programOutput().contains(QStringLiteral("ALSA lib")))
        << programOutput().toStdString();
    EXPECT_EQ(programOutput(), QString());
}

// The server comes up only after the program, as in a race at log-in: the output is looked
// for again (every 2 s), and once it is there Play sounds.
TEST_F(E2eNoSoundServer, PlaySoundsOnceTheServerHasComeUp) {
    start();
    const QString message = waitForWindow(QStringLiteral("Too bad..."));
    waitForFocus(message);
    keys({"Return"});
    waitUntilGone(message);
    server->start();
    startRecording();
    const QPoint lamp = geometry(mainWindow).topLeft() + playLamp;
    const QString playLampOn = QStringLiteral(QUAVON_ICON_DIR "/131.png");
    // Play is off until the output is found; each press looks whether it has come on.
    const auto deadline = Clock::now() + 15s;
    for (bool lit = false; !lit;) {
        ASSERT_LT(Clock::now(), deadline) << "Play never came on";
        waitForFocus(mainWindow);
        keys({"alt+p"});
        for (const auto look = Clock::now() + 500ms; !lit && Clock::now() < look;)
            lit = showsLamp(screenshot(QStringLiteral("play-lamp")), lamp, playLampOn);
    }
    expectHeard(toneLoop(Sine, 440.0f));
    waitForWindowCount(1); // and no second message
    quit();
}

// The message can be shown while the window is still being set up, before its run starts: the
// program must still end when it is asked to, and save its settings.
TEST_F(E2eNoSoundServer, EndsOnSigtermWhileItSaysSo) {
    start();
    waitForWindow(QStringLiteral("Too bad..."));
    signalProgram(SIGTERM);
    waitForExit();
    EXPECT_EQ(readProfile(), defaultProfile());
}

} // namespace
