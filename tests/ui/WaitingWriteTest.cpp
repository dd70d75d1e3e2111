// SPDX-License-Identifier: MIT
// Export... and Modulate... into a FIFO whose reader has stopped reading: the write waits, the
// window goes on painting meanwhile, and Escape or the program's end ends the wait.
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DialogFixture.h"
#include "EndSignals.h"
#include "ResourceIds.h"
#include "ScopedEnvironment.h"
#include "SoundThread.h"

namespace {

using namespace Res;
namespace fs = std::filesystem;

// Counts the main window's paints while it lives.
class PaintCount : public QObject {
  public:
    explicit PaintCount(QWidget& window) : window_(window) { window.installEventFilter(this); }
    ~PaintCount() override { window_.removeEventFilter(this); }
    int paints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Paint)
            ++paints;
        return false;
    }

  private:
    QWidget& window_;
};

struct Job {
    const char* name;
    int button;
    const char* failure; // the message when the wait is given up
};

void PrintTo(const Job& job, std::ostream* out) {
    *out << job.name;
}

class WaitingWrite : public DialogTest, public ::testing::WithParamInterface<Job> {
  protected:
    void SetUp() override {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // A reader that takes nothing: the pipe fills, and the write then waits.
        reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        writeWav(input, std::vector<int16_t>(10 * 44100, 3000));
    }
    void TearDown() override {
        DialogTest::TearDown();
        ::close(reader);
        fs::remove(fifo);
    }

    // The job's file dialogs answered: for Modulate... the input first.
    void answerDialogs() {
        if (GetParam().button == modulateButton)
            boxes.files.push_back(QString::fromStdString(input));
        boxes.files.push_back(QString::fromStdString(fifo));
    }

    // Runs `act` once the job's write waits for the reader, from within the wait.
    void whenTheWriteWaits(std::function<void()> act) {
        auto* poll = new QTimer(&dialog);
        QObject::connect(poll, &QTimer::timeout, [this, poll, act] {
            int queued = 0;
            ::ioctl(reader, FIONREAD, &queued);
            if (queued < 4096)
                return;
            poll->stop();
            poll->deleteLater();
            act();
        });
        poll->start(20);
    }

    // The names in the test folder.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(testFolder().toStdString()))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    const std::string fifo = testPath("stalled.wav");
    const std::string input = testPath("input.wav");
    int reader = -1;
};

TEST_P(WaitingWrite, KeepsThePaintingAndEscapeGivesTheWaitUp) {
    open();
    answerDialogs();
    PaintCount count(dialog);
    int paintsInTheWait = -1;
    whenTheWriteWaits([&] {
        const int before = count.paints;
        dialog.update();
        QTimer::singleShot(200, &dialog, [&, before] {
            paintsInTheWait = count.paints - before;
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog,
                            Qt::Key_Escape);
        });
    });
    const std::vector<std::string> before = names();
    control<QPushButton>(GetParam().button)->click();
    EXPECT_GT(paintsInTheWait, 0) << "the window was not painted while the write waited";
    EXPECT_EQ(boxes.errors, QStringList{GetParam().failure});
    EXPECT_TRUE(dialog.isVisible()) << "Escape closed the window instead of ending the wait";
    EXPECT_EQ(names(), before);

    // The window takes the next command as ever.
    control<QPushButton>(playButton)->click();
    EXPECT_TRUE(dialog.playing);
    control<QPushButton>(playButton)->click();
}

TEST_P(WaitingWrite, AnEndSignalEndsTheWaitAndTheWindowWithoutAWord) {
    EndSignals endSignals;
    QObject::connect(&endSignals, &EndSignals::received, [this] { endTheRun(dialog); });
    open();
    answerDialogs();
    whenTheWriteWaits([] { ::raise(SIGTERM); });
    const std::vector<std::string> before = names();
    control<QPushButton>(GetParam().button)->click();
    EXPECT_TRUE(boxes.errors.isEmpty());
    // The window closes when the event loop next runs, as the handler has returned.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog.isVisible(); }, 5000));
    EXPECT_EQ(names(), before);
}

// A file dropped on the window while the write waits is taken once the job is over, not from
// within the wait, in the middle of the job.
TEST_P(WaitingWrite, AFileDroppedMeanwhileIsTakenOnlyAfterTheJob) {
    const std::string dropped = testPath("dropped.wav");
    writeWav(dropped, std::vector<int16_t>(4410, 7));
    open();
    answerDialogs();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
    QStringList inputInTheWait;
    whenTheWriteWaits([&] {
        const QPointF at(dialog.width() / 2.0, dialog.height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &drop);
        EXPECT_TRUE(drop.isAccepted());
        QTimer::singleShot(200, &dialog, [&] {
            inputInTheWait << dialog.inputPath;
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog,
                            Qt::Key_Escape);
        });
    });
    const QString before = dialog.inputPath;
    control<QPushButton>(GetParam().button)->click();
    EXPECT_EQ(boxes.errors, QStringList{GetParam().failure});
    EXPECT_EQ(
        inputInTheWait,
        QStringList{GetParam().button == modulateButton ? QString::fromStdString(input) : before});
    QTRY_COMPARE_WITH_TIMEOUT(dialog.inputPath, QString::fromStdString(dropped), 5000);
}

// Holds up the sound thread, as a sound server that does not answer would, until let go.
class HeldSoundThread {
  public:
    HeldSoundThread() {
        SoundThread::instance().post([this] {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [this] { return free_; });
        });
    }
    ~HeldSoundThread() { letGo(); }
    void letGo() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            free_ = true;
        }
        wake_.notify_all();
    }

  private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool free_ = false;
};

// The sound output's first answer, that there is none, comes only while the write waits (a
// sound server slow to answer at start-up): its message is shown once the job is over, not from
// within the wait, in the middle of the job.
TEST_P(WaitingWrite, ALateAnswerOfTheSoundOutputIsToldOnlyAfterTheJob) {
    const ScopedEnvironment noCard{{"SDL_AUDIODRIVER", "no-such-driver"}};
    HeldSoundThread held;
    open();
    ASSERT_TRUE(boxes.errors.isEmpty()) << "the output answered before the window was up";
    answerDialogs();
    bool answered = false;
    QStringList errorsInTheWait;
    whenTheWriteWaits([&] {
        held.letGo();
        // Once a job posted after the device's creation has run, the answer has been told.
        SoundThread& sound = SoundThread::instance();
        answered =
            sound.waitFor(sound.post([] {}), SoundThread::Clock::now() + std::chrono::seconds(10));
        QTimer::singleShot(200, &dialog, [&] {
            errorsInTheWait = boxes.errors;
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog,
                            Qt::Key_Escape);
        });
    });
    control<QPushButton>(GetParam().button)->click();
    EXPECT_TRUE(answered) << "the sound thread did not answer";
    EXPECT_TRUE(errorsInTheWait.isEmpty()) << errorsInTheWait.join(" | ").toStdString();
    const QStringList told{GetParam().failure,
                           "Can't initialize the sound output!\nSound Functions will be "
                           "disabled.\nAudio target 'no-such-driver' not available"};
    QTRY_COMPARE_WITH_TIMEOUT(boxes.errors, told, 5000);
    EXPECT_FALSE(dialog.soundEnabled);
    EXPECT_FALSE(dialog.control(playButton)->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    , WaitingWrite,
    ::testing::Values(Job{"Export", exportButton,
                          "Error in writing to file.\nstalled.wav: Interrupted system call"},
                      Job{"Modulate", modulateButton,
                          "Error in saving file.\nstalled.wav: Interrupted system call"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
