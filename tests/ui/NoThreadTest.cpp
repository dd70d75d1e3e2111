// SPDX-License-Identifier: MIT
// A system that gives the program no thread (RefusedThreads.cpp, linked into this program alone):
// what would run on a thread of its own runs on the window's instead, with the same result, and
// the program goes on.
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <chrono>
#include <thread>

#include "DialogFixture.h"
#include "LevelView.h"
#include "RefusedThreads.h"
#include "ResourceIds.h"
#include "SoundOutput.h"
#include "SoundThread.h"

namespace {

using namespace Res;
using namespace std::chrono_literals;

std::vector<int16_t> recording(size_t frames) {
    std::vector<int16_t> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = int16_t(((i * 53) % 16000) + 2000);
    return samples;
}

TEST(NoThread, TheSoundThreadsJobsRunOnTheCallersThreadTillOneCanBeHad) {
    SoundThread& sound = SoundThread::instance();
    ASSERT_TRUE(sound.finish(10s));
    std::thread::id ranOn;
    {
        const ThreadsRefused refused;
        const uint64_t ticket = sound.post([&] { ranOn = std::this_thread::get_id(); });
        EXPECT_TRUE(sound.waitFor(ticket, SoundThread::Clock::now()));
        EXPECT_EQ(ranOn, std::this_thread::get_id());
        EXPECT_FALSE(sound.postAfter(1ms, [] {})) << "a timed job with nothing to run it";
    }
    const uint64_t ticket = sound.post([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_TRUE(sound.waitFor(ticket, SoundThread::Clock::now() + 10s));
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(sound.finish(10s));
}

class NoThreadWindow : public DialogTest {
  protected:
    void press(int button) { control<QPushButton>(button)->click(); }
};

// Export... syncs its file on a thread of its own while the window goes on painting; without one
// it syncs right there.
TEST_F(NoThreadWindow, ExportWritesItsFileWhole) {
    open();
    const std::string out = testPath("tone.wav");
    boxes.files.push_back(QString::fromStdString(out));
    {
        const ThreadsRefused refused;
        press(exportButton);
    }
    EXPECT_TRUE(boxes.errors.isEmpty());
    EXPECT_EQ(readSamples(out).size(), 3u * 44100);
}

// Select... reads the levels, and Preview fills its loop past the first blocks, each on a thread
// of its own; without one the whole of either is done before the window goes on, and the loop
// sounds exactly what Modulate... writes.
TEST_F(NoThreadWindow, SelectReadsTheLevelsAndPreviewSoundsTheWholeLoop) {
    open();
    control<QRadioButton>(sawtoothRadio)->click();
    control<QSlider>(gateSlider)->setValue(250);
    const size_t frames = 3 * 65536 + 4321;
    const std::string input = testPath("input.wav");
    writeWav(input, recording(frames));
    {
        const ThreadsRefused refused;
        boxes.files.push_back(QString::fromStdString(input));
        press(selectButton);
        press(previewButton);
        ASSERT_TRUE(dialog.previewing);
        EXPECT_EQ(dialog.soundDevice.filled(), frames);
    }
    QTRY_COMPARE_WITH_TIMEOUT(dialog.levelView()->state(), LevelView::State::read, 5000);
    EXPECT_EQ(dialog.levelView()->levels().columns(), dialog.levelView()->columnsExpected());
    const std::vector<int16_t> sound = recordedSound(frames + 999);
    press(previewButton);
    const std::string out = testPath("modulated.wav");
    boxes.files.push_back(QString::fromStdString(out));
    press(modulateButton);
    const std::vector<int16_t> written = readSamples(out);
    ASSERT_EQ(written.size(), frames);
    EXPECT_TRUE(sameSamples(sound, repeated(written, sound.size())));
    EXPECT_TRUE(boxes.errors.isEmpty());
}

} // namespace
