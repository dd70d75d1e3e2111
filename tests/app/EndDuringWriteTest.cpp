// SPDX-License-Identifier: MIT
// The program asked to end (SIGTERM) just before a write begins to wait for its final sync, on a
// disk slow to sync (SlowSync.cpp, linked into this program alone): the end is not lost in the
// wait, the window closes and the settings are saved.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "ProfileFile.h"
#include "SoundFixtures.h"
#include "TestSupport.h"
#include "WholeProgram.h"

namespace {

TEST(EndDuringWrite, AnEndAskedJustBeforeTheWaitClosesTheWindowAndTheSettingsAreSaved) {
    QFile::remove(profileFile());
    const QString folder = testFolder() + "/slow";
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string tone = (folder + "/tone.wav").toStdString();
    setenv("QUAVON_TEST_SLOW_SYNC", folder.toLocal8Bit().constData(), 1);
    BoxAnswers boxes;
    // The signal comes while the file dialog is up, and is taken once an event loop runs next:
    // the one in which the write waits for its sync.
    modalBoxes().chooseFile = [&](QWidget*, const FileRequest&) {
        ::raise(SIGTERM);
        return QString::fromStdString(tone);
    };
    bool visibleAfterTheJob = true;
    runProgram([&](MainDialog& d) {
        changeSomeSettings(d);
        control<QPushButton>(d, Res::exportButton)->click();
        visibleAfterTheJob = d.isVisible();
    });
    unsetenv("QUAVON_TEST_SLOW_SYNC");
    EXPECT_TRUE(QFile::exists(folder + ".syncing")) << "the write never waited for its sync";
    EXPECT_FALSE(visibleAfterTheJob);
    EXPECT_TRUE(boxes.errors.isEmpty());
    EXPECT_EQ(stored("zebWaveType"), "2");
    EXPECT_EQ(stored("zebFreq"), "261");
    EXPECT_EQ(stored("zebModGate"), "12");
    EXPECT_EQ(stored("zebModMix"), "30");
    // The job began after the end was asked: it completed its file, and left nothing else.
    EXPECT_EQ(readSamples(tone).size(), 3u * 44100);
    EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{"tone.wav"});
}

} // namespace
