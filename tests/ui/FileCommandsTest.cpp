// SPDX-License-Identifier: MIT
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DialogFixture.h"
#include "JobStop.h"
#include "Modulation.h"
#include "ProgressDialog.h"
#include "ResourceIds.h"
#include "TestSupport.h"

namespace {

using namespace Res;
namespace fs = std::filesystem;

// A recording that passes and fails the gate in turns: bursts of a ramp between quiet stretches.
std::vector<int16_t> recording(size_t frames) {
    // Samples 0 to 999 of every 1500 are the ramp, from -10000 to 9999, and the last 500 are only
    // 0, 1 or 2. The subtraction is unsigned and wraps below zero, and the cast to 16 bits brings
    // the negative value back: sample 0 becomes -10000.
    std::vector<int16_t> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = (i / 500) % 3 == 2 ? int16_t(i % 3) : int16_t((i * 37) % 20000 - 10000);
    return samples;
}

// The expected output of Modulate..., made by one ModulationRun that takes the samples in order.
// It reads the settings from the window when it is called, so a test must not change them between
// the job and this call.
std::vector<int16_t> modulated(const std::vector<int16_t>& input, const MainDialog& settings) {
    ModulationRun run(settings.waveType, settings.frequencyHz, settings.gateDb,
                      settings.mixPercent);
    std::vector<int16_t> out;
    for (int16_t s : input)
        out.push_back(run.processSample(s));
    return out;
}

class FileCommands : public DialogTest {
  protected:
    void press(int button) { control<QPushButton>(button)->click(); }
    QString label(int id) { return control<QLabel>(id)->text(); }

    // Chooses `path` as the input through Select...
    void select(const std::string& path) {
        // Queued before the click, which runs the whole command before it returns. An empty path
        // stands for a cancelled dialog.
        boxes.files.push_back(QString::fromStdString(path));
        press(selectButton);
    }
};

TEST_F(FileCommands, SelectAcceptsAValidRecordingAndShowsItsNameAndLength) {
    const std::string path = testPath("ten seconds.wav");
    // 441000 frames at 44100 a second are the 10 seconds checked below.
    writeWav(path, std::vector<int16_t>(441000, 5));
    open();
    select(path);
    EXPECT_TRUE(boxes.errors.isEmpty());
    EXPECT_EQ(boxes.fileRequests.back().mode, FileRequest::Open);
    EXPECT_EQ(boxes.fileRequests.back().filterLabel, "WAV Files (*.wav)");
    EXPECT_EQ(dialog.inputPath, QString::fromStdString(path));
    EXPECT_EQ(dialog.inputName, "ten seconds.wav");
    EXPECT_EQ(dialog.inputSeconds, 10.0f);
    EXPECT_EQ(label(inputNameLabel), "te…ds.wav"); // shortened to fit, the extension kept
    EXPECT_EQ(label(inputLengthLabel), "10.00 secs");
}

TEST_F(FileCommands, RefusalsAndCancelLeaveThePreviousInput) {
    const std::string good = testPath("good.wav");
    writeWav(good, std::vector<int16_t>(154350, 1)); // 3.5 seconds
    const std::string stereo = testPath("stereo.wav");
    // The 200 samples make 100 stereo frames. Rate and depth are right, so only the channel count
    // can cause the refusal.
    writeSoundFile(stereo, std::vector<int16_t>(200, 1), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100,
                   2);
    // A-law in a WAV container: the file type is right but the samples aren't PCM, which brings a
    // different message from that for a wrong channel count.
    const std::string alaw = testPath("alaw.wav");
    writeSoundFile(alaw, std::vector<int16_t>(200, 1), SF_FORMAT_WAV | SF_FORMAT_ALAW);
    open();
    select(good);
    ASSERT_EQ(label(inputLengthLabel), "3.50 secs");

    const struct {
        std::string path;
        const char* message;
    } refusals[] = {
        {stereo, "Error : Input file must be a\n44100 Hz, 16-bit, mono file.\n"
                 "stereo.wav: 44100 Hz, 16-bit, 2 channels"},
        {alaw, "Error : Input file is not a valid WAV file.\n"},
        {testPath("missing.wav"), "Error in opening file.\nmissing.wav: No such file or directory"},
        {"", nullptr}, // cancelled: no message
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.path);
        // Cleared each time, so that the comparison sees the messages of this choice alone; for
        // the cancel it must find none.
        boxes.errors.clear();
        select(refusal.path);
        EXPECT_EQ(boxes.errors, refusal.message ? QStringList{refusal.message} : QStringList{});
        // The path and both labels have to stay together: a refusal that updated only one of them
        // would show one file and process another.
        EXPECT_EQ(dialog.inputPath, QString::fromStdString(good));
        EXPECT_EQ(label(inputNameLabel), "good.wav");
        EXPECT_EQ(label(inputLengthLabel), "3.50 secs");
    }
}

TEST_F(FileCommands, ExportWritesTheToneForTheStoredLength) {
    open();
    control<QRadioButton>(squareRadio)->click();
    dialog.saveLengthSeconds = 1;
    const std::string path = testPath("tone.wav");
    boxes.files.push_back(QString::fromStdString(path));
    press(exportButton);
    EXPECT_TRUE(boxes.errors.isEmpty());
    EXPECT_EQ(boxes.fileRequests.back().mode, FileRequest::Save);
    EXPECT_EQ(boxes.fileRequests.back().filterLabel, "Wave Files (*.wav)");
    // A 44-byte header and 44100 samples of two bytes each: 44 + 88200 = 88244.
    EXPECT_EQ(fs::file_size(path), 88244u);
    const std::vector<int16_t> samples = readSamples(path);
    ASSERT_EQ(samples.size(), 44100u);
    // The change of sign is pinned to the sample: indices 0 to 48 hold 16384, and index 49 is
    // already -16384.
    EXPECT_EQ(std::count(samples.begin(), samples.begin() + 49, 16384), 49);
    EXPECT_EQ(samples[49], -16384);
}

TEST_F(FileCommands, ExportAndModulateStopTheToneAndLeaveItOff) {
    const std::string input = testPath("in.wav");
    writeWav(input, recording(1000));
    open();
    for (int command : {exportButton, modulateButton}) {
        SCOPED_TRACE(command);
        press(playButton);
        ASSERT_TRUE(dialog.playing);
        boxes.files.push_back(""); // the save dialog is cancelled
        // Without an input Modulate... would ask for one first and use up the empty answer there.
        // Setting the path directly makes the save dialog the one that is cancelled.
        if (command == modulateButton)
            dialog.inputPath = QString::fromStdString(input);
        press(command);
        // Nothing was saved, yet the tone is off: it is stopped without regard to how the dialog
        // ends, and a cancel doesn't start it again.
        EXPECT_FALSE(dialog.playing);
        EXPECT_FALSE(dialog.bufferCreated);
        EXPECT_TRUE(dialog.control(previewButton)->isEnabled());
    }
    EXPECT_TRUE(boxes.errors.isEmpty());
}

// Export... and Modulate... over a file the user made private keep it private, and its group.
TEST_F(FileCommands, AReplacedFileKeepsItsModeAndGroup) {
    const std::string in = testPath("in.wav");
    writeWav(in, recording(3000));
    open();
    select(in);
    for (const int command : {exportButton, modulateButton}) {
        SCOPED_TRACE(command);
        const std::string out = testPath("private.wav");
        // Written anew in each pass, so both commands replace a 100-byte file and not the result
        // of the other.
        writeBytes(out, std::vector<uint8_t>(100, 1));
        fs::permissions(out, fs::perms(0640));
        // A group of the user's own (root may give any).
        const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
        // An owner of -1 leaves the owner as it is and changes the group alone.
        ASSERT_EQ(::chown(out.c_str(), static_cast<uid_t>(-1), group), 0);
        dialog.saveLengthSeconds = 1;
        boxes.files.push_back(QString::fromStdString(out));
        press(command);
        EXPECT_TRUE(boxes.errors.isEmpty());
        struct stat status {};
        ASSERT_EQ(::stat(out.c_str(), &status), 0);
        // The mask keeps the permission bits together with set-user-ID, set-group-ID and sticky,
        // and drops the file type that st_mode also holds.
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        EXPECT_EQ(status.st_gid, group);
        // Shows that the file really was replaced; mode and group would also match if nothing had
        // been written. The tone takes 88244 bytes and the modulated input 44 + 2 * 3000 = 6044.
        EXPECT_GT(status.st_size, 100);
    }
}

TEST_F(FileCommands, ExportReportsAFileItCannotWrite) {
    open();
    boxes.files.push_back("/nonexistent-folder/tone.wav");
    press(exportButton);
    // The message gives the file's name without its folder, followed by the system's reason.
    EXPECT_EQ(boxes.errors,
              QStringList{"Error in writing to file.\ntone.wav: No such file or directory"});
}

TEST_F(FileCommands, ModulateWritesTheGatedMixOfTheInput) {
    const std::vector<int16_t> input = recording(44101);
    const std::string in = testPath("in.wav");
    const std::string out = testPath("out.wav");
    writeWav(in, input);
    open();
    control<QRadioButton>(sawtoothRadio)->click();
    control<QSlider>(gateSlider)->setValue(400); // -40 dB
    control<QSlider>(mixSlider)->setValue(30);   // 70 % wet
    select(in);

    // The progress window appears while the job runs; record what its bar shows.
    std::vector<int> bar;
    QString caption;
    // The click below doesn't return until the job is done, so the look at the progress window is
    // queued first and runs when the job lets events through. The references it captures stay
    // valid because the progress window is gone before this test's locals are.
    QTimer::singleShot(0, [&] {
        auto* progress = QApplication::activeModalWidget();
        ASSERT_NE(qobject_cast<ProgressDialog*>(progress), nullptr);
        caption = progress->windowTitle();
        QObject::connect(progress->findChild<QProgressBar*>(), &QProgressBar::valueChanged,
                         [&](int value) { bar.push_back(value); });
    });
    boxes.files.push_back(QString::fromStdString(out));
    press(modulateButton);

    EXPECT_TRUE(boxes.errors.isEmpty());
    EXPECT_EQ(boxes.fileRequests.back().filterLabel, "WAV Files (*.wav)");
    // Compared sample by sample with a run made from the window's own settings, which haven't
    // changed since the job.
    EXPECT_TRUE(sameSamples(readSamples(out), modulated(input, dialog)));
    EXPECT_EQ(caption, "Boring...");
    // The bar counts in thousandths and ends at 1000. The exact list fixes how often it is
    // updated, so a change to the reporting steps of the job shows up here.
    EXPECT_EQ(bar, (std::vector<int>{99, 198, 297, 396, 1000}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // the window has gone
    EXPECT_TRUE(sameSamples(readSamples(in), input));
}

TEST_F(FileCommands, ModulateAsksForTheInputFirstWhenNoneIsChosen) {
    const std::string in = testPath("in.wav");
    const std::string out = testPath("out.wav");
    writeWav(in, recording(3000));
    open();
    // The answers are used in order: the first goes to the open dialog, the second to the save
    // dialog.
    boxes.files = {QString::fromStdString(in), QString::fromStdString(out)};
    press(modulateButton);
    EXPECT_TRUE(boxes.errors.isEmpty());
    EXPECT_EQ(boxes.fileRequests.front().mode, FileRequest::Open);
    EXPECT_EQ(dialog.inputName, "in.wav");
    EXPECT_EQ(readSamples(out).size(), 3000u);
}

// The first dialog, when no input is chosen: a cancel ends the request without a message, a
// refusal with its own message alone; neither goes on to the save dialog.
TEST_F(FileCommands, ModulateEndsQuietlyWhenThatFirstDialogIsCancelledOrRefused) {
    const std::string stereo = testPath("stereo.wav");
    writeSoundFile(stereo, std::vector<int16_t>(200, 1), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100,
                   2);
    open();
    const struct {
        std::string choice;
        QStringList errors;
    } cases[] = {
        {"", {}},
        {stereo,
         {"Error : Input file must be a\n44100 Hz, 16-bit, mono file.\n"
          "stereo.wav: 44100 Hz, 16-bit, 2 channels"}},
        {testPath("missing.wav"),
         {"Error in opening file.\nmissing.wav: No such file or directory"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        boxes.errors.clear();
        // The requests are cleared as well as the errors, since the count below must cover this
        // press alone.
        boxes.fileRequests.clear();
        boxes.files = {QString::fromStdString(c.choice)};
        press(modulateButton);
        EXPECT_EQ(boxes.errors, c.errors);
        EXPECT_EQ(boxes.fileRequests.size(), 1u); // no save dialog after it
        // "/none/" is the path's value while no input is chosen. It has to survive each case, or
        // the next press would go straight to the save dialog.
        EXPECT_EQ(dialog.inputPath, "/none/");
    }
}

TEST_F(FileCommands, ModulateRefusesToWriteOverItsInput) {
    const std::vector<int16_t> input = recording(2000);
    const std::string in = testPath("in.wav");
    writeWav(in, input);
    // A second name for the input, which no comparison of the path texts could recognise.
    fs::create_symlink(in, testPath("link.wav"));
    open();
    select(in);
    const std::string folder = testFolder().toStdString();
    // Four ways to name one file: the same text, a detour through ".", a step up and back into the
    // folder, and the symbolic link. The test passes only if files are compared, not spellings.
    for (const std::string& out :
         {in, folder + "/./in.wav",
          folder + "/../" + fs::path(folder).filename().string() + "/in.wav",
          testPath("link.wav")}) {
        SCOPED_TRACE(out);
        boxes.errors.clear();
        boxes.files.push_back(QString::fromStdString(out));
        press(modulateButton);
        EXPECT_EQ(boxes.errors,
                  QStringList{"Error : Input and output filenames are the same.\n\n"});
        // Checked after each attempt, because opening the output for writing could already have
        // emptied the input before the message appeared.
        EXPECT_TRUE(sameSamples(readSamples(in), input));
    }
}

TEST_F(FileCommands, ModulateReportsAnOutputItCannotWrite) {
    const std::string in = testPath("in.wav");
    writeWav(in, recording(2000));
    open();
    select(in);
    boxes.files.push_back("/nonexistent-folder/out.wav");
    press(modulateButton);
    EXPECT_EQ(boxes.errors,
              QStringList{"Error in saving file.\nout.wav: No such file or directory"});
}

// A click on Play as the window system hands it over: queued, and taken at the next pass of
// the event loop, where a modal window blocks it.
void queueClickOnPlay(MainDialog& dialog) {
    QWidget* play = dialog.control(playButton);
    QWindow* window = dialog.windowHandle();
    // The event goes to the native window, not to the button, so the button's centre has to be
    // given in the dialog's coordinates.
    const QPointF at = play->mapTo(&dialog, play->rect().center());
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The held buttons are those after the event: the left one for a press, none for a
        // release.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        // postEvent() takes ownership and deletes the event after delivery, so it has to come from
        // the heap.
        QCoreApplication::postEvent(window, new QMouseEvent(type, at, window->mapToGlobal(at),
                                                            Qt::LeftButton, held, Qt::NoModifier));
    }
}

TEST_F(FileCommands, ClicksWhileTheJobCompletesItsFileAreDropped) {
    open();
    {
        // With a total of one step, a single report fills the bar. The click is queued while this
        // window is still modal, and the end of the block destroys the window.
        ProgressDialog progress(&dialog, 1);
        progress.steps().report(1); // the bar stands full; the file is being completed
        queueClickOnPlay(dialog);
    }
    // If the click were still in the queue, this pass would deliver it to a window that nothing
    // blocks any more. Play stays off only if the click was used up while the progress window was
    // modal.
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog.playing);

    // The same click with no job running is one the window takes.
    queueClickOnPlay(dialog);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.playing);
    control<QPushButton>(playButton)->click();
}

// A recording cut while Modulate... reads it is refused with the reason: the old output stays
// whole with nothing beside it. (Preview reads while its loop already sounds, with no progress
// window to time the cut by; its cut is in ReadFailureTest.cpp.)
TEST_F(FileCommands, ARecordingCutWhileItIsReadIsRefused) {
    const std::string in = testPath("take1.wav");
    const std::string out = testPath("kept.wav");
    const std::vector<uint8_t> oldBytes(1000, 0x5A);
    open();
    for (const int button : {modulateButton}) {
        SCOPED_TRACE("Modulate...");
        writeWav(in, recording(441000));
        writeBytes(out, oldBytes);
        select(in);
        boxes.errors.clear();
        // A tenth of the way through, the file is cut to 3000 frames.
        QTimer::singleShot(0, [&] {
            auto* bar = QApplication::activeModalWidget()->findChild<QProgressBar*>();
            QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
                // At 100 thousandths about 44100 of the 441000 frames are done, so a cut to 3000
                // frames ends the file before the reading position. The header, 44 bytes, is kept
                // and still promises the old length, so the loss can only be noticed while
                // reading.
                if (value == 100)
                    fs::resize_file(in, 44 + 2 * 3000);
            });
        });
        const auto before = fs::directory_iterator(testFolder().toStdString());
        // The number of names in the folder before the job; the same number afterwards shows that
        // no partly written file was left beside the output.
        const size_t names = std::distance(before, fs::directory_iterator());
        if (button == modulateButton)
            boxes.files.push_back(QString::fromStdString(out));
        press(button);
        EXPECT_EQ(boxes.errors,
                  QStringList{"Error in opening file.\ntake1.wav: the file became shorter while it "
                              "was read"});
        EXPECT_EQ(readBytes(out), oldBytes);
        EXPECT_EQ(std::distance(fs::directory_iterator(testFolder().toStdString()),
                                fs::directory_iterator()),
                  static_cast<ptrdiff_t>(names));
        EXPECT_FALSE(dialog.previewing);
        EXPECT_FALSE(dialog.bufferCreated);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // The lamps and controls are those of an idle window.
    EXPECT_EQ(enabledControls().size(), 15u);
}

// The program's end asks a running job to stop: it leaves the old file and nothing else, and
// shows no message.
TEST_F(FileCommands, ModulateStopsWhenTheProgramEnds) {
    const std::string in = testPath("long.wav");
    const std::string out = testPath("kept.wav");
    writeWav(in, recording(441000));
    writeBytes(out, std::vector<uint8_t>(1000, 0x5A));
    open();
    select(in);
    QTimer::singleShot(0, [&] {
        auto* bar = QApplication::activeModalWidget()->findChild<QProgressBar*>();
        // The stop is asked for from inside the running job, in the signal its own progress sends,
        // so it arrives at a known point, a tenth of the way through.
        QObject::connect(bar, &QProgressBar::valueChanged, [](int value) {
            if (value == 100)
                JobStop::endAll();
        });
    });
    const auto before = fs::directory_iterator(testFolder().toStdString());
    const size_t names = std::distance(before, fs::directory_iterator());
    boxes.files.push_back(QString::fromStdString(out));
    press(modulateButton);
    EXPECT_TRUE(boxes.errors.isEmpty());
    // The old bytes are still there, so the new samples can't have been written straight into the
    // output file.
    EXPECT_EQ(readBytes(out), std::vector<uint8_t>(1000, 0x5A));
    EXPECT_EQ(
        std::distance(fs::directory_iterator(testFolder().toStdString()), fs::directory_iterator()),
        static_cast<ptrdiff_t>(names));

    // The next job runs as ever.
    boxes.files.push_back(QString::fromStdString(out));
    // The request to stop must not outlast the job it ended. The timer fired only once, so nothing
    // is connected to this second progress bar and the job runs to all 441000 frames.
    press(modulateButton);
    EXPECT_TRUE(boxes.errors.isEmpty());
    EXPECT_EQ(readSamples(out).size(), 441000u);
}

} // namespace
