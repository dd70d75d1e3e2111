// SPDX-License-Identifier: MIT
// Exact pitch and the typed frequency through the real window under openbox: with the box
// ticked, Play's loop (SDL's disk driver), Export... and Modulate... are the exact tone and the
// very bytes of quavon-render --exact; without it, today's bytes. Alt+X is stored; F2, digits
// and Return set the frequency; Escape in the editor leaves the program running.

#include <QProcess>
#include <chrono>
#include <optional>
#include <thread>

#include "AccessibleTree.h"
#include "DesktopSession.h"
#include "DirectFormula.h"
#include "Modulation.h"
#include "Oscillator.h"
#include "Rendering.h"
#include "SoundFixtures.h"
#include "SoundRecordings.h"

namespace {

using namespace std::chrono_literals;

const QString playLampOn = QStringLiteral(QUAVON_ICON_DIR "/131.png");
const QString playLampOff = QStringLiteral(QUAVON_ICON_DIR "/132.png");

// quavon-render run to its end; fails the test when it does not succeed.
void render(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(QUAVON_RENDER_BINARY), arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

class E2eExactPitch : public DesktopSession, public testing::WithParamInterface<bool> {
  protected:
    void waitForLamp(const QString& icon) {
        const QPoint lamp = geometry(mainWindow).topLeft() + playLamp;
        waitForScreen(QStringLiteral("lamp"),
                      [&](const QImage& screen) { return showsLamp(screen, lamp, icon); });
    }
};

// Sine at 1000 Hz (a 44-sample period without the box), gate -20 dB, 70 % wet, one second.
TEST_P(E2eExactPitch, PlayExportAndModulateAreTheToneTheBoxChooses) {
    const bool exact = GetParam();
    writeProfile({{"Zeb Info/zebFreq", "1000"},
                  {"Zeb Info/zebSaveLength", "1"},
                  {"Zeb Info/zebModGate", "20"},
                  {"Zeb Info/zebModMix", "70"},
                  {"Zeb Info/zebExactPitch", exact ? "1" : "0"}});
    const std::string input = path("take.wav");
    const std::vector<int16_t> samples = varietyOfSamples(30000); // the gate opens and closes
    writeWav(input, samples);
    const Pitch pitch = pitchFor(exact);
    std::vector<int16_t> loop(static_cast<size_t>(loopLength(1000.0f, pitch)));
    OscillatorRendering(Sine, 1000.0f, pitch).render(loop);
    ASSERT_EQ(loop.size(), exact ? 44100u : 44000u);

    start();
    waitForFocus(mainWindow);
    keys({"alt+p"});
    waitForLamp(playLampOn);
    // Three times round from its first sound, after the silence the device plays at the start.
    const std::optional<std::vector<int16_t>> played =
        waitForSound([&] { return readDiskCapture(path("sound.raw")); }, 3 * loop.size(), 15s);
    ASSERT_TRUE(played) << "the loop is not being played";
    keys({"Return"}); // Play has the focus after its mnemonic
    waitForLamp(playLampOff);
    keys({"alt+s"});
    answerFileDialog(QStringLiteral("Open"), input);
    waitForFocus(mainWindow);
    keys({"alt+m"});
    answerFileDialog(QStringLiteral("Save As"), path("gated.wav"));
    waitForSoundFile(path("gated.wav"), samples.size());
    waitForFocus(mainWindow);
    keys({"alt+e"});
    answerFileDialog(QStringLiteral("Save As"), path("tone.wav"));
    waitForSoundFile(path("tone.wav"), 44100);
    quit();
    EXPECT_EQ(readProfile().at("Zeb Info/zebExactPitch"), exact ? "1" : "0");

    EXPECT_TRUE(sameSamples(*played, repeated(loop, played->size())));

    // The files are the definition's, and quavon-render's to the byte.
    const std::vector<int16_t> tone =
        exact ? renderExactDirect(Sine, 1000, 44100) : renderDirect(Sine, 1000.0f, 44100);
    EXPECT_TRUE(sameSamples(readSoundFile(path("tone.wav")).samples, tone));
    EXPECT_TRUE(sameSamples(std::vector<int16_t>(tone.begin(), tone.begin() + loop.size()), loop));
    const std::vector<int16_t> gated = exact ? modulateExactDirect(Sine, 1000, -20.0f, 70, samples)
                                             : modulateDirect(Sine, 1000.0f, -20.0f, 70, samples);
    EXPECT_TRUE(sameSamples(readSoundFile(path("gated.wav")).samples, gated));

    QStringList toneArguments{"tone",   "--wave", "sine",
                              "--freq", "1000",   "--seconds",
                              "1",      "-o",     QString::fromStdString(path("render-tone.wav"))};
    QStringList modulateArguments{"modulate", "--wave",
                                  "sine",     "--freq",
                                  "1000",     "--gate",
                                  "-20",      "--mix",
                                  "70",       QString::fromStdString(input),
                                  "-o",       QString::fromStdString(path("render-gated.wav"))};
    if (exact) {
        toneArguments << "--exact";
        modulateArguments << "--exact";
    }
    render(toneArguments);
    render(modulateArguments);
    EXPECT_TRUE(readBytes(path("render-tone.wav")) == readBytes(path("tone.wav")));
    EXPECT_TRUE(readBytes(path("render-gated.wav")) == readBytes(path("gated.wav")));
}

INSTANTIATE_TEST_SUITE_P(, E2eExactPitch, testing::Values(true, false), [](const auto& info) {
    return std::string(info.param ? "BoxTicked" : "BoxClear");
});

using E2eExactPitchKeys = DesktopSession;

TEST_F(E2eExactPitchKeys, AltXIsStored) {
    start();
    waitForFocus(mainWindow);
    keys({"alt+x"});
    quit();
    EXPECT_EQ(readProfile().at("Zeb Info/zebExactPitch"), "1");
    // And loaded: the next run clears it again with the same key.
    start();
    waitForFocus(mainWindow);
    keys({"alt+x"});
    quit();
    EXPECT_EQ(readProfile().at("Zeb Info/zebExactPitch"), "0");
}

// The readout keeps its text; resting the pointer on it shows what sounds, in a tooltip, which
// is read here as a screen reader reads it.
using E2eExactPitchTooltip = ScreenReaderSession;

TEST_F(E2eExactPitchTooltip, TheReadoutsTooltipShowsTheSoundingFrequency) {
    writeProfile({{"Zeb Info/zebFreq", "5000"}});
    start();
    waitForFocus(mainWindow);
    movePointer(mainWindow, middleOf(92, 47, 38, 8));
    waitForWindowCount(2); // the tooltip, a window of its own
    screenshot(QStringLiteral("readout-tooltip"));
    // 5000 Hz has a whole-sample period of 8 samples: 5512.5 Hz sounds.
    const AccessibleTree shown =
        readTreeUntil(QStringLiteral("atspi-tree-tooltip.txt"), [](const AccessibleTree& t) {
            return findNode(t, QStringLiteral("tool tip"),
                            QStringLiteral("5000.00 Hz, sounds at 5512.50 Hz")) != nullptr;
        });
    EXPECT_NE(find(shown, QStringLiteral("label"), QStringLiteral("5000.00 Hz")), nullptr);
    movePointer(mainWindow, middleOf(140, 7, 50, 14)); // away, onto Quit
    waitForWindowCount(1);
    // With exact pitch there is nothing to add, and no tooltip.
    keys({"alt+x"});
    movePointer(mainWindow, middleOf(92, 47, 38, 8));
    std::this_thread::sleep_for(1500ms); // a tooltip shows after some 700 ms
    waitForWindowCount(1);
    const AccessibleTree exact = readTree(QStringLiteral("atspi-tree-exact.txt"));
    EXPECT_NE(find(exact, QStringLiteral("label"), QStringLiteral("5000.00 Hz")), nullptr);
    for (const AccessibleNode& node : exact)
        EXPECT_NE(node.role, QStringLiteral("tool tip")) << node.name.toStdString();
    quit();
}

TEST_F(E2eExactPitchKeys, F2DigitsAndReturnSetTheFrequencyAndEscapeLeavesTheProgramRunning) {
    writeProfile({{"Zeb Info/zebExactPitch", "1"}});
    start();
    waitForFocus(mainWindow);
    const QPoint lamp = geometry(mainWindow).topLeft() + playLamp;
    keys({"Tab", "F2"}); // the frequency slider, then its editor
    type(QStringLiteral("1000"));
    screenshot(QStringLiteral("exact-pitch-editor"));
    keys({"Return"});
    ASSERT_TRUE(stillRunning(150));
    // Return set the frequency and pressed no Play.
    EXPECT_TRUE(showsLamp(screenshot(QStringLiteral("after-return")), lamp, playLampOff));

    // Escape puts the readout back and does not end the program.
    keys({"F2"});
    type(QStringLiteral("77"));
    keys({"Escape"});
    ASSERT_TRUE(stillRunning(300)) << "Escape in the editor ended the program";

    // Text out of range: the message, and the frequency stays.
    keys({"F2"});
    type(QStringLiteral("6000"));
    keys({"Return"});
    const QString message = waitForWindow(QStringLiteral("Too bad..."));
    screenshot(QStringLiteral("frequency-refused"));
    waitForFocus(message);
    keys({"Return"});
    waitUntilGone(message);
    ASSERT_TRUE(stillRunning(150));
    quit();
    EXPECT_EQ(readProfile().at("Zeb Info/zebFreq"), "1000");
}

} // namespace
