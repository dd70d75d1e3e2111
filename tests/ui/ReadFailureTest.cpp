// SPDX-License-Identifier: MIT
// Preview of an input that cannot be read to its end, as on a disk going bad or a file that
// another program cut: the reads of the file fail from a point on, or find the file's end there
// (FailingRead.cpp, linked into this program alone). Before its loop starts the failure refuses
// the start; while the loop sounds it ends the loop. Either way it is told with the message the
// input's open would give, and the reason. The level strip's reading of such a file ends with the
// strip's own note.
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "DialogFixture.h"
#include "LevelView.h"
#include "ResourceIds.h"
#include "ScopedEnvironment.h"
#include "SoundRecordings.h"

namespace {

using namespace Res;

struct FailureCase {
    const char* name;
    const char* failingFrom; // the byte of the file from which its reads fail
    bool cut;                // the reads find the end there, else an I/O error
    bool sounds;             // the loop starts before the failure comes
    const char* reason;
};

void PrintTo(const FailureCase& row, std::ostream* out) {
    *out << row.name;
}

class ReadFailure : public DialogTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReadFailure, EndsThePreviewWithTheOpensMessage) {
    const std::string input = testPath("input.wav");
    writeWav(input, std::vector<int16_t>(20 * 44100, 5000)); // 1.7 MB
    open();
    boxes.files.push_back(QString::fromStdString(input));
    control<QPushButton>(selectButton)->click();
    ASSERT_TRUE(boxes.errors.isEmpty());
    // The level strip reads the recording on a thread of its own, which must not have the fault's
    // settings change under it: they are set once it has read the whole file.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.levelView()->state(), LevelView::State::read, 10000);
    setenv("QUAVON_TEST_FAILING_READ", input.c_str(), 1);
    setenv("QUAVON_TEST_FAILING_READ_FROM", GetParam().failingFrom, 1);
    setenv("QUAVON_TEST_FAILING_READ_AS", GetParam().cut ? "end" : "error", 1);

    control<QPushButton>(previewButton)->click();
    EXPECT_EQ(dialog.previewing, GetParam().sounds);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog.previewing; }, 10000));
    EXPECT_EQ(boxes.errors, QStringList{QStringLiteral("Error in opening file.\ninput.wav: ") +
                                        GetParam().reason});
    EXPECT_FALSE(dialog.bufferCreated);
    EXPECT_EQ(enabledControls().size(), 15u);
    const size_t fed = readSoundCapture().size();
    QTest::qWait(100);
    EXPECT_EQ(readSoundCapture().size(), fed) << "the card is still fed";
}

// The loop starts after the first 65536 samples (131,116 bytes with the header) are in.
INSTANTIATE_TEST_SUITE_P(, ReadFailure,
                         ::testing::Values(FailureCase{"BeforeTheLoopStarts", "50000", false, false,
                                                       "Input/output error"},
                                           FailureCase{"WhileTheLoopSounds", "400000", false, true,
                                                       "Input/output error"},
                                           // Another program cut the file while the loop sounded.
                                           FailureCase{
                                               "CutWhileTheLoopSounds", "400000", true, true,
                                               "the file became shorter while it was read"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The level strip of a recording whose reads fail part of the way says that it could not be read
// (not that it changed), and no box: Select... accepted the file, and it stays chosen.
using LevelStripOfFailingReads = DialogTest;

TEST_F(LevelStripOfFailingReads, SaysTheRecordingCouldNotBeRead) {
    const std::string input = testPath("input.wav");
    writeWav(input, std::vector<int16_t>(20 * 44100, 5000));
    // Set before the window starts any thread that reads.
    const ScopedEnvironment failing{{"QUAVON_TEST_FAILING_READ", input},
                                    {"QUAVON_TEST_FAILING_READ_FROM", "400000"},
                                    {"QUAVON_TEST_FAILING_READ_AS", "error"}};
    open();
    boxes.files.push_back(QString::fromStdString(input));
    control<QPushButton>(selectButton)->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.levelView()->state() != LevelView::State::reading, 10000);
    EXPECT_EQ(dialog.levelView()->state(), LevelView::State::unreadable);
    EXPECT_EQ(dialog.levelView()->text(),
              QStringLiteral("The recording could not be read: Select... it again"));
    EXPECT_EQ(dialog.levelView()->levels().columns(), 0u);
    EXPECT_TRUE(boxes.errors.isEmpty());
    EXPECT_EQ(dialog.inputPath.toStdString(), input);
}

} // namespace
