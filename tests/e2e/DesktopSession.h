// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SoundFixtures.h"
#include "SoundRecordings.h"

// A virtual X screen of its own for one test: Xvfb on a display number it picks itself, so that
// tests running side by side never share a screen. Stopped when destroyed.
class VirtualScreen {
  public:
    explicit VirtualScreen(QSize size = QSize(1024, 768));
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    // ":N"
    const QString& display() const { return display_; }

  private:
    QProcess xvfb_;
    QString display_;
};

// A place in the main window in pixels, from the layout's dialog units (1.5 pixels across,
// 1.625 down): the middle of the control at x, y with width w and height h.
QPoint middleOf(int x, int y, int w, int h);

// The lamps' top-left corners in the main window, in pixels at the layouts' 8-point font. The
// window draws them itself beside Play and Preview (MainDialog's playLampRect and
// previewLampRect), 16 pixels square; they are not controls of the layout.
constexpr QPoint playLamp{212, 64};
constexpr QPoint previewLamp{212, 227};

// The settings profile as the program keeps it: "Zeb Info/<key>" -> stored text.
using Profile = std::map<QString, QString>;

// The profile that a first run writes at its end.
Profile defaultProfile();

// Openbox on a VirtualScreen, with Debian's own settings, as on a desktop: it frames the windows,
// gives the focus to a new window and back to the owner when a dialog closes, and takes Alt+Space
// for its window menu. Stopped when destroyed.
class WindowManager {
  public:
    // `altSpaceBound` false: the settings of a user who took Alt+Space out of openbox's key
    // bindings, so that the key reaches the program.
    WindowManager(const QString& display, const QString& folder, bool altSpaceBound);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

  private:
    QProcess openbox_;
};

// Drives the real quavon binary on a VirtualScreen under a WindowManager as a person would, with
// keys and clicks through xdotool. Each test has its own screen, folder (configuration, fixtures,
// outputs and SDL's disk audio recording) and program instance. Failures of the harness itself (a
// tool missing, a window that never shows) throw, which fails the test with the message.
class DesktopSession : public testing::Test {
  public:
    // A path in this test's folder.
    std::string path(const std::string& name) const;

    // Writes these keys into the profile before the program starts.
    void writeProfile(const Profile& values) const;
    // Every key of the profile, of any section, as the last run left it.
    Profile readProfile() const;

    // Starts the program and waits until its main window is on the screen; returns that window.
    // It runs in this test's folder unless given another one, where its file dialogs open.
    QString start(const QString& workingDirectory = QString());
    // Waits until the program has ended by itself and checks that it ended normally.
    void waitForExit();
    // Quit through its mnemonic, then waitForExit.
    void quit();

    // Waits until a visible window of the program has exactly this title; returns it. A window
    // `other` than the one given, when given (a box titled as the dialog that opened it).
    QString waitForWindow(const QString& title, const QString& other = QString());
    // Waits until this window is no longer on the screen.
    void waitUntilGone(const QString& window);
    // Waits until the program shows exactly `count` windows (menus count as windows), for at
    // most `withinMs` milliseconds.
    void waitForWindowCount(int count, int withinMs = 15000);

    // Waits until the window manager has given this window the keyboard focus, as it does for a
    // new window and for the owner of a dialog that closed; for the main window, also until the
    // program has finished closing the windows it has hidden.
    void waitForFocus(const QString& window);
    // Whether the program still runs after a grace of `graceMs` milliseconds, time enough for
    // one that was told to end.
    bool stillRunning(int graceMs = 0);
    void keys(const QStringList& keys);
    void type(const QString& text);
    void click(const QString& window, QPoint at, int button = 1);
    void movePointer(const QString& window, QPoint at);
    // Minimises the window, as its title bar's button would, and brings it back: it is drawn
    // anew.
    void minimiseAndRestore(const QString& window);
    // Drags with the left button from a point of one window to a point of another (of any
    // program), in small steps as a hand would. `pressed` is called once the button is down,
    // before the pointer moves: it waits until the source has taken the press. `overTarget` is
    // called with the button still held once the pointer has arrived: it waits for whatever must
    // hold before the drop.
    void drag(const QString& from, QPoint at, const QString& to, QPoint dropAt,
              const std::function<void()>& pressed, const std::function<void()>& overTarget);

    // Where a window is on the screen.
    QRect geometry(const QString& window);

    // Takes the window off the screen and puts it back, as minimising and restoring it do: the
    // X server keeps nothing of it meanwhile, so what shows afterwards is what the program
    // draws anew.
    void unmapAndMap(const QString& window);

    // The whole screen, also kept as an artefact <name>.png of this test.
    QImage screenshot(const QString& name);
    // Takes screenshots until `shows` holds for one (kept as <name>.png), or fails.
    QImage waitForScreen(const QString& name, const std::function<bool(const QImage&)>& shows);

    // Answers the file dialog with this title: the full path typed into its file name field,
    // then Return.
    void answerFileDialog(const QString& title, const std::string& filePath);

    // Waits until a job has written this sound file in full (its header tells all its frames)
    // and put its progress window away. Until then the program takes no keys: while the
    // progress window is up, input meant for the main window is dropped.
    void waitForSoundFile(const std::string& filePath, size_t frames);

    // Holds the program still (and lets it go on), so that a screenshot can catch a window
    // that lives only while a job runs.
    void pauseProgram();
    void resumeProgram();
    // Sends the program a signal, as `kill` would.
    void signalProgram(int signal);

    // The main window while the program runs.
    QString mainWindow;

    // Set before SetUp: whether openbox keeps its Alt+Space binding (Debian's default).
    bool windowManagerTakesAltSpace = true;
    // Set before SetUp: the virtual screen's size in pixels.
    QSize screenSize{1024, 768};

    // What the program has written to stdout and stderr so far.
    QString programOutput();

    // Set before start: the program's arguments (none, as from the desktop's menu).
    QStringList programArguments;

    // Set before start: a test library preloaded into the program alone (not into the tools),
    // with the variables it reads.
    QString preloadIntoProgram;
    std::map<QString, QString> preloadEnvironment;

    // The environment the program and the tools run in.
    QProcessEnvironment environment() const;
    // The program's process id while it runs.
    qint64 programId() const { return program_->processId(); }

  protected:
    void SetUp() override;
    void TearDown() override;

    // A test's own changes to the environment of the program and the tools, made last.
    virtual void adjustEnvironment(QProcessEnvironment&) const {}

  private:
    QString xdotool(const QStringList& arguments);
    QStringList visibleWindows(const QString& titlePattern = QString());
    // The program's windows whose titles match, on the screen or not yet destroyed.
    QStringList programWindows(const QString& titlePattern, bool onlyVisible);
    // Waits a moment for the windows the program has taken off the screen to be destroyed:
    // until then it is still closing them, and Qt drops a key for the main window that comes
    // in that moment, though the window manager has given it the focus already.
    void waitForHiddenWindowsToClose();

    QTemporaryDir folder_;
    std::unique_ptr<VirtualScreen> screen_;
    std::unique_ptr<WindowManager> windowManager_;
    std::unique_ptr<QProcess> program_;
    QString artefacts_;
    QString programOutput_;
};

// Where a program that still runs at a failure is: the stack of each of its threads, as gdb
// prints them, kept in the artefact file `artefact` and printed. Nothing where gdb is missing.
void keepStacksOf(qint64 programId, const QString& artefact);

// Whether the 16 x 16 lamp icon in `iconFile` (a file of the program's resources) is drawn on
// the screen with its top-left corner at `at`: every opaque pixel of the icon is there.
bool showsLamp(const QImage& screen, QPoint at, const QString& iconFile);
