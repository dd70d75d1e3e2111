// SPDX-License-Identifier: MIT
#include "DesktopSession.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <sndfile.h>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Generous, because tests run side by side on a loaded machine; waits end as soon as their
// condition holds.
constexpr auto windowTimeout = 15s;
constexpr int toolTimeoutMs = 15000;
constexpr auto pollInterval = 5ms;

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

QString requireTool(const QString& name, const QString& package) {
    const QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        fail(QStringLiteral("%1 is not installed, and the end-to-end tests cannot run without it "
                            "(Debian package %2; build.sh installs it)")
                 .arg(name, package));
    return found;
}

QString output(QProcess& process) {
    QByteArray text = process.readAllStandardOutput();
    if (process.processChannelMode() != QProcess::MergedChannels)
        text += process.readAllStandardError();
    return QString::fromLocal8Bit(text);
}

struct ToolResult {
    int exitCode;
    QString out;
    QString err;
};

// Runs a short-lived tool to its end; throws when it cannot start, hangs or crashes.
ToolResult runTool(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForStarted(toolTimeoutMs))
        fail(QStringLiteral("%1 did not start: %2").arg(program, tool.errorString()));
    if (!tool.waitForFinished(toolTimeoutMs)) {
        tool.kill();
        tool.waitForFinished();
        fail(QStringLiteral("%1 %2 did not finish in time").arg(program, arguments.join(u' ')));
    }
    if (tool.exitStatus() != QProcess::NormalExit)
        fail(QStringLiteral("%1 %2 crashed").arg(program, arguments.join(u' ')));
    return {tool.exitCode(), QString::fromLocal8Bit(tool.readAllStandardOutput()),
            QString::fromLocal8Bit(tool.readAllStandardError())};
}

QString testName() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return QString::fromStdString(std::string(info->test_suite_name()) + "." + info->name())
        .replace(u'/', u'_');
}

} // namespace

VirtualScreen::VirtualScreen(QSize size) {
    const QString xvfb = requireTool(QStringLiteral("Xvfb"), QStringLiteral("xvfb"));
    // -displayfd makes the server pick a free display number and write it to our pipe once it
    // accepts clients; -noreset keeps the screen up between two runs of the program. -r turns
    // the keyboard's auto-repeat off: under load a key's release can come more than the repeat
    // delay after its press, and the repeats would press a button a second time.
    xvfb_.start(xvfb, {"-displayfd", "1", "-screen", "0",
                       QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()), "-nolisten",
                       "tcp", "-noreset", "-r"});
    if (!xvfb_.waitForStarted(toolTimeoutMs))
        fail(QStringLiteral("Xvfb did not start: %1").arg(xvfb_.errorString()));
    const auto deadline = Clock::now() + windowTimeout;
    QByteArray number;
    while (!number.endsWith('\n')) {
        if (xvfb_.state() != QProcess::Running || Clock::now() > deadline)
            fail(QStringLiteral("Xvfb gave no display number: %1").arg(output(xvfb_)));
        xvfb_.waitForReadyRead(100);
        number += xvfb_.readAllStandardOutput();
    }
    display_ = u':' + QString::fromLatin1(number.trimmed());
}

VirtualScreen::~VirtualScreen() {
    xvfb_.terminate();
    if (!xvfb_.waitForFinished(5000)) {
        xvfb_.kill();
        xvfb_.waitForFinished();
    }
}

namespace {

// Debian's openbox settings, less the key binding of Alt+Space when that is not wanted.
QString openboxSettings(bool altSpaceBound) {
    QFile stock(QStringLiteral("/etc/xdg/openbox/rc.xml"));
    if (!stock.open(QIODevice::ReadOnly))
        fail(QStringLiteral("openbox's settings /etc/xdg/openbox/rc.xml cannot be read (Debian "
                            "package openbox; build.sh installs it)"));
    QString settings = QString::fromUtf8(stock.readAll());
    if (!altSpaceBound) {
        const qsizetype begin = settings.indexOf(QStringLiteral("<keybind key=\"A-space\">"));
        const qsizetype end = settings.indexOf(QStringLiteral("</keybind>"), begin);
        if (begin < 0 || end < 0)
            fail(QStringLiteral("openbox's settings bind no Alt+Space to take out"));
        settings.remove(begin, end + qsizetype(sizeof("</keybind>") - 1) - begin);
    }
    return settings;
}

} // namespace

WindowManager::WindowManager(const QString& display, const QString& folder, bool altSpaceBound) {
    const QString openbox = requireTool(QStringLiteral("openbox"), QStringLiteral("openbox"));
    QDir(folder).mkpath(QStringLiteral("openbox"));
    const QString settingsFile = folder + QStringLiteral("/openbox/rc.xml");
    QFile settings(settingsFile);
    if (!settings.open(QIODevice::WriteOnly) ||
        settings.write(openboxSettings(altSpaceBound).toUtf8()) < 0)
        fail(QStringLiteral("cannot write %1").arg(settingsFile));
    settings.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        environment.insert(QString::fromLatin1(name), folder + QStringLiteral("/openbox"));
    openbox_.setProcessEnvironment(environment);
    openbox_.setProcessChannelMode(QProcess::MergedChannels);
    // Openbox runs the start-up command once it manages the screen.
    const QString ready = folder + QStringLiteral("/openbox/ready");
    openbox_.start(openbox, {"--sm-disable", "--config-file", settingsFile, "--startup",
                             QStringLiteral("touch '%1'").arg(ready)});
    if (!openbox_.waitForStarted(toolTimeoutMs))
        fail(QStringLiteral("openbox did not start: %1").arg(openbox_.errorString()));
    const auto deadline = Clock::now() + windowTimeout;
    while (!QFile::exists(ready)) {
        if (openbox_.state() != QProcess::Running || Clock::now() > deadline)
            fail(QStringLiteral("openbox did not take the screen: %1").arg(output(openbox_)));
        std::this_thread::sleep_for(pollInterval);
    }
}

WindowManager::~WindowManager() {
    openbox_.terminate();
    if (!openbox_.waitForFinished(5000)) {
        openbox_.kill();
        openbox_.waitForFinished();
    }
}

QPoint middleOf(int x, int y, int w, int h) {
    return QPoint((2 * x + w) * 3 / 4, (2 * y + h) * 13 / 16);
}

Profile defaultProfile() {
    return {{"Zeb Info/zebWaveType", "0"},
            {"Zeb Info/zebFreq", "440"},
            {"Zeb Info/zebSaveLength", "3"},
            {"Zeb Info/zebModGate", "80"},
            {"Zeb Info/zebModMix", "50"}};
}

void DesktopSession::SetUp() {
    requireTool(QStringLiteral("xdotool"), QStringLiteral("xdotool"));
    ASSERT_TRUE(folder_.isValid());
    QDir(folder_.path()).mkpath(QStringLiteral("config"));
    QDir(folder_.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(folder_.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    artefacts_ = QStringLiteral(E2E_ARTIFACTS_DIR "/") + testName();
    QDir(artefacts_).removeRecursively(); // only this run's pictures
    QDir().mkpath(artefacts_);
    screen_ = std::make_unique<VirtualScreen>(screenSize);
    windowManager_ = std::make_unique<WindowManager>(screen_->display(), folder_.path(),
                                                     windowManagerTakesAltSpace);
}

void DesktopSession::TearDown() {
    if (HasFailure() && screen_) {
        try {
            screenshot(QStringLiteral("at-the-failure"));
        } catch (const std::exception&) {
            // a held program draws nothing new, and the picture is only a help
        }
    }
    if (program_ && program_->state() != QProcess::NotRunning) {
        resumeProgram();
        if (HasFailure())
            keepStacksOf(program_->processId(), artefacts_ + QStringLiteral("/stacks.txt"));
        program_->kill();
        program_->waitForFinished();
    }
    if (program_ && HasFailure())
        std::fprintf(stderr, "quavon's output:\n%s\n", qPrintable(programOutput()));
    program_.reset();
    windowManager_.reset();
    screen_.reset();
}

std::string DesktopSession::path(const std::string& name) const {
    return folder_.filePath(QString::fromStdString(name)).toStdString();
}

namespace {

QString profileFile(const QTemporaryDir& folder) {
    return folder.filePath(QStringLiteral("config/Quavon/quavon.ini"));
}

} // namespace

void DesktopSession::writeProfile(const Profile& values) const {
    QSettings profile(profileFile(folder_), QSettings::IniFormat);
    for (const auto& [key, value] : values)
        profile.setValue(key, value);
    profile.sync();
    if (profile.status() != QSettings::NoError)
        fail(QStringLiteral("cannot write the profile"));
}

Profile DesktopSession::readProfile() const {
    Profile values;
    const QSettings profile(profileFile(folder_), QSettings::IniFormat);
    for (const QString& key : profile.allKeys())
        values[key] = profile.value(key).toString();
    return values;
}

QProcessEnvironment DesktopSession::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Nothing of the desktop this test runs from may leak in: no platform theme (so the file
    // dialogs are Qt's own), no scaling, no other display.
    for (const char* name :
         {"QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
          "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_IM_MODULE",
          "XMODIFIERS", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE", "DESKTOP_SESSION",
          "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "WAYLAND_DISPLAY", "XAUTHORITY",
          // The program speaks English unless a test asks for a language.
          "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("DISPLAY"), screen_->display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.filePath("config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.filePath("runtime"));
    // No session bus, neither the desktop's nor one started on demand: libdbus (which SDL asks at
    // start-up) would fork to launch one, and in a sanitizer build the forked child can hang on
    // the allocator's lock, taking the program's start with it.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + folder_.filePath("no-session-bus"));
    // The sound goes into a file, written faster than it would play.
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
    environment.insert(QStringLiteral("SDL_DISKAUDIOFILE"), folder_.filePath("sound.raw"));
    environment.insert(QStringLiteral("SDL_DISKAUDIODELAY"), QStringLiteral("1"));
    adjustEnvironment(environment);
    return environment;
}

QString DesktopSession::start(const QString& workingDirectory) {
    program_ = std::make_unique<QProcess>();
    QProcessEnvironment programEnvironment = environment();
    if (!preloadIntoProgram.isEmpty()) {
        programEnvironment.insert(QStringLiteral("LD_PRELOAD"), preloadIntoProgram);
        // In a sanitizer build the runtime wants to come first; a library that only passes a
        // few calls on does not need that.
        programEnvironment.insert(QStringLiteral("ASAN_OPTIONS"),
                                  programEnvironment.value(QStringLiteral("ASAN_OPTIONS")) +
                                      QStringLiteral(":verify_asan_link_order=0"));
        for (const auto& [name, value] : preloadEnvironment)
            programEnvironment.insert(name, value);
    }
    program_->setProcessEnvironment(programEnvironment);
    program_->setWorkingDirectory(workingDirectory.isEmpty() ? folder_.path() : workingDirectory);
    program_->setProcessChannelMode(QProcess::MergedChannels);
    program_->start(QStringLiteral(QUAVON_BINARY), programArguments);
    if (!program_->waitForStarted(toolTimeoutMs))
        fail(QStringLiteral("quavon did not start: %1").arg(program_->errorString()));
    mainWindow = waitForWindow(QStringLiteral("Quavon"));
    return mainWindow;
}

QString DesktopSession::programOutput() {
    programOutput_ += output(*program_);
    return programOutput_;
}

void DesktopSession::waitForExit() {
    if (!program_->waitForFinished(toolTimeoutMs))
        fail(QStringLiteral("quavon did not end"));
    EXPECT_EQ(program_->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_->exitCode(), 0);
    mainWindow.clear();
}

bool DesktopSession::stillRunning(int graceMs) {
    return program_ && !program_->waitForFinished(graceMs) &&
           program_->state() == QProcess::Running;
}

void DesktopSession::quit() {
    waitForFocus(mainWindow);
    keys({"alt+q"});
    waitForExit();
}

QString DesktopSession::xdotool(const QStringList& arguments) {
    const ToolResult result = runTool(QStringLiteral("xdotool"), arguments, environment());
    if (result.exitCode != 0)
        fail(QStringLiteral("xdotool %1 failed: %2").arg(arguments.join(u' '), result.err));
    return result.out;
}

QStringList DesktopSession::visibleWindows(const QString& titlePattern) {
    return programWindows(titlePattern, true);
}

QStringList DesktopSession::programWindows(const QString& titlePattern, bool onlyVisible) {
    QStringList arguments{"search", "--all", "--pid", QString::number(program_->processId())};
    if (onlyVisible)
        arguments << "--onlyvisible";
    if (!titlePattern.isEmpty())
        arguments << "--name" << titlePattern;
    for (int attempt = 1;; ++attempt) {
        const ToolResult result = runTool(QStringLiteral("xdotool"), arguments, environment());
        if (result.exitCode == 0)
            return result.out.split(u'\n', Qt::SkipEmptyParts);
        if (result.exitCode == 1 && result.out.isEmpty() && result.err.isEmpty())
            return {}; // found nothing
        // A window that went away while xdotool walked the tree stops it with BadWindow (or
        // BadDrawable); the next look no longer meets that window.
        if ((!result.err.contains(QStringLiteral("BadWindow")) &&
             !result.err.contains(QStringLiteral("BadDrawable"))) ||
            attempt == 20)
            fail(QStringLiteral("xdotool %1 failed: %2").arg(arguments.join(u' '), result.err));
    }
}

namespace {

// xdotool matches titles as case-blind regular expressions, so each candidate's title is
// compared exactly as well (a menu is titled "quavon", the main window "Quavon").
QString titlePattern(const QString& title) {
    QString pattern = QStringLiteral("^");
    for (QChar c : title) {
        // Only the special characters of POSIX extended expressions: GNU gives others, such
        // as \', meanings of their own when escaped.
        if (QStringLiteral(".[]{}()*+?|^$\\").contains(c))
            pattern += u'\\';
        pattern += c;
    }
    return pattern + u'$';
}

} // namespace

QString DesktopSession::waitForWindow(const QString& title, const QString& other) {
    const QString pattern = titlePattern(title);
    const auto deadline = Clock::now() + windowTimeout;
    for (;;) {
        for (const QString& window : visibleWindows(pattern)) {
            if (window == other)
                continue;
            // A window that has gone again by now has no name to give.
            const ToolResult name =
                runTool(QStringLiteral("xdotool"), {"getwindowname", window}, environment());
            if (name.exitCode == 0 && name.out.trimmed() == title)
                return window;
        }
        if (program_->state() != QProcess::Running)
            fail(QStringLiteral("quavon ended while a window \"%1\" was awaited").arg(title));
        if (Clock::now() > deadline)
            fail(QStringLiteral("no window \"%1\" appeared").arg(title));
        std::this_thread::sleep_for(pollInterval);
    }
}

void DesktopSession::waitUntilGone(const QString& window) {
    const auto deadline = Clock::now() + windowTimeout;
    while (visibleWindows().contains(window)) {
        if (Clock::now() > deadline)
            fail(QStringLiteral("window %1 stayed on the screen").arg(window));
        std::this_thread::sleep_for(pollInterval);
    }
    // Off the screen is not yet done with: until the program has destroyed the window, it is
    // still in the middle of closing it, and Qt drops a key that comes in that moment (the window
    // manager has given the focus back to the main window already).
    while (runTool(QStringLiteral("xdotool"), {"getwindowname", window}, environment()).exitCode ==
           0) {
        if (Clock::now() > deadline)
            fail(QStringLiteral("window %1 was hidden but never closed").arg(window));
        std::this_thread::sleep_for(pollInterval);
    }
}

void DesktopSession::waitForWindowCount(int count, int withinMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(withinMs);
    qsizetype shown = 0;
    while ((shown = visibleWindows().size()) != count) {
        if (Clock::now() > deadline)
            fail(QStringLiteral("quavon shows %1 windows, not %2").arg(shown).arg(count));
        std::this_thread::sleep_for(pollInterval);
    }
}

void DesktopSession::waitForHiddenWindowsToClose() {
    // A window that lives on hidden (a tooltip kept for later) is let be after a while.
    const auto until = Clock::now() + std::chrono::seconds(3);
    for (;;) {
        const QStringList shown = visibleWindows();
        const QStringList all = programWindows(QString(), false);
        const bool closing = std::any_of(all.begin(), all.end(),
                                         [&](const QString& w) { return !shown.contains(w); });
        if (!closing || Clock::now() > until)
            return;
        std::this_thread::sleep_for(pollInterval);
    }
}

void DesktopSession::waitForFocus(const QString& window) {
    const auto deadline = Clock::now() + windowTimeout;
    for (;;) {
        // Between two windows the focus may rest on none, which xdotool reports as a failure.
        const ToolResult result =
            runTool(QStringLiteral("xdotool"), {"getwindowfocus"}, environment());
        if (result.exitCode == 0 && result.out.trimmed() == window) {
            if (window == mainWindow)
                waitForHiddenWindowsToClose();
            return;
        }
        if (program_->state() != QProcess::Running)
            fail(QStringLiteral("quavon ended while the focus was awaited for %1").arg(window));
        if (Clock::now() > deadline)
            fail(QStringLiteral("window %1 never got the focus (it is on %2)")
                     .arg(window, result.out.trimmed()));
        std::this_thread::sleep_for(pollInterval);
    }
}

void DesktopSession::keys(const QStringList& keys) {
    xdotool(QStringList{"key", "--delay", "20"} + keys);
}

void DesktopSession::type(const QString& text) {
    xdotool({"type", "--delay", "5", text});
}

void DesktopSession::click(const QString& window, QPoint at, int button) {
    // No --sync: it waits for the pointer to move, forever when it is there already. The X server
    // takes the move and the click in order all the same.
    xdotool({"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y()),
             "click", QString::number(button)});
}

void DesktopSession::movePointer(const QString& window, QPoint at) {
    xdotool({"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y())});
}

void DesktopSession::minimiseAndRestore(const QString& window) {
    xdotool({"windowminimize", "--sync", window});
    xdotool({"windowactivate", "--sync", window});
}

void DesktopSession::drag(const QString& from, QPoint at, const QString& to, QPoint dropAt,
                          const std::function<void()>& pressed,
                          const std::function<void()>& overTarget) {
    const QPoint start = geometry(from).topLeft() + at;
    const QPoint end = geometry(to).topLeft() + dropAt;
    xdotool(
        {"mousemove", QString::number(start.x()), QString::number(start.y()), "mousedown", "1"});
    if (pressed)
        pressed();
    // Every step is a motion the source tells the window under the pointer about.
    constexpr int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = start + (end - start) * i / steps;
        xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
        std::this_thread::sleep_for(pollInterval);
    }
    if (overTarget)
        overTarget();
    xdotool({"mouseup", "1"});
}

QRect DesktopSession::geometry(const QString& window) {
    // xwininfo, as xdotool counts a window manager's frame twice into the position of a window
    // it has framed.
    requireTool(QStringLiteral("xwininfo"), QStringLiteral("x11-utils"));
    const ToolResult result = runTool(QStringLiteral("xwininfo"), {"-id", window}, environment());
    if (result.exitCode != 0)
        fail(QStringLiteral("xwininfo -id %1 failed: %2").arg(window, result.err));
    std::map<QString, int> values;
    for (const QString& line : result.out.split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            values[line.left(colon).trimmed()] = line.mid(colon + 1).trimmed().toInt();
    }
    return QRect(values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"],
                 values["Height"]);
}

void DesktopSession::unmapAndMap(const QString& window) {
    xdotool({"windowunmap", "--sync", window});
    xdotool({"windowmap", "--sync", window});
}

QImage DesktopSession::screenshot(const QString& name) {
    // Taken into the test's own folder; the artefact is a copy, which another run of the same
    // test may be replacing at the same moment.
    const QString file = folder_.filePath(name + QStringLiteral(".png"));
    QFile::remove(file);
    const ToolResult result = runTool(QStringLiteral(SCREEN_GRAB_BINARY), {file}, environment());
    if (result.exitCode != 0)
        fail(QStringLiteral("no screenshot %1: %2").arg(name, result.err));
    QImage image(file);
    if (image.isNull())
        fail(QStringLiteral("screenshot %1 cannot be read").arg(file));
    const QString artefact = artefacts_ + u'/' + name + QStringLiteral(".png");
    QFile::remove(artefact);
    QFile::copy(file, artefact);
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage DesktopSession::waitForScreen(const QString& name,
                                     const std::function<bool(const QImage&)>& shows) {
    const auto deadline = Clock::now() + windowTimeout;
    for (;;) {
        QImage image = screenshot(name);
        if (shows(image))
            return image;
        if (Clock::now() > deadline)
            fail(QStringLiteral("the screen never showed %1 (see the last screenshot, %1.png)")
                     .arg(name));
    }
}

void DesktopSession::answerFileDialog(const QString& title, const std::string& filePath) {
    const QString dialog = waitForWindow(title);
    waitForFocus(dialog); // the file name field has the dialog's focus
    type(QString::fromStdString(filePath));
    keys({"Return"});
    waitUntilGone(dialog);
}

void DesktopSession::waitForSoundFile(const std::string& filePath, size_t frames) {
    const auto deadline = Clock::now() + windowTimeout;
    for (;;) {
        SF_INFO info{};
        if (SNDFILE* file = sf_open(filePath.c_str(), SFM_READ, &info)) {
            sf_close(file);
            if (static_cast<size_t>(info.frames) == frames &&
                visibleWindows(QStringLiteral("^Boring")).isEmpty())
                return;
        }
        if (Clock::now() > deadline)
            fail(
                QStringLiteral("%1 was not written in full").arg(QString::fromStdString(filePath)));
        std::this_thread::sleep_for(pollInterval);
    }
}

void DesktopSession::pauseProgram() {
    ::kill(static_cast<pid_t>(program_->processId()), SIGSTOP);
}

void DesktopSession::resumeProgram() {
    ::kill(static_cast<pid_t>(program_->processId()), SIGCONT);
}

void DesktopSession::signalProgram(int signal) {
    ::kill(static_cast<pid_t>(program_->processId()), signal);
}

void keepStacksOf(qint64 programId, const QString& artefact) {
    const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    if (gdb.isEmpty())
        return;
    QProcess debugger;
    debugger.setProcessChannelMode(QProcess::MergedChannels);
    debugger.start(
        gdb, {"-batch", "-nx", "-p", QString::number(programId), "-ex", "thread apply all bt"});
    if (!debugger.waitForFinished(60000)) {
        debugger.kill();
        debugger.waitForFinished();
    }
    const QByteArray stacks = debugger.readAll();
    QFile file(artefact);
    if (file.open(QIODevice::WriteOnly))
        file.write(stacks);
    std::fprintf(stderr, "the program's threads at the failure:\n%s\n", stacks.constData());
}

bool showsLamp(const QImage& screen, QPoint at, const QString& iconFile) {
    const QImage icon = QImage(iconFile).convertToFormat(QImage::Format_ARGB32);
    if (icon.isNull())
        fail(QStringLiteral("no icon %1").arg(iconFile));
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb pixel = icon.pixel(x, y);
            if (qAlpha(pixel) == 255 && screen.pixel(at + QPoint(x, y)) != (pixel | 0xff000000u))
                return false;
        }
    }
    return true;
}
