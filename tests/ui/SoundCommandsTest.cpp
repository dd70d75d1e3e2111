// SPDX-License-Identifier: MIT
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <chrono>

#include "DialogFixture.h"
#include "Oscillator.h"
#include "Rendering.h"
#include "ResourceIds.h"
#include "ScopedEnvironment.h"
#include "TestSupport.h"

namespace {

using namespace Res;

class SoundCommands : public DialogTest {
  protected:
    void press(int button) { control<QPushButton>(button)->click(); }

    // The lamp's pixels as the window shows them now, against the lamp pictures.
    bool lampLit(QPoint place, int onIcon) {
        const QImage shown = dialog.grab(QRect(place, QSize(16, 16))).toImage();
        const QImage lit = QImage(QStringLiteral(":/icons/%1.png").arg(onIcon));
        // The middle of a lamp is opaque, so the window shows exactly the picture's colour there.
        return shown.pixel(9, 9) == lit.pixel(9, 9);
    }
    bool playLampLit() { return lampLit({212, 64}, playLampOn); }
    bool previewLampLit() { return lampLit({212, 227}, previewLampOn); }

    // Play on a "card" every write to which fails, as when the sound server has gone away, and
    // waits until the window has stopped it (or gives up after a while).
    void playUntilTheOutputIsLost() {
        {
            const ScopedEnvironment cardFull{{"SDL_DISKAUDIOFILE", "/dev/full"}};
            press(playButton);
        }
        ASSERT_TRUE(dialog.playing);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (dialog.playing && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    static std::vector<int16_t> expectedLoop(int32_t waveType, float hz) {
        std::vector<int16_t> loop(static_cast<size_t>(loopLength(hz)));
        OscillatorRendering(waveType, hz).render(loop);
        return loop;
    }
};

TEST_F(SoundCommands, PlaySoundsTheLoopFromItsFirstSampleWithSeamlessWraps) {
    const struct {
        const char* name;
        int radio;
        int position;
        size_t length;
        std::vector<int16_t> head;
    } tones[] = {
        {"440 Hz sine", sineRadio, 44000, 44000, {1026, 2048, 3063}},
        {"440 Hz square", squareRadio, 44000, 44000, {16384, 16384, 16384}},
        {"5000 Hz square",
         squareRadio,
         500000,
         40000,
         {16384, 16384, 16384, -16384, -16384, -16384, -16384, 16384}},
    };
    open();
    for (const auto& tone : tones) {
        SCOPED_TRACE(tone.name);
        control<QRadioButton>(tone.radio)->click();
        control<QSlider>(frequencySlider)->setValue(tone.position);
        press(playButton);
        ASSERT_TRUE(dialog.playing);
        const std::vector<int16_t> sound = recordedSound(3 * tone.length + 123);
        press(playButton);
        ASSERT_FALSE(dialog.playing);

        const std::vector<int16_t> loop = expectedLoop(dialog.waveType, dialog.frequencyHz);
        ASSERT_EQ(loop.size(), tone.length);
        EXPECT_TRUE(std::equal(tone.head.begin(), tone.head.end(), loop.begin()));
        EXPECT_TRUE(sameSamples(sound, repeated(loop, sound.size())));
    }
    EXPECT_EQ(expectedLoop(Sine, 440.0f).back(), 0); // the loop ends on index 0
}

TEST_F(SoundCommands, WhilePlayingOnlyTheControlsThatKeepTheLoopTrueAreEnabled) {
    open();
    EXPECT_FALSE(playLampLit());
    EXPECT_FALSE(previewLampLit());
    press(playButton);
    EXPECT_TRUE(playLampLit());
    EXPECT_FALSE(previewLampLit());
    EXPECT_EQ(enabledControls(),
              (std::vector<int>{quitButton, aboutButton, exportButton, modulateButton, playButton,
                                gateSlider, mixSlider, lengthBox, lengthSpin}));
    press(playButton);
    EXPECT_FALSE(playLampLit());
    EXPECT_EQ(enabledControls().size(), 15u);
    EXPECT_TRUE(boxes.errors.isEmpty());
}

TEST_F(SoundCommands, BackToIdleARepaintPutsTheStoredLengthAndWaveBack) {
    open();
    press(playButton);
    // Put into the box by the program, not typed: a repaint puts the stored length back. (What
    // the user types stays until the box is checked: ParameterControls tests that.)
    control<QLineEdit>(lengthBox)->setText("7");
    press(playButton);
    control<QLineEdit>(lengthBox)->setText("8");
    dialog.onPaint();
    EXPECT_EQ(control<QLineEdit>(lengthBox)->text(), "3");
    EXPECT_TRUE(control<QRadioButton>(sineRadio)->isChecked());
}

TEST_F(SoundCommands, AHiddenWaveTypePlaysSilenceWithTheLampLit) {
    dialog.waveType = Triangle;
    open();
    press(playButton);
    EXPECT_TRUE(dialog.playing);
    EXPECT_TRUE(playLampLit());
    const std::vector<int16_t> recorded = recordedSamples(3 * 44000);
    press(playButton);
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), 0), std::ptrdiff_t(recorded.size()));
}

TEST_F(SoundCommands, EachPlayBuildsItsLoopFromTheSettingsOfThatMoment) {
    open();
    press(playButton);
    press(playButton);
    EXPECT_FALSE(dialog.bufferCreated);
    control<QRadioButton>(sawtoothRadio)->click();
    control<QSlider>(frequencySlider)->setValue(100000); // 1000 Hz
    press(playButton);
    const std::vector<int16_t> sound = recordedSound(2 * 44100);
    press(playButton);
    EXPECT_TRUE(sameSamples(sound, repeated(expectedLoop(Sawtooth, 1000.0f), sound.size())));
}

TEST_F(SoundCommands, WithoutASoundCardPlayAndPreviewStayOff) {
    {
        const ScopedEnvironment noCard{{"SDL_AUDIODRIVER", "no-such-driver"}};
        open();
    }
    // The window's own two lines, then SDL's reason.
    EXPECT_EQ(boxes.errors,
              QStringList{"Can't initialize the sound output!\nSound Functions will "
                          "be disabled.\nAudio target 'no-such-driver' not available"});
    EXPECT_FALSE(dialog.soundEnabled);
    for (int check = 0; check < 2; ++check) {
        EXPECT_FALSE(dialog.control(playButton)->isEnabled());
        EXPECT_FALSE(dialog.control(previewButton)->isEnabled());
        EXPECT_EQ(enabledControls().size(), 13u);
        EXPECT_FALSE(playLampLit());
        EXPECT_FALSE(previewLampLit());
        dialog.onPaint(); // and so it stays at every repaint
    }
    EXPECT_EQ(boxes.errors.size(), 1);
}

// Say the sound server comes up only after the program, in a race at log-in: the output is
// looked for again, and once it is there Play and Preview come on without a word.
TEST_F(SoundCommands, AnOutputThatComesLaterTurnsPlayAndPreviewOn) {
    {
        const ScopedEnvironment noCard{{"SDL_AUDIODRIVER", "no-such-driver"}};
        open();
        ASSERT_FALSE(dialog.soundEnabled);
        ASSERT_EQ(boxes.errors.size(), 1);
        EXPECT_FALSE(dialog.control(playButton)->isEnabled());
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!dialog.soundEnabled && std::chrono::steady_clock::now() < deadline)
        QTest::qWait(20);
    ASSERT_TRUE(dialog.soundEnabled);
    EXPECT_EQ(enabledControls().size(), 15u);
    EXPECT_EQ(boxes.errors.size(), 1);
    EXPECT_FALSE(playLampLit());
    press(playButton);
    EXPECT_TRUE(dialog.playing);
    EXPECT_EQ(recordedSound(2 * 44000), repeated(expectedLoop(Sine, 440.0f), 2 * 44000));
    press(playButton);
}

// Play and Preview pressed after the card went away between start-up and the press: its output
// cannot be opened.
struct FailedBuffer {
    const char* name;
    int button;
    bool MainDialog::*sounding;
    bool withInput; // Preview's input is chosen first
};

void PrintTo(const FailedBuffer& c, std::ostream* out) {
    *out << c.name;
}

class SoundCommandsFailedBuffer : public SoundCommands,
                                  public testing::WithParamInterface<FailedBuffer> {};

TEST_P(SoundCommandsFailedBuffer, LeavesEverythingAsItWasWithTheMessage) {
    const FailedBuffer& c = GetParam();
    open();
    if (c.withInput) {
        const std::string input = testPath("input.wav");
        writeWav(input, std::vector<int16_t>(2000, 5000));
        boxes.files.push_back(QString::fromStdString(input));
        press(selectButton);
        ASSERT_TRUE(boxes.errors.isEmpty());
    }
    {
        const ScopedEnvironment cardGone{{"SDL_DISKAUDIOFILE", "/nonexistent-folder/sound.raw"}};
        press(c.button);
    }
    EXPECT_EQ(boxes.errors, QStringList{"Error! Could not create the sound buffer\n"
                                        "Couldn't open /nonexistent-folder/sound.raw"});
    EXPECT_FALSE(dialog.*c.sounding);
    EXPECT_FALSE(dialog.bufferCreated);
    EXPECT_FALSE(playLampLit());
    EXPECT_FALSE(previewLampLit());
    EXPECT_EQ(enabledControls().size(), 15u);
    press(c.button); // and the next press works again
    EXPECT_TRUE(dialog.*c.sounding);
    press(c.button);
}

INSTANTIATE_TEST_SUITE_P(
    , SoundCommandsFailedBuffer,
    testing::Values(FailedBuffer{"Play", playButton, &MainDialog::playing, false},
                    FailedBuffer{"Preview", previewButton, &MainDialog::previewing, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundCommands, AnOutputLostWhilePlayingStopsItWithOneMessage) {
    open();
    ASSERT_NO_FATAL_FAILURE(playUntilTheOutputIsLost());
    EXPECT_FALSE(dialog.playing);
    EXPECT_FALSE(dialog.bufferCreated);
    EXPECT_FALSE(playLampLit());
    EXPECT_EQ(boxes.errors, QStringList{"The sound output was lost!\nThe sound has stopped.\n"
                                        "SDL: the output stream of disk was disconnected."});
    EXPECT_EQ(enabledControls().size(), 15u);
    // Told once: nothing more comes while idle.
    QTest::qWait(300);
    EXPECT_EQ(boxes.errors.size(), 1);
    press(playButton); // and with the output back the next press sounds
    EXPECT_TRUE(dialog.playing);
    EXPECT_FALSE(recordedSound(3 * 44000).empty());
    press(playButton);
}

// The dialog object outlives its window; one built again watches its loops as the first did.
TEST_F(SoundCommands, AWindowBuiltAgainStillNoticesALostOutput) {
    open();
    press(playButton);
    press(playButton);
    dialog.destroyWindow();
    open();
    ASSERT_NO_FATAL_FAILURE(playUntilTheOutputIsLost());
    EXPECT_FALSE(dialog.playing);
    EXPECT_EQ(boxes.errors, QStringList{"The sound output was lost!\nThe sound has stopped.\n"
                                        "SDL: the output stream of disk was disconnected."});
}

TEST_F(SoundCommands, ClosingTheWindowWhilePlayingReleasesTheSoundAtOnce) {
    open();
    press(playButton);
    recordedSound(1000);
    const auto start = std::chrono::steady_clock::now();
    dialog.destroyWindow();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(dialog.bufferCreated);
    // Nothing is fed to the card any more.
    const size_t fed = readSoundCapture().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(readSoundCapture().size(), fed);
}

TEST_F(SoundCommands, EnterPressesPlay) {
    open();
    control<QSlider>(gateSlider)->setFocus();
    QTest::keyClick(dialog.control(gateSlider), Qt::Key_Return);
    EXPECT_TRUE(dialog.playing);
    press(playButton);
}

} // namespace
