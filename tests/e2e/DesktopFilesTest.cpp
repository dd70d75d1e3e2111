// SPDX-License-Identifier: MIT
// Files from the desktop: one named on the command line, as a file manager's "Open with" starts
// the program, and one dragged onto the window from another program, over X's drag and drop.
// Either is taken as Select... takes a chosen file.

#include <sndfile.h>

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <QFileInfo>

#include "DesktopSession.h"
#include "Modulation.h"
#include "Oscillator.h"
#include "SoundFixtures.h"
#include "SoundRecordings.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

class E2eDesktopFile : public DesktopSession {
  protected:
    // Modulate... takes the input the window holds: no Open dialog comes, only Save As, and the
    // file written is the input gated and mixed with the default settings.
    void expectModulatesAsTheInput(const std::vector<int16_t>& input) {
        waitForFocus(mainWindow);
        keys({"alt+m"});
        const std::string output = path("output.wav");
        answerFileDialog(QStringLiteral("Save As"), output);
        waitForSoundFile(output, input.size());
        std::vector<int16_t> expected(input.size());
        ModulationRun(Sine, 440.0f, -80.0f, 50).process(input, expected);
        EXPECT_TRUE(sameSamples(readSoundFile(output).samples, expected));
    }
};

TEST_F(E2eDesktopFile, OneNamedOnTheCommandLineIsTheInput) {
    const std::vector<int16_t> take = varietyOfSamples(30000);
    writeWav(path("take 1.wav"), take);
    programArguments = {QStringLiteral("take 1.wav")}; // relative to the folder it starts in
    start();
    screenshot(QStringLiteral("file-from-the-command-line"));
    expectModulatesAsTheInput(take);
    quit();
    // The settings as they were, and the folder of the Save As, where the next dialog opens.
    Profile expected = defaultProfile();
    expected["Files/lastFolder"] = QFileInfo(QString::fromStdString(path("x"))).absolutePath();
    EXPECT_EQ(readProfile(), expected);
}

TEST_F(E2eDesktopFile, ARefusedOneIsToldOverTheWindowAndLeavesNoInput) {
    writeSoundFile(path("stereo.wav"), std::vector<int16_t>(2000, 100),
                   SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2);
    programArguments = {QString::fromStdString(path("stereo.wav"))};
    start();
    const QString box = waitForWindow(QStringLiteral("Too bad..."));
    screenshot(QStringLiteral("refused-from-the-command-line"));
    waitForFocus(box);
    keys({"Return"});
    waitUntilGone(box);
    // Modulate... asks for an input: none was taken.
    waitForFocus(mainWindow);
    keys({"alt+m"});
    const QString open = waitForWindow(QStringLiteral("Open"));
    waitForFocus(open);
    keys({"Escape"});
    waitUntilGone(open);
    quit();
}

// The small drag source of the tests, in this test's session.
class DragSourceProgram {
  public:
    DragSourceProgram(const QProcessEnvironment& environment, const std::string& file) {
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(DRAG_SOURCE_BINARY), {QString::fromStdString(file)});
        if (!process_.waitForStarted(15000))
            fail(QStringLiteral("the drag source did not start"));
        window = waitForLine(QStringLiteral("window ")).mid(7);
    }
    ~DragSourceProgram() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // Waits for the next line it prints that begins so; returns that line.
    QString waitForLine(const QString& start) {
        const auto deadline = Clock::now() + 15s;
        for (;;) {
            while (process_.canReadLine()) {
                const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
                if (line.startsWith(start))
                    return line;
            }
            if (Clock::now() > deadline)
                fail(QStringLiteral("the drag source never printed \"%1...\"").arg(start));
            process_.waitForReadyRead(50);
        }
    }
    QString window;

  private:
    QProcess process_;
};

TEST_F(E2eDesktopFile, OneDroppedFromAnotherProgramIsTheInputAndIsNotMoved) {
    const std::vector<int16_t> take = varietyOfSamples(25000);
    const std::string file = path("dropped take.wav");
    writeWav(file, take);
    start();
    DragSourceProgram source(environment(), file);
    const QPoint inputGroup = middleOf(139, 83, 50, 53);
    drag(
        source.window, QPoint(60, 40), mainWindow, inputGroup,
        [&] { source.waitForLine(QStringLiteral("pressed")); },
        [&] {
            // The window has told the source it would take a copy, though a move was offered.
            EXPECT_EQ(source.waitForLine(QStringLiteral("over ")), "over copy");
            screenshot(QStringLiteral("dragged-over-the-window"));
        });
    EXPECT_EQ(source.waitForLine(QStringLiteral("dropped ")), "dropped copy");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));
    click(mainWindow, QPoint(4, 4)); // back to the window, on a place without a control
    expectModulatesAsTheInput(take);
    quit();
}

} // namespace
