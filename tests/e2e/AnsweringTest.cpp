// SPDX-License-Identifier: MIT
// The real window keeps answering whatever it waits for: a sound server that takes connections
// and never answers, one held still in the middle of Play, a FIFO whose reader stopped reading,
// a slow final sync, a long input to preview, an input that fails while it is read. An end
// signal ends it within a second all the same, with the settings saved.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "DesktopSession.h"
#include "SoundFixtures.h"
#include "SoundServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const QString icons = QStringLiteral(QUAVON_ICON_DIR "/");

// A figure of /proc/PID/status (or of one of its threads'), "VmRSS" in kB say.
uint64_t statusFigure(qint64 pid, const char* key, qint64 thread = 0) {
    const std::string file = "/proc/" + std::to_string(pid) +
                             (thread ? "/task/" + std::to_string(thread) : std::string()) +
                             "/status";
    std::ifstream status(file);
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.starts_with(prefix))
            return std::stoull(line.substr(prefix.size()));
    throw std::runtime_error("no " + prefix + " in " + file);
}

// How often the program's own thread (the window's) has gone to sleep and woken since it began.
uint64_t uiThreadWakeUps(qint64 pid) {
    return statusFigure(pid, "voluntary_ctxt_switches", pid);
}

class Answering : public DesktopSession {
  protected:
    // The window's lamp (its top-left corner in the window) showing the icon `file`.
    bool lampShows(QPoint lamp, const QString& file) {
        const QPoint at = geometry(mainWindow).topLeft() + lamp;
        return showsLamp(screenshot(QStringLiteral("lamps")), at, icons + file);
    }
    void waitForLamp(QPoint lamp, const QString& file) {
        const QPoint at = geometry(mainWindow).topLeft() + lamp;
        waitForScreen(QStringLiteral("lamp-") + file,
                      [&](const QImage& screen) { return showsLamp(screen, at, icons + file); });
    }

    // The window drawn anew while the program waits: taken off the screen and put back, it
    // shows its dark lamps again (those of `lamps` that no other window covers).
    void expectRedrawn(const QString& name,
                       const std::vector<QPoint>& lamps = {playLamp, previewLamp}) {
        unmapAndMap(mainWindow);
        const QPoint window = geometry(mainWindow).topLeft();
        waitForScreen(name, [&](const QImage& screen) {
            return std::all_of(lamps.begin(), lamps.end(), [&](QPoint lamp) {
                return showsLamp(screen, window + lamp,
                                 icons + (lamp == playLamp ? "132.png" : "160.png"));
            });
        });
    }

    // Sends the program SIGTERM and expects it gone within a second, as a normal exit.
    void expectEndsOnSigterm() {
        const auto signalled = Clock::now();
        signalProgram(SIGTERM);
        waitForExit();
        EXPECT_LT(Clock::now() - signalled, 1s) << "SIGTERM took that long to end the program";
    }

    // Milliseconds from pressing `keys` to the pixel (x, y) of the main window having the
    // colour of the icon's middle, as the lamp timer measures them.
    std::optional<double> keyToLamp(const QString& keys, QPoint lamp, const QString& file) {
        const QImage icon(icons + file);
        const QRgb lit = icon.pixel(9, 9) & 0xFFFFFF;
        QProcess timer;
        timer.setProcessEnvironment(environment());
        timer.start(QStringLiteral(LAMP_TIMER_BINARY),
                    {mainWindow, keys, QString::number(lamp.x() + 9), QString::number(lamp.y() + 9),
                     QString::number(lit, 16), "10000"});
        if (!timer.waitForFinished(20000) || timer.exitCode() != 0)
            return std::nullopt;
        return QString::fromLatin1(timer.readAllStandardOutput()).trimmed().toDouble();
    }

    // The names in the test's folder, the program's own (configuration, sound) and the
    // screenshots left out.
    QStringList files() const {
        QStringList names =
            QDir(QFileInfo(QString::fromStdString(path("x"))).path())
                .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("sound.raw"));
        names.removeIf([](const QString& name) { return name.endsWith(QLatin1String(".png")); });
        return names;
    }
};

// ---- A sound server that takes connections and never answers ----

// The window with a sound server of the test's own, as its desktop's server.
template <typename Server> class WithServer : public Answering {
  protected:
    void SetUp() override {
        server = std::make_unique<Server>();
        Answering::SetUp();
    }
    void TearDown() override {
        Answering::TearDown();
        server.reset();
    }
    void adjustEnvironment(QProcessEnvironment& environment) const override {
        if (server)
            server->addTo(environment);
    }
    std::unique_ptr<Server> server;
};

using E2eHungServer = WithServer<HungSoundServer>;

TEST_F(E2eHungServer, EscapeTakesTheWindowDownAtOnceAndTheSettingsAreSaved) {
    writeProfile({{"Zeb Info/zebFreq", "1000"}});
    start();
    waitForFocus(mainWindow);
    const QString window = mainWindow;
    const auto pressed = Clock::now();
    keys({"Escape"});
    waitUntilGone(window);
    EXPECT_LT(Clock::now() - pressed, 1s) << "the window stayed on the screen that long";
    waitForExit();
    EXPECT_LT(Clock::now() - pressed, 2s);
    Profile expected = defaultProfile();
    expected["Zeb Info/zebFreq"] = "1000";
    EXPECT_EQ(readProfile(), expected);
}

// While the output is looked for the window's thread sleeps until it is told the answer; it
// is not woken again and again to look (some 800 times a second before).
TEST_F(E2eHungServer, TheWindowsThreadSleepsWhileTheOutputIsLookedFor) {
    start();
    waitForFocus(mainWindow);
    std::this_thread::sleep_for(300ms); // the window drawn and settled
    const uint64_t before = uiThreadWakeUps(programId());
    std::this_thread::sleep_for(2s);
    const uint64_t wakeUps = uiThreadWakeUps(programId()) - before;
    EXPECT_LT(wakeUps, 40u) << "woken " << wakeUps << " times in two seconds";
    waitForWindowCount(1); // and no message came meanwhile: the answer is still awaited
    expectEndsOnSigterm();
}

TEST_F(E2eHungServer, PlayAndStopAnswerAndAnEndSignalEndsIt) {
    start();
    waitForFocus(mainWindow);
    // Play waits a moment for the output's answer, then counts as started.
    keys({"alt+p"});
    waitForLamp(playLamp, QStringLiteral("131.png"));
    waitForFocus(mainWindow);
    const auto stopped = Clock::now();
    keys({"alt+p"});
    waitForLamp(playLamp, QStringLiteral("132.png"));
    EXPECT_LT(Clock::now() - stopped, 2s);
    waitForWindowCount(1);
    expectEndsOnSigterm();
    EXPECT_EQ(readProfile(), defaultProfile());
}

// ---- A sound server held still while Play sounds ----

using E2eServerHeld = WithServer<SoundServer>;

TEST_F(E2eServerHeld, StopLeavesTheWindowAnsweringAndSigtermEndsIt) {
    writeProfile({{"Zeb Info/zebModMix", "30"}});
    start();
    waitForFocus(mainWindow);
    {
        MonitorRecording recording(*server);
        keys({"alt+p"});
        recording.waitForSound(4410);
    } // before the server is held: the recording's own stream would wait for it too
    server->pause();
    const auto pressed = Clock::now();
    keys({"alt+p"}); // Stop
    waitForLamp(playLamp, QStringLiteral("132.png"));
    EXPECT_LT(Clock::now() - pressed, 2s) << "the lamp stayed lit that long";
    // The window answers: Select... opens its dialog, and Escape closes it again.
    waitForFocus(mainWindow);
    keys({"alt+s"});
    const QString open = waitForWindow(QStringLiteral("Open"));
    waitForFocus(open);
    keys({"Escape"});
    waitUntilGone(open);
    expectRedrawn(QStringLiteral("redrawn-with-the-server-held"));
    expectEndsOnSigterm();
    Profile expected = defaultProfile();
    expected["Zeb Info/zebModMix"] = "30";
    EXPECT_EQ(readProfile(), expected);
}

// ---- Writes that wait ----

using E2eWaitingWrite = Answering;

TEST_F(E2eWaitingWrite, ExportIntoAStalledReaderRedrawsAndSigtermEndsItWithNothingLost) {
    writeProfile({{"Zeb Info/zebSaveLength", "9"}});
    const std::string fifo = path("stalled.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader that takes nothing: the pipe fills, and the write then waits for good.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const QStringList before = files();
    start();
    waitForFocus(mainWindow);
    keys({"alt+e"});
    const QString save = waitForWindow(QStringLiteral("Save As"));
    waitForFocus(save);
    type(QString::fromStdString(fifo));
    keys({"Return"});
    // The dialog asks before it replaces a file, in a box with its own title: yes.
    waitForFocus(waitForWindow(QStringLiteral("Save As"), save));
    keys({"alt+y"});
    const auto deadline = Clock::now() + 15s;
    for (int queued = 0; queued < 4096; ::ioctl(reader, FIONREAD, &queued)) {
        ASSERT_LT(Clock::now(), deadline) << "the export wrote nothing into the FIFO";
        std::this_thread::sleep_for(10ms);
    }
    waitForWindowCount(1); // the dialogs are gone; the export waits
    expectRedrawn(QStringLiteral("redrawn-while-the-export-waits"));
    expectEndsOnSigterm();
    Profile expected = defaultProfile();
    expected["Zeb Info/zebSaveLength"] = "9";
    expected["Files/lastFolder"] = QFileInfo(QString::fromStdString(fifo)).absolutePath();
    EXPECT_EQ(readProfile(), expected);
    EXPECT_EQ(files(), before);
    struct stat status {};
    EXPECT_EQ(::stat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO was replaced";
    ::close(reader);
}

TEST_F(E2eWaitingWrite, TheWindowIsRedrawnDuringModulatesFinalSync) {
    const std::string input = path("input.wav");
    const std::string output = path("slow/output.wav");
    writeWav(input, std::vector<int16_t>(2 * 44100, 5000));
    QDir().mkpath(QString::fromStdString(path("slow")));
    preloadIntoProgram = QStringLiteral(SLOW_SYNC_LIBRARY);
    preloadEnvironment[QStringLiteral("QUAVON_TEST_SLOW_SYNC")] =
        QString::fromStdString(path("slow"));
    start();
    waitForFocus(mainWindow);
    keys({"alt+m"});
    answerFileDialog(QStringLiteral("Open"), input);
    answerFileDialog(QStringLiteral("Save As"), output);
    const QString marker = QString::fromStdString(path("slow.syncing"));
    const auto deadline = Clock::now() + 15s;
    while (!QFileInfo::exists(marker)) {
        ASSERT_LT(Clock::now(), deadline) << "no sync stalled";
        std::this_thread::sleep_for(10ms);
    }
    // 1.5 s of sync from here; the progress window stands over the main window meanwhile.
    const auto redrawn = Clock::now();
    // The progress window stands over the Play lamp.
    expectRedrawn(QStringLiteral("redrawn-in-the-final-sync"), {previewLamp});
    EXPECT_LT(Clock::now() - redrawn, 1s) << "redrawn only once the sync was over";
    waitForSoundFile(output, 2 * 44100);
    quit();
}

// ---- Preview ----

using E2eLongPreview = Answering;

// An hour of input: some 0.4 s of work to modulate it all, where Play sounds in milliseconds.
TEST_F(E2eLongPreview, LightsItsLampWithinFiftyMillisecondsOfTheKey) {
    constexpr size_t frames = size_t(60) * 60 * 44100;
    const std::string input = path("hour.wav");
    {
        std::vector<int16_t> samples(frames);
        for (size_t i = 0; i < frames; ++i)
            samples[i] = static_cast<int16_t>((i * 7919) % 30000 - 15000);
        writeWav(input, samples);
    }
    start();
    waitForFocus(mainWindow);
    keys({"alt+s"});
    answerFileDialog(QStringLiteral("Open"), input);
    waitForFocus(mainWindow);
    const uint64_t resident = statusFigure(programId(), "VmRSS") * 1024;

    // The best of three, so that one start slowed by others' work on the machine does not
    // count; before, no start came within a tenth of a second of the key.
    double best = 1e9;
    for (int start = 0; start < 3; ++start) {
        const std::optional<double> ms = keyToLamp("alt+r", previewLamp, "159.png");
        ASSERT_TRUE(ms.has_value()) << "the lamp did not light";
        best = std::min(best, *ms);
        if (start == 0) {
            // The whole buffer is there, filled once, within 2 bytes a sample and 64 MB more.
            const auto deadline = Clock::now() + 20s;
            while (statusFigure(programId(), "VmRSS") * 1024 < resident + 2 * frames - (16 << 20))
                ASSERT_LT(Clock::now(), deadline) << "the buffer was never filled";
            const uint64_t peak = statusFigure(programId(), "VmHWM") * 1024;
            EXPECT_LE(peak, resident + 2 * frames + (64 << 20))
                << "peak " << (peak >> 20) << " MB, " << (resident >> 20) << " MB before";
        }
        waitForFocus(mainWindow);
        keys({"alt+r"});
        waitForLamp(previewLamp, QStringLiteral("160.png"));
    }
    EXPECT_LE(best, 50.0) << "the lamp lit " << best << " ms after the key at best";
    quit();
}

TEST_F(E2eLongPreview, AnInputThatFailsWhileItIsReadStopsTheLoopWithAMessage) {
    const std::string input = path("take.wav");
    writeWav(input, std::vector<int16_t>(60 * 44100, 9000)); // 5 MB
    preloadIntoProgram = QStringLiteral(FAILING_READ_LIBRARY);
    preloadEnvironment[QStringLiteral("QUAVON_TEST_FAILING_READ")] = QString::fromStdString(input);
    preloadEnvironment[QStringLiteral("QUAVON_TEST_FAILING_READ_FROM")] = QStringLiteral("1000000");
    start();
    waitForFocus(mainWindow);
    keys({"alt+r"});
    answerFileDialog(QStringLiteral("Open"), input);
    const QString message = waitForWindow(QStringLiteral("Too bad..."));
    screenshot(QStringLiteral("read-failed"));
    waitForFocus(message);
    keys({"Return"});
    waitUntilGone(message);
    waitForLamp(previewLamp, QStringLiteral("160.png"));
    waitForWindowCount(1);
    quit();
}

} // namespace
