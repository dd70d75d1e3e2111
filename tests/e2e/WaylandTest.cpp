// SPDX-License-Identifier: MIT
// Quavon as a native Wayland client of weston. Weston's headless back end has no input devices
// and Debian's weston has no protocol through which a test could make some (no test plugin, no
// virtual keyboard), so the keys are typed through weston's X11 back end on a virtual X screen:
// weston reads its keyboard from X there, and xdotool types into it. The program itself talks
// Wayland only. A real AT-SPI client tells when its windows are up.

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include "AccessibleTree.h"
#include "DesktopSession.h"
#include "Oscillator.h"
#include "Rendering.h"
#include "SoundFixtures.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

// Where the picture in `iconFile` is drawn on the screen, if it is: every opaque pixel of it.
std::optional<QPoint> findPicture(const QImage& screen, const QString& iconFile) {
    const QImage icon = QImage(iconFile).convertToFormat(QImage::Format_ARGB32);
    if (icon.isNull())
        fail(QStringLiteral("no picture %1").arg(iconFile));
    std::vector<std::pair<QPoint, QRgb>> opaque;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (qAlpha(icon.pixel(x, y)) == 255)
                opaque.push_back({QPoint(x, y), icon.pixel(x, y)});
    for (int y = 0; y + icon.height() <= screen.height(); ++y) {
        for (int x = 0; x + icon.width() <= screen.width(); ++x) {
            const auto shown = [&](const auto& p) {
                return screen.pixel(QPoint(x, y) + p.first) == p.second;
            };
            if (std::all_of(opaque.begin(), opaque.end(), shown))
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

// Both lamps on weston's output, or nothing.
std::optional<std::pair<QPoint, QPoint>> lampsOn(const QImage& screen) {
    const std::optional<QPoint> play =
        findPicture(screen, QStringLiteral(QUAVON_ICON_DIR "/132.png"));
    const std::optional<QPoint> preview =
        findPicture(screen, QStringLiteral(QUAVON_ICON_DIR "/160.png"));
    if (!play || !preview)
        return std::nullopt;
    return std::pair{*play, *preview};
}

enum class Backend { headless, onXScreen };

class E2eWayland : public testing::Test {
  protected:
    void SetUp() override {
        QDir(artefactPath(QString())).removeRecursively(); // only this run's evidence
        ASSERT_TRUE(folder_.isValid());
        QDir(folder_.path()).mkpath(QStringLiteral("config"));
        QDir(folder_.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment busEnvironment;
        busEnvironment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        busEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        bus_ = std::make_unique<SessionBus>(busEnvironment);
    }
    void TearDown() override {
        if (program_ && HasFailure()) {
            std::fprintf(stderr, "quavon's output:\n%s\n", program_->readAll().constData());
            if (program_->state() == QProcess::Running)
                keepStacksOf(program_->processId(), artefactPath(QStringLiteral("stacks.txt")));
        }
        if (program_)
            stop(*program_);
        stop(weston_);
        if (HasFailure()) {
            std::fprintf(stderr, "weston's output:\n%s\n", weston_.readAll().constData());
            // Its log, with every protocol message it sent and took: who had the keyboard when.
            const QString log = artefactPath(QStringLiteral("weston.log"));
            QFile::remove(log);
            if (QFile::copy(folder_.filePath(QStringLiteral("weston.log")), log))
                std::fprintf(stderr, "weston's log: %s\n", log.toLocal8Bit().constData());
        }
        screen_.reset();
        bus_.reset();
    }

    QString runtime() const { return folder_.filePath(QStringLiteral("runtime")); }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment;
        // Only what the program needs, and the sanitizers' settings of a sanitizer build.
        for (const char* name :
             {"PATH", "HOME", "LANG", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (qEnvironmentVariableIsSet(name))
                environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.filePath("config"));
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("quavon-test"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_->address());
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
        environment.insert(QStringLiteral("SDL_DISKAUDIOFILE"), folder_.filePath("sound.raw"));
        environment.insert(QStringLiteral("SDL_DISKAUDIODELAY"), QStringLiteral("1"));
        if (screen_)
            environment.insert(QStringLiteral("DISPLAY"), screen_->display()); // for weston
        return environment;
    }

    // Starts weston and waits for its socket. --debug lets weston-screenshooter take pictures.
    void startWeston(Backend backend) {
        // Without animations a window is drawn as it is at once, not faded in over the background.
        QFile config(folder_.filePath(QStringLiteral("weston.ini")));
        if (!config.open(QIODevice::WriteOnly))
            fail(QStringLiteral("cannot write weston.ini"));
        // No key repeat: under load a key's release can come late, and a repeat would type into
        // the file name what no one typed.
        config.write("[core]\nidle-time=0\n[shell]\nanimation=none\nclose-animation=none\n"
                     "startup-animation=none\nfocus-animation=none\n[keyboard]\nrepeat-rate=0\n");
        config.close();
        QStringList arguments{"--config=" + config.fileName(),
                              "--socket=quavon-test",
                              "--use-pixman",
                              "--width=800",
                              "--height=600",
                              "--debug",
                              "--logger-scopes=log,proto",
                              "--log=" + folder_.filePath(QStringLiteral("weston.log"))};
        if (backend == Backend::onXScreen) {
            screen_ = std::make_unique<VirtualScreen>();
            arguments << "--backend=x11-backend.so";
        } else {
            arguments << "--backend=headless-backend.so";
        }
        weston_.setProcessEnvironment(environment());
        weston_.setProcessChannelMode(QProcess::MergedChannels);
        weston_.start(QStringLiteral("weston"), arguments);
        if (!weston_.waitForStarted(15000))
            fail(QStringLiteral("weston did not start (Debian package weston): %1")
                     .arg(weston_.errorString()));
        const auto deadline = Clock::now() + 15s;
        while (!QFile::exists(runtime() + QStringLiteral("/quavon-test"))) {
            if (weston_.state() != QProcess::Running || Clock::now() > deadline)
                fail(QStringLiteral("weston made no socket: %1")
                         .arg(QString::fromLocal8Bit(weston_.readAll())));
            std::this_thread::sleep_for(10ms);
        }
    }

    // Starts the program and waits until its main window is on the accessibility bus.
    void start() {
        program_ = std::make_unique<QProcess>();
        QProcessEnvironment environment = this->environment();
        environment.remove(QStringLiteral("DISPLAY")); // Wayland or nothing
        // The widgets draw into shared memory; Qt's EGL buffer integration would only load
        // Mesa's EGL, whose unloaded driver leaves blocks LeakSanitizer cannot name.
        environment.insert(QStringLiteral("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"),
                           bufferIntegration_);
        if (!slowWritesIn_.isEmpty()) {
            // Every write there takes 20 ms longer; the first one makes "<folder>.writing".
            environment.insert(QStringLiteral("LD_PRELOAD"),
                               QStringLiteral(INJECTED_FAULTS_LIBRARY));
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               environment.value(QStringLiteral("ASAN_OPTIONS")) +
                                   QStringLiteral(":verify_asan_link_order=0"));
            environment.insert(QStringLiteral("QUAVON_TEST_FAULT_FOLDER"), slowWritesIn_);
            environment.insert(QStringLiteral("QUAVON_TEST_FAULT"),
                               QStringLiteral("write:1:slow:after"));
            environment.insert(QStringLiteral("QUAVON_TEST_FAULT_FIRED"),
                               slowWritesIn_ + QStringLiteral(".writing"));
        }

        program_->setProcessEnvironment(environment);
        program_->setWorkingDirectory(folder_.path());
        program_->setProcessChannelMode(QProcess::MergedChannels);
        program_->start(QStringLiteral(QUAVON_BINARY), {});
        if (!program_->waitForStarted(15000))
            fail(QStringLiteral("quavon did not start"));
        waitForTree(QStringLiteral("tree.txt"), [](const AccessibleTree& tree) {
            return findNode(tree, QStringLiteral("dialog"), QStringLiteral("Quavon"));
        });
    }

    AccessibleTree waitForTree(const QString& name,
                               const std::function<bool(const AccessibleTree&)>& holds) {
        return readAccessibleTreeUntil(environment(), program_->processId(), name, holds);
    }

    void waitForExit() {
        if (!program_->waitForFinished(15000))
            fail(QStringLiteral("quavon did not end"));
        EXPECT_EQ(program_->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program_->exitCode(), 0);
    }

    // The whole output of weston as it is composited now, kept as the artefact <name>.png.
    QImage screenshot(const QString& name) {
        const QString shots = folder_.filePath(QStringLiteral("shots"));
        QDir(shots).removeRecursively();
        QDir().mkpath(shots);
        QProcess shooter;
        shooter.setProcessEnvironment(environment());
        shooter.setWorkingDirectory(shots); // it names the file after the time
        shooter.start(QStringLiteral("weston-screenshooter"), {});
        if (!shooter.waitForFinished(15000) || shooter.exitCode() != 0)
            fail(QStringLiteral("weston-screenshooter failed: %1")
                     .arg(QString::fromLocal8Bit(shooter.readAllStandardError())));
        const QStringList files = QDir(shots).entryList({QStringLiteral("*.png")});
        if (files.size() != 1)
            fail(QStringLiteral("weston-screenshooter left %1 pictures").arg(files.size()));
        const QString artefact = artefactPath(name + QStringLiteral(".png"));
        QFile::remove(artefact);
        QFile::copy(shots + u'/' + files[0], artefact);
        return QImage(shots + u'/' + files[0]).convertToFormat(QImage::Format_RGB32);
    }

    // Keys into weston's window on the X screen, which hands them to the focused Wayland window.
    void keys(const QStringList& keys) { xdotool(QStringList{"key", "--delay", "30"} + keys); }
    void type(const QString& text) { xdotool({"type", "--delay", "10", text}); }
    // A click at a point of weston's output, which fills its window on the X screen. Weston
    // follows the pointer only once it has entered its window, so it comes in from outside.
    void click(QPoint at) {
        const QString window = xdotool({"search", "--class", "Weston Compositor"}).split(u'\n')[0];
        xdotool({"mousemove", "--sync", "1010", "760"}); // beyond the 800 x 600 output
        xdotool({"mousemove", "--window", window, "--sync", QString::number(at.x()),
                 QString::number(at.y())});
        xdotool({"click", "1"});
    }
    // Gives weston's window on the X screen the keyboard focus, and waits until weston has given
    // it on to the program's window: keys reach the program only then, and under load that comes
    // well after the window maps. Weston 10's X11 back end takes a focus-in only together with the
    // key map that follows it in the same read of its X connection; when the two come in separate
    // reads (under load), the focus-in is lost: the program's window, which had the keyboard since
    // it mapped, loses it on the focus-out before and never gets it back (weston's log shows a
    // wl_keyboard.leave and no enter), and a later focus-in brings back nothing. As a person
    // would, the window is then clicked, which activates it.
    void focusWeston() {
        // Weston's window comes a moment after its socket.
        const auto deadline = Clock::now() + 15s;
        QString window;
        while ((window = xdotool({"search", "--class", "Weston Compositor"}, true)).isEmpty()) {
            if (Clock::now() > deadline)
                fail(QStringLiteral("weston shows no window on the X screen"));
            std::this_thread::sleep_for(10ms);
        }
        window = window.split(u'\n').value(0);
        const auto focused = [](const AccessibleTree& tree) {
            return std::any_of(tree.begin(), tree.end(), [](const AccessibleNode& node) {
                return node.states.contains(QStringLiteral("focused"));
            });
        };
        xdotool({"windowfocus", "--sync", window});
        constexpr auto focusWait = 3s;
        for (int clicks = 0;; ++clicks) {
            if (readAccessibleTreeWithin(environment(), program_->processId(),
                                         QStringLiteral("tree-focused.txt"), focused, focusWait))
                return;
            if (Clock::now() > deadline)
                fail(QStringLiteral("the program's window never got the keyboard, also after %1 "
                                    "clicks on it (see tree-focused.txt and weston.log)")
                         .arg(clicks));
            std::fprintf(stderr,
                         "the program's window has no keyboard %d s after weston's window got "
                         "the focus; a click on the window\n",
                         int(focusWait.count()));
            std::optional<std::pair<QPoint, QPoint>> lamps;
            waitForScreen(QStringLiteral("weston-no-keyboard"),
                          [&](const QImage& screen) { return bool(lamps = lampsOn(screen)); });
            // The window's margin left of the oscillator's group, where a click does nothing
            // but activate the window.
            click(lamps->first - playLamp + QPoint(4, 40));
        }
    }

    // Takes screenshots until `shows` holds for one (kept as <name>.png), or fails.
    QImage waitForScreen(const QString& name, const std::function<bool(const QImage&)>& shows) {
        const auto deadline = Clock::now() + 15s;
        for (;;) {
            QImage image = screenshot(name);
            if (shows(image))
                return image;
            if (Clock::now() > deadline)
                fail(QStringLiteral("weston never showed %1 (see %1.png)").arg(name));
        }
    }

    QString path(const QString& name) const { return folder_.filePath(name); }

    // Presses Tab until the control with this name has the focus, as the reader tells it.
    void focusByTab(const QString& name) {
        const auto focused = [](const AccessibleTree& tree) {
            for (const AccessibleNode& node : tree)
                if (node.states.contains(QStringLiteral("focused")))
                    return node.name;
            return QString();
        };
        for (int tabs = 0; tabs < 20; ++tabs) {
            const QString now = focused(readAccessibleTree(environment(), program_->processId(),
                                                           QStringLiteral("tree-focus.txt")));
            if (now == name)
                return;
            keys({"Tab"});
            waitForTree(QStringLiteral("tree-focus.txt"),
                        [&](const AccessibleTree& tree) { return focused(tree) != now; });
        }
        fail(QStringLiteral("Tab never reached %1").arg(name));
    }

    std::unique_ptr<QProcess> program_;
    // With Mesa's EGL ("wayland-egl") Qt draws its own title bar, with a maximise button.
    QString bufferIntegration_ = QStringLiteral("shm-only");
    // A folder whose files the program writes slowly; none when empty.
    QString slowWritesIn_;

  private:
    // Its output; with `mayFindNothing`, a search that finds nothing gives an empty one.
    QString xdotool(const QStringList& arguments, bool mayFindNothing = false) {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(15000))
            fail(QStringLiteral("xdotool %1 did not finish").arg(arguments.join(u' ')));
        if (mayFindNothing && tool.exitCode() == 1)
            return QString();
        if (tool.exitCode() != 0)
            fail(QStringLiteral("xdotool %1 failed: %2")
                     .arg(arguments.join(u' '),
                          QString::fromLocal8Bit(tool.readAllStandardError())));
        return QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
    }

    QTemporaryDir folder_;
    std::unique_ptr<SessionBus> bus_;
    std::unique_ptr<VirtualScreen> screen_;
    QProcess weston_;
};

TEST_F(E2eWayland, StartsOnHeadlessWestonAndMapsItsWindow) {
    startWeston(Backend::headless);
    start();
    // The compositor shows the window: both dark lamps are on its output, one above the other
    // as in the window (the window's place is weston's choice).
    std::optional<QPoint> play, preview;
    waitForScreen(QStringLiteral("headless-weston"), [&](const QImage& screen) {
        play = findPicture(screen, QStringLiteral(QUAVON_ICON_DIR "/132.png"));
        preview = findPicture(screen, QStringLiteral(QUAVON_ICON_DIR "/160.png"));
        return play && preview;
    });
    EXPECT_EQ(*preview - *play, QPoint(0, 227 - 64));
    // No keys reach a window here; a screen reader's press of Quit ends the program.
    QProcess client;
    client.setProcessEnvironment(environment());
    client.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(ATSPI_CLIENT), QString::number(program_->processId()),
                  QStringLiteral("15"), QStringLiteral("--press"), QStringLiteral("Quit")});
    ASSERT_TRUE(client.waitForFinished(30000));
    EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().constData();
    waitForExit();
}

TEST_F(E2eWayland, ExportsThroughTheKeyboardShowsAboutAndEndsOnEscape) {
    startWeston(Backend::onXScreen);
    start();
    screenshot(QStringLiteral("weston-main-window"));
    focusWeston();
    keys({"alt+e"});
    waitForTree(QStringLiteral("tree-file-dialog.txt"), [](const AccessibleTree& tree) {
        return findNode(tree, QStringLiteral("dialog"), QStringLiteral("Save As"));
    });
    screenshot(QStringLiteral("weston-file-dialog"));
    const QString file = path(QStringLiteral("tone.wav"));
    keys({"ctrl+a"}); // a held key may have repeated into the name field already
    type(file);
    keys({"Return"});
    const auto deadline = Clock::now() + 15s;
    while (!QFile::exists(file) || QFile(file).size() < 44 + 2 * 132300) {
        if (Clock::now() > deadline)
            screenshot(QStringLiteral("weston-no-file"));
        ASSERT_LT(Clock::now(), deadline) << "no full file " << file.toStdString();
        std::this_thread::sleep_for(10ms);
    }
    waitForTree(QStringLiteral("tree-after-export.txt"), [](const AccessibleTree& tree) {
        return !findNode(tree, QStringLiteral("dialog"), QStringLiteral("Save As"));
    });
    const SoundFile written = readSoundFile(file.toStdString());
    EXPECT_EQ(written.sampleRate, 44100);
    EXPECT_EQ(written.channels, 1);
    std::vector<int16_t> expected(3 * 44100);
    OscillatorRendering(Sine, 440.0f).render(expected);
    EXPECT_TRUE(sameSamples(written.samples, expected));

    // The About box, from its button reached with Tab.
    focusByTab(QStringLiteral("About"));
    keys({"space"});
    waitForTree(QStringLiteral("tree-about.txt"), [](const AccessibleTree& tree) {
        return findNode(tree, QStringLiteral("dialog"), QStringLiteral("Here's zeb 411..."));
    });
    screenshot(QStringLiteral("weston-about-box"));
    keys({"Return"});
    waitForTree(QStringLiteral("tree-after-about.txt"), [](const AccessibleTree& tree) {
        return !findNode(tree, QStringLiteral("dialog"), QStringLiteral("Here's zeb 411..."));
    });

    keys({"Escape"});
    waitForExit();
    const QSettings profile(path(QStringLiteral("config/Quavon/quavon.ini")), QSettings::IniFormat);
    EXPECT_EQ(profile.value(QStringLiteral("Zeb Info/zebFreq")).toString(), "440");
}

// Weston maximises the window that has the keyboard on Super+Shift+M, whatever size it asked
// for. Every fixed-size window of the program meets it: it stays alive, is put back to its size
// at its place, and the settings of the run are saved at its end.
TEST_F(E2eWayland, AMaximiseOfAnyOfItsWindowsLeavesTheProgramAliveAndItsSettingsSaved) {
    startWeston(Backend::onXScreen);
    start();
    focusWeston();
    keys({"Down"}); // Sawtooth: a setting changed in this run
    waitForTree(QStringLiteral("tree-sawtooth.txt"), [](const AccessibleTree& tree) {
        const AccessibleNode* saw = findNode(tree, QStringLiteral("radio button"), "Sawtooth");
        return saw && saw->states.contains(QStringLiteral("checked"));
    });
    std::optional<std::pair<QPoint, QPoint>> before;
    waitForScreen(QStringLiteral("weston-before-maximise"),
                  [&](const QImage& screen) { return bool(before = lampsOn(screen)); });

    keys({"super+shift+m"});
    // Put back: the lamps where they were, the window at its size and place.
    std::optional<std::pair<QPoint, QPoint>> after;
    waitForScreen(QStringLiteral("weston-after-maximise"), [&](const QImage& screen) {
        after = lampsOn(screen);
        return after && *after == *before;
    });
    ASSERT_EQ(program_->state(), QProcess::Running) << "the maximise ended the program";

    // The About box, then a message box.
    focusByTab(QStringLiteral("About"));
    keys({"space"});
    waitForTree(QStringLiteral("tree-about.txt"), [](const AccessibleTree& tree) {
        return findNode(tree, QStringLiteral("dialog"), QStringLiteral("Here's zeb 411..."));
    });
    keys({"super+shift+m"});
    screenshot(QStringLiteral("weston-about-maximised"));
    keys({"Return"});
    waitForTree(QStringLiteral("tree-after-about.txt"), [](const AccessibleTree& tree) {
        return !findNode(tree, QStringLiteral("dialog"), QStringLiteral("Here's zeb 411..."));
    });
    focusByTab(QStringLiteral("Export length in seconds"));
    keys({"ctrl+a"});
    type(QStringLiteral("abc"));
    keys({"Tab"}); // refused: "Please enter a whole number."
    waitForTree(QStringLiteral("tree-message.txt"), [](const AccessibleTree& tree) {
        return findNode(tree, QStringLiteral("alert"), QStringLiteral("Quavon")) ||
               findNode(tree, QStringLiteral("dialog"), QStringLiteral("Quavon"));
    });
    keys({"super+shift+m"});
    screenshot(QStringLiteral("weston-message-maximised"));
    keys({"Return"});
    // The box gone, the length box has the focus back with the text selected: 3 again.
    waitForTree(QStringLiteral("tree-after-message.txt"), [](const AccessibleTree& tree) {
        return !findNode(tree, QStringLiteral("alert"), QStringLiteral("Quavon"));
    });
    keys({"ctrl+a"});
    type(QStringLiteral("3"));

    keys({"Escape"});
    waitForExit();
    const QSettings profile(path(QStringLiteral("config/Quavon/quavon.ini")), QSettings::IniFormat);
    EXPECT_EQ(profile.value(QStringLiteral("Zeb Info/zebWaveType")).toString(), "1");
    EXPECT_EQ(profile.value(QStringLiteral("Zeb Info/zebSaveLength")).toString(), "3");
}

// With Mesa's EGL Qt draws its own title bar, whose maximise button cannot be taken away: a
// click on it is a maximise like any other.
TEST_F(E2eWayland, AClickOnTheTitleBarsMaximiseButtonPutsTheWindowBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "Mesa's EGL leaves blocks that LeakSanitizer cannot name";
#endif
    bufferIntegration_ = QStringLiteral("wayland-egl");
    startWeston(Backend::onXScreen);
    start();
    focusWeston();
    std::optional<std::pair<QPoint, QPoint>> before;
    const QImage shown =
        waitForScreen(QStringLiteral("weston-title-bar"),
                      [&](const QImage& screen) { return bool(before = lampsOn(screen)); });
    // Qt's title bar: 30 pixels above the window and 3 beside it; the maximise button is the
    // second from the right, 18 pixels square, 8 from the right end and 5 beside the close one.
    const QPoint window = before->first - playLamp;
    const QPoint maximise = window + QPoint(294 + 3 - 8 - 18 - 5 - 9, -30 + 15);
    // Its square is drawn there, in the title bar's text colour.
    int drawn = 0;
    for (int y = -9; y < 9; ++y)
        for (int x = -9; x < 9; ++x)
            drawn += qGray(shown.pixel(maximise + QPoint(x, y))) < 80;
    ASSERT_GE(drawn, 12) << "no maximise button at " << maximise.x() << "," << maximise.y();
    click(maximise);
    std::optional<std::pair<QPoint, QPoint>> after;
    waitForScreen(QStringLiteral("weston-after-the-click"), [&](const QImage& screen) {
        after = lampsOn(screen);
        return after && *after == *before;
    });
    ASSERT_EQ(program_->state(), QProcess::Running) << "the maximise ended the program";
    keys({"Escape"});
    waitForExit();
}

// The progress window of a job, maximised while the job runs: between the job's blocks the
// window takes the compositor's events, so it meets the maximise there.
TEST_F(E2eWayland, AMaximisedProgressWindowLeavesTheJobToFinish) {
    const QString input = path(QStringLiteral("input.wav"));
    writeWav(input.toStdString(), varietyOfSamples(10 * 44100));
    slowWritesIn_ = path(QStringLiteral("slow"));
    QDir().mkpath(slowWritesIn_);
    const QString output = slowWritesIn_ + QStringLiteral("/gated.wav");
    startWeston(Backend::onXScreen);
    start();
    focusWeston();
    keys({"alt+m"});
    for (const auto& [title, file] :
         {std::pair{QStringLiteral("Open"), input}, std::pair{QStringLiteral("Save As"), output}}) {
        waitForTree(QStringLiteral("tree-file-dialog.txt"), [&](const AccessibleTree& tree) {
            return findNode(tree, QStringLiteral("dialog"), title);
        });
        keys({"ctrl+a"});
        type(file);
        keys({"Return"});
    }
    // The job writes, its progress window up, for three seconds.
    const auto deadline = Clock::now() + 15s;
    while (!QFile::exists(slowWritesIn_ + QStringLiteral(".writing"))) {
        ASSERT_LT(Clock::now(), deadline) << "the job never began to write";
        std::this_thread::sleep_for(10ms);
    }
    waitForScreen(QStringLiteral("weston-progress"), [](const QImage& screen) {
        // The bar's blue, as the progress window shows it.
        int blue = 0;
        for (int y = 0; y < screen.height(); y += 2)
            for (int x = 0; x < screen.width(); x += 2)
                blue += qBlue(screen.pixel(x, y)) > 180 && qRed(screen.pixel(x, y)) < 100;
        return blue > 50;
    });
    keys({"super+shift+m"});
    screenshot(QStringLiteral("weston-progress-maximised"));
    waitForTree(QStringLiteral("tree-after-job.txt"), [](const AccessibleTree& tree) {
        return !findNode(tree, QStringLiteral("dialog"), QStringLiteral("Boring..."));
    });
    ASSERT_EQ(program_->state(), QProcess::Running) << "the maximise ended the program";
    EXPECT_EQ(readSoundFile(output.toStdString()).samples.size(), 10u * 44100u);
    keys({"Escape"});
    waitForExit();
}

} // namespace
