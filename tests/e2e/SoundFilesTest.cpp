// SPDX-License-Identifier: MIT
// Play, Export..., Select... and Modulate... through the real window and the real file dialogs,
// checked against the signal engine's own rendering and modulation.

#include <sndfile.h>

#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "DesktopSession.h"
#include "Modulation.h"
#include "Oscillator.h"
#include "Rendering.h"
#include "SoundFixtures.h"

namespace {

using namespace std::chrono_literals;

const QString playLampOn = QStringLiteral(QUAVON_ICON_DIR "/131.png");
const QString playLampOff = QStringLiteral(QUAVON_ICON_DIR "/132.png");

std::vector<int16_t> rendering(int32_t waveType, float frequencyHz, size_t samples) {
    std::vector<int16_t> out(samples);
    OscillatorRendering(waveType, frequencyHz).render(out);
    return out;
}

// A recording less the silence the device plays while it waits to start and while it stops.
std::vector<int16_t> withoutSilenceAround(std::vector<int16_t> samples) {
    while (!samples.empty() && samples.back() == 0)
        samples.pop_back();
    const auto first = std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s; });
    samples.erase(samples.begin(), first);
    return samples;
}

using E2ePlay = DesktopSession;

TEST_F(E2ePlay, SoundsTheLoopUntilPressedAgain) {
    const std::vector<int16_t> loop = rendering(Sine, 440.0f, size_t(loopLength(440.0f)));
    ASSERT_EQ(loop.size(), 44000u); // 440 whole periods of 100 samples
    EXPECT_EQ(loop[0], 1026);
    EXPECT_EQ(loop[1], 2048);
    EXPECT_EQ(loop[2], 3063);
    EXPECT_EQ(loop.back(), 0);

    start();
    const QPoint lamp = geometry(mainWindow).topLeft() + playLamp;
    const std::string recording = path("sound.raw");
    waitForFocus(mainWindow);
    keys({"alt+p"});
    waitForScreen(QStringLiteral("playing"),
                  [&](const QImage& screen) { return showsLamp(screen, lamp, playLampOn); });
    // The device records silence while it waits to start, then the loop: let it go round a
    // few times.
    ASSERT_TRUE(waitForSound([&] { return readDiskCapture(recording); }, 3 * loop.size(), 15s))
        << "the loop is not being played";
    keys({"Return"}); // Play is the default button (and has the focus after its mnemonic)
    waitForScreen(QStringLiteral("stopped"),
                  [&](const QImage& screen) { return showsLamp(screen, lamp, playLampOff); });
    const size_t recordedWhenStopped = readDiskCapture(recording).size();
    quit();

    const std::vector<int16_t> recorded = readDiskCapture(recording);
    EXPECT_EQ(recorded.size(), recordedWhenStopped) << "the sound went on after the second press";
    const std::vector<int16_t> played = withoutSilenceAround(recorded);
    ASSERT_GE(played.size(), 3 * loop.size());
    EXPECT_TRUE(sameSamples(played, repeated(loop, played.size())));
}

struct ExportCase {
    const char* name;
    Profile profile;
    const char* typedName;
    const char* writtenName; // a name typed without an extension gets ".wav"
    int32_t waveType;
    float frequencyHz;
    uint32_t seconds;
    qint64 fileBytes;
    std::vector<int16_t> opening; // the first samples, worked out by hand
};

void PrintTo(const ExportCase& c, std::ostream* out) {
    *out << c.name;
}

class E2eExport : public DesktopSession, public testing::WithParamInterface<ExportCase> {};

TEST_P(E2eExport, WritesTheOscillatorThroughTheFileDialog) {
    const ExportCase& c = GetParam();
    writeProfile(c.profile);
    start();
    waitForFocus(mainWindow);
    keys({"alt+e"});
    answerFileDialog(QStringLiteral("Save As"), path(c.typedName));
    const std::string written = path(c.writtenName);
    waitForSoundFile(written, c.seconds * 44100);
    quit();

    EXPECT_EQ(QFileInfo(QString::fromStdString(written)).size(), c.fileBytes);
    const SoundFile file = readSoundFile(written);
    EXPECT_EQ(file.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(file.sampleRate, 44100);
    EXPECT_EQ(file.channels, 1);
    EXPECT_TRUE(sameSamples(file.samples, rendering(c.waveType, c.frequencyHz, c.seconds * 44100)));
    ASSERT_GE(file.samples.size(), c.opening.size());
    EXPECT_EQ(std::vector<int16_t>(file.samples.begin(), file.samples.begin() + c.opening.size()),
              c.opening);
}

INSTANTIATE_TEST_SUITE_P(
    , E2eExport,
    testing::Values(ExportCase{"DefaultsThreeSecondsOfSine",
                               {},
                               "sine",
                               "sine.wav",
                               Sine,
                               440.0f,
                               3,
                               264644,
                               {1026, 2048, 3063}},
                    // Period 8: indices 1 to 3 high, 4 to 7 low, then 0 high again.
                    ExportCase{"OneSecondOfSquareFromTheProfile",
                               {{"Zeb Info/zebWaveType", "2"},
                                {"Zeb Info/zebFreq", "5000"},
                                {"Zeb Info/zebSaveLength", "1"}},
                               "square.wav",
                               "square.wav",
                               Square,
                               5000.0f,
                               1,
                               88244,
                               {16384, 16384, 16384, -16384, -16384, -16384, -16384, 16384}}),
    [](const auto& info) { return std::string(info.param.name); });

// Input that opens and closes the gate: near-silence about the thresholds of -80 dB (3) and
// -40 dB (327), a loud tone, noise over the full range and full-scale extremes, in stretches
// of 0.05 s.
std::vector<int16_t> inputSignal(size_t frames) {
    std::vector<int16_t> samples(frames);
    uint32_t noise = 12345;
    for (size_t i = 0; i < frames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const int sign = i % 2 ? 1 : -1;
        switch ((i / 2205) % 5) {
        case 0:
            samples[i] = static_cast<int16_t>(sign * static_cast<int>(noise >> 30) * 2); // 0..6
            break;
        case 1:
            samples[i] = static_cast<int16_t>(sign * (320 + static_cast<int>(noise >> 28)));
            break;
        case 2:
            samples[i] = static_cast<int16_t>(20000.0 * std::sin(0.05 * double(i)));
            break;
        case 3:
            samples[i] = static_cast<int16_t>(noise >> 16);
            break;
        default:
            samples[i] = sign > 0 ? 32767 : -32768;
        }
    }
    return samples;
}

struct ModulateCase {
    const char* name;
    Profile profile;
    bool selectFirst; // else Modulate... asks for the input itself
    uint32_t inputSeconds;
    bool catchProgress; // an input long enough to photograph the progress window
    int32_t waveType;
    float frequencyHz;
    float gateDb;
    uint32_t mixPercent;
};

void PrintTo(const ModulateCase& c, std::ostream* out) {
    *out << c.name;
}

class E2eModulate : public DesktopSession, public testing::WithParamInterface<ModulateCase> {};

// Whether a screenshot shows the progress window drawn, with its bar begun: the window's
// background as the main window's, and the bar's chunk in the highlight colour at its left end.
bool showsProgress(const QImage& screen, const QRect& progress, const QRect& main) {
    if (screen.pixel(progress.topLeft() + QPoint(3, 3)) !=
        screen.pixel(main.topLeft() + QPoint(3, 3)))
        return false;
    const QRgb chunk = screen.pixel(progress.topLeft() + QPoint(22, 30));
    return qBlue(chunk) > qRed(chunk) + 60;
}

TEST_P(E2eModulate, WritesTheModulatedInputThroughTheFileDialogs) {
    const ModulateCase& c = GetParam();
    writeProfile(c.profile);
    const std::string input = path("input.wav");
    const std::string output = path("output.wav");
    const std::vector<int16_t> inputSamples = inputSignal(size_t(c.inputSeconds) * 44100);
    writeWav(input, inputSamples);

    start();
    waitForFocus(mainWindow);
    if (c.selectFirst) {
        keys({"alt+s"});
        answerFileDialog(QStringLiteral("Open"), input);
        screenshot(QStringLiteral("input-chosen"));
        waitForFocus(mainWindow);
        keys({"alt+m"});
    } else {
        keys({"alt+m"});
        answerFileDialog(QStringLiteral("Open"), input);
    }
    if (c.catchProgress) {
        const QString dialog = waitForWindow(QStringLiteral("Save As"));
        waitForFocus(dialog);
        type(QString::fromStdString(output));
        keys({"Return"});
        const QString progress = waitForWindow(QStringLiteral("Boring..."));
        const QRect main = geometry(mainWindow);
        // The job does not wait for anyone: hold it still for each look, until one shows the
        // window drawn.
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        for (;;) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "the progress window never showed";
            pauseProgram();
            const QImage screen = screenshot(QStringLiteral("progress-window"));
            const bool shown = showsProgress(screen, geometry(progress), main);
            resumeProgram();
            if (shown)
                break;
            std::this_thread::sleep_for(2ms);
        }
    } else {
        answerFileDialog(QStringLiteral("Save As"), output);
    }
    waitForSoundFile(output, inputSamples.size());
    quit();

    std::vector<int16_t> expected(inputSamples.size());
    ModulationRun(c.waveType, c.frequencyHz, c.gateDb, c.mixPercent)
        .process(inputSamples, expected);
    const SoundFile file = readSoundFile(output);
    EXPECT_EQ(file.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(file.sampleRate, 44100);
    EXPECT_EQ(file.channels, 1);
    EXPECT_TRUE(sameSamples(file.samples, expected));
}

INSTANTIATE_TEST_SUITE_P(
    , E2eModulate,
    testing::Values(
        ModulateCase{"SelectedInputWithTheDefaults", {}, true, 600, true, Sine, 440.0f, -80.0f, 50},
        ModulateCase{"InputAskedForFirstWithSettingsFromTheProfile",
                     {{"Zeb Info/zebWaveType", "1"},
                      {"Zeb Info/zebFreq", "1000"},
                      {"Zeb Info/zebModGate", "40"},
                      {"Zeb Info/zebModMix", "30"}},
                     false,
                     2,
                     false,
                     Sawtooth,
                     1000.0f,
                     -40.0f,
                     30}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
