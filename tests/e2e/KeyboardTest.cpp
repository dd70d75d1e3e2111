// SPDX-License-Identifier: MIT
// The window driven from the keyboard (and a few clicks) under openbox, as walks: each a
// sequence of keys and clicks and what must follow them. The program ends only where a walk
// means it to.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "DesktopSession.h"
#include "Modulation.h"
#include "Oscillator.h"
#include "SoundFixtures.h"

namespace {

const QString icons = QStringLiteral(QUAVON_ICON_DIR "/");

// Places the walks click, from the main window's layout.
const QPoint quitButton = middleOf(140, 7, 50, 14);
const QPoint playButton = middleOf(154, 37, 36, 14);
const QPoint upArrow = middleOf(167, 53, 6, 6); // the upper half of the up-down control
const QPoint exportButton = middleOf(140, 67, 50, 14);
const QPoint inputNameLabel = middleOf(143, 94, 42, 8);
const std::string longName = "a-recording-with-a-name-longer-than-its-label.wav";

constexpr size_t inputFrames = 22050;
const std::vector<int16_t> inputSamples(inputFrames, 1000);

class E2eKeyboard;

struct Step {
    std::string what;
    std::function<void(E2eKeyboard&)> act;
    bool ends = false; // the step is meant to end the program
};

struct Walk {
    const char* name;
    Profile profile;
    std::vector<Step> steps;
    Profile saved;                    // keys the profile must hold at the end, when given
    const char* runsIn = nullptr;     // a folder of the test's own to run in, where dialogs open
    const char* slowSyncIn = nullptr; // a folder of the test's own whose files sync slowly
};

void PrintTo(const Walk& w, std::ostream* out) {
    *out << w.name;
}

class E2eKeyboard : public DesktopSession, public testing::WithParamInterface<Walk> {
  public:
    void waitForLamp(QPoint lamp, const QString& icon) {
        const QPoint at = geometry(mainWindow).topLeft() + lamp;
        waitForScreen(QStringLiteral("lamp"),
                      [&](const QImage& screen) { return showsLamp(screen, at, icons + icon); });
    }

    // The lamp shows `icon` in every look for a second.
    void expectLampStays(QPoint lamp, const QString& icon) {
        const QPoint at = geometry(mainWindow).topLeft() + lamp;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < until) {
            ASSERT_TRUE(showsLamp(screenshot(QStringLiteral("lamp-stays")), at, icons + icon))
                << "the lamp changed (see lamp-stays.png)";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
};

// --- The steps a walk is made of ---

Step press(const QStringList& keys) {
    return {"keys " + keys.join(u' ').toStdString(), [keys](E2eKeyboard& t) { t.keys(keys); }};
}

Step typeText(const QString& text) {
    return {"typing " + text.toStdString(), [text](E2eKeyboard& t) { t.type(text); }};
}

Step clickAt(const char* what, QPoint at) {
    return {std::string("a click on ") + what, [at](E2eKeyboard& t) { t.click(t.mainWindow, at); }};
}

Step pointAt(const char* what, QPoint at) {
    return {std::string("the pointer resting on ") + what,
            [at](E2eKeyboard& t) { t.movePointer(t.mainWindow, at); }};
}

Step answer(const QString& title, const std::string& file) {
    return {"the file " + file + " given to " + title.toStdString(),
            [title, file](E2eKeyboard& t) { t.answerFileDialog(title, t.path(file)); }};
}

Step cancel(const QString& title) {
    return {"cancelling " + title.toStdString(), [title](E2eKeyboard& t) {
                const QString dialog = t.waitForWindow(title);
                t.waitForFocus(dialog);
                t.keys({"Escape"});
                t.waitUntilGone(dialog);
            }};
}

Step lamp(const char* what, QPoint place, const char* icon) {
    return {std::string("the ") + what + " lamp",
            [place, icon](E2eKeyboard& t) { t.waitForLamp(place, QString::fromLatin1(icon)); }};
}
Step playLampOn() {
    return lamp("red", playLamp, "131.png");
}
Step playLampOff() {
    return lamp("dark red", playLamp, "132.png");
}
Step previewLampOn() {
    return lamp("blue", previewLamp, "159.png");
}
Step previewLampOff() {
    return lamp("dark blue", previewLamp, "160.png");
}

// The file name field's completion offering what begins with `prefix`. The dialog reads its
// folder on a thread of its own, and completes only from what it has read by the time of the
// key; so the prefix is typed again until the offer shows.
Step completionOffers(const QString& prefix) {
    return {"the completion of " + prefix.toStdString(), [prefix](E2eKeyboard& t) {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
                for (;;) {
                    t.type(prefix);
                    try {
                        t.waitForWindowCount(3, 1000);
                        return;
                    } catch (const std::runtime_error&) {
                        if (std::chrono::steady_clock::now() > deadline)
                            throw;
                    }
                    for (qsizetype i = 0; i < prefix.size(); ++i)
                        t.keys({"BackSpace"});
                }
            }};
}

// A sync of a file in `folder` (see SlowSync.cpp) has begun to stall: the job has written all
// its samples and the bar stands full.
Step syncStalls(const std::string& folder) {
    return {"the final sync stalling in " + folder, [folder](E2eKeyboard& t) {
                const QString marker = QString::fromStdString(t.path(folder + ".syncing"));
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
                while (!QFileInfo::exists(marker)) {
                    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no sync stalled";
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }};
}

Step playLampStaysOff() {
    return {"the dark red lamp staying",
            [](E2eKeyboard& t) { t.expectLampStays(playLamp, QStringLiteral("132.png")); }};
}

// The input gated with the default settings, sample for sample.
Step modulatedWithTheDefaults(const std::string& file) {
    return {file + " holding the gated input", [file](E2eKeyboard& t) {
                std::vector<int16_t> expected(inputSamples.size());
                ModulationRun(Sine, 440.0f, -80.0f, 50).process(inputSamples, expected);
                EXPECT_TRUE(sameSamples(readSoundFile(t.path(file)).samples, expected));
            }};
}

Step written(const std::string& file, size_t frames) {
    return {file + " written with " + std::to_string(frames) + " frames",
            [file, frames](E2eKeyboard& t) { t.waitForSoundFile(t.path(file), frames); }};
}

Step mainWindowFocused() {
    return {"the main window focused again", [](E2eKeyboard& t) { t.waitForFocus(t.mainWindow); }};
}

Step focusOn(const QString& title) {
    return {"the focus on a window " + title.toStdString(),
            [title](E2eKeyboard& t) { t.waitForFocus(t.waitForWindow(title)); }};
}

// A moment for a window to appear, then the main window alone.
Step noOtherWindowComes() {
    return {"no other window coming", [](E2eKeyboard& t) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                t.waitForWindowCount(1);
            }};
}

// Export... not held down by a press that no release will end: the face of a button held down
// is drawn darker (by some 40 grey levels, against 8 for the focus's tint) than Quit's.
Step exportNotHeldDown() {
    return {"Export... not held down", [](E2eKeyboard& t) {
                t.movePointer(t.mainWindow, inputNameLabel); // no hover on either button
                const QPoint window = t.geometry(t.mainWindow).topLeft();
                const int faceX = 140 * 3 / 2 + 6; // left of the text
                const QImage screen = t.screenshot(QStringLiteral("export-button"));
                const int exportFace =
                    qGray(screen.pixel(window + QPoint(faceX, exportButton.y())));
                const int quitFace = qGray(screen.pixel(window + QPoint(faceX, quitButton.y())));
                EXPECT_GT(exportFace, quitFace - 20) << "see export-button.png";
            }};
}

Step windowCount(int count) {
    return {std::to_string(count) + " windows of the program",
            [count](E2eKeyboard& t) { t.waitForWindowCount(count); }};
}

Step endsWith(const QStringList& keys) {
    return {"ending with " + keys.join(u' ').toStdString(),
            [keys](E2eKeyboard& t) {
                t.waitForFocus(t.mainWindow);
                t.keys(keys);
                t.waitForExit();
            },
            true};
}

TEST_P(E2eKeyboard, EndsTheProgramOnlyWhereMeant) {
    const Walk& walk = GetParam();
    writeProfile(walk.profile);
    writeWav(path("input.wav"), inputSamples);
    QDir().mkpath(QString::fromStdString(path("takes")));
    writeWav(path("takes/take1"), std::vector<int16_t>(inputFrames / 2, 1000));
    writeWav(path(longName), std::vector<int16_t>(inputFrames, 1000));
    if (walk.slowSyncIn) {
        QDir().mkpath(QString::fromStdString(path(walk.slowSyncIn)));
        preloadIntoProgram = QStringLiteral(SLOW_SYNC_LIBRARY);
        preloadEnvironment[QStringLiteral("QUAVON_TEST_SLOW_SYNC")] =
            QString::fromStdString(path(walk.slowSyncIn));
    }
    start(walk.runsIn ? QString::fromStdString(path(walk.runsIn)) : QString());
    waitForFocus(mainWindow);
    for (const Step& step : walk.steps) {
        SCOPED_TRACE(step.what);
        try {
            step.act(*this);
        } catch (const std::exception& e) {
            FAIL() << "at " << step.what << ": " << e.what();
        }
        if (!step.ends) {
            ASSERT_TRUE(stillRunning(150)) << "the program ended after " << step.what;
        }
    }
    ASSERT_TRUE(walk.steps.back().ends) << "every walk ends the program itself";
    const Profile profile = readProfile();
    for (const auto& [key, value] : walk.saved)
        EXPECT_EQ(profile.at(key), value) << key.toStdString();
}

const QStringList tabsToTheLengthBox{"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"};

INSTANTIATE_TEST_SUITE_P(
    , E2eKeyboard,
    testing::Values(
        // Every command, from the keyboard alone.
        Walk{"EveryCommand",
             {},
             {press({"alt+p"}),
              playLampOn(), // the focus moves to Play
              press({"Return"}),
              playLampOff(), // which stops it
              press({"alt+s"}),
              cancel("Open"),
              mainWindowFocused(), //
              press({"alt+s"}),
              answer("Open", "input.wav"),
              mainWindowFocused(),
              press({"alt+r"}),
              previewLampOn(), // the focus moves to Preview
              press({"Return"}),
              previewLampOff(),
              press({"shift+Tab", "shift+Tab", "shift+Tab", "ctrl+a"}), // back to the length box
              typeText("2"),
              press({"alt+e"}),
              answer("Save As", "tone.wav"),
              written("tone.wav", 2 * 44100),
              mainWindowFocused(), //
              press({"alt+m"}),
              answer("Save As", "gated.wav"),
              written("gated.wav", inputFrames),
              mainWindowFocused(),
              press({"shift+Tab", "shift+Tab", "space"}), // About, which has no mnemonic
              cancel("Here's zeb 411..."),
              mainWindowFocused(),
              endsWith({"Escape"})},
             {{"Zeb Info/zebSaveLength", "2"}}},
        Walk{"PreviewFromAFreshStartThenEnter",
             {},
             {press({"alt+r"}), answer("Open", "input.wav"), previewLampOn(), press({"Return"}),
              previewLampOff(), endsWith({"alt+q"})},
             {}},
        // Preview disables the mix slider, whose next tab stop is Quit.
        Walk{"PreviewFromTheMixSliderThenEnter",
             {},
             {press({"Tab", "Tab", "Tab", "alt+r"}), answer("Open", "input.wav"), previewLampOn(),
              press({"Return"}), previewLampOff(), endsWith({"alt+q"})},
             {}},
        // The length typed or spun into the box is what a command that follows reads.
        Walk{"TypedLengthThenExportsMnemonic",
             {},
             {press(tabsToTheLengthBox + QStringList{"ctrl+a"}), typeText("10"), press({"alt+e"}),
              answer("Save As", "ten.wav"), written("ten.wav", 10 * 44100), endsWith({"alt+q"})},
             {{"Zeb Info/zebSaveLength", "10"}}},
        Walk{"TypedOverAStoredZeroThenExportsMnemonic",
             {{"Zeb Info/zebSaveLength", "0"}},
             {press(tabsToTheLengthBox + QStringList{"ctrl+a"}), typeText("1"), press({"alt+e"}),
              answer("Save As", "one.wav"), written("one.wav", 44100), endsWith({"alt+q"})},
             {{"Zeb Info/zebSaveLength", "1"}}},
        Walk{"SpunWithTheArrowsThenExportClicked",
             {},
             {clickAt("the up arrow", upArrow), clickAt("the up arrow", upArrow),
              clickAt("Export...", exportButton), answer("Save As", "five.wav"),
              written("five.wav", 5 * 44100), endsWith({"alt+q"})},
             {{"Zeb Info/zebSaveLength", "5"}}},
        Walk{"TypedLengthThenEnterOnTheDefaultButton",
             {},
             {press(tabsToTheLengthBox + QStringList{"ctrl+a"}), typeText("7"), press({"Return"}),
              playLampOn(), press({"Return"}), playLampOff(), endsWith({"alt+q"})},
             {{"Zeb Info/zebSaveLength", "7"}}},
        // The click that takes the focus from a refused length is lost to its message.
        Walk{"RefusedLengthThenExportClicked",
             {},
             {press(tabsToTheLengthBox + QStringList{"ctrl+a"}), typeText("75"),
              clickAt("Export...", exportButton), focusOn("Too bad..."), press({"Return"}),
              noOtherWindowComes(), mainWindowFocused(), exportNotHeldDown(), endsWith({"alt+q"})},
             {{"Zeb Info/zebSaveLength", "3"}}},
        // A recording saved without an extension, found through "All files (*)": the name
        // field's completion offers only what the chosen filter lists.
        Walk{"ADotlessTakeFoundThroughAllFiles",
             {},
             {press({"alt+s"}), focusOn("Open"),
              press({"Tab", "Down", "shift+Tab"}), // "All files (*)" in the type box
              completionOffers("t"), press({"Down", "Return", "Return"}), mainWindowFocused(),
              press({"alt+m"}), answer("Save As", "gated-take.wav"),
              written("gated-take.wav", inputFrames / 2), endsWith({"alt+q"})},
             {},
             "takes"},
        // The label shows the long name shortened; its tooltip, a window of its own, the path.
        Walk{"ALongInputNameHasItsPathAsATooltip",
             {},
             {press({"alt+s"}), answer("Open", longName), mainWindowFocused(),
              pointAt("the input name", inputNameLabel), windowCount(2),
              pointAt("the export button", exportButton), windowCount(1), endsWith({"alt+q"})},
             {}},
        // A click on Play while the bar stands full and the file is synced is dropped, as
        // any input while the job runs; it must not start Play once the job is done.
        Walk{"PlayClickedDuringTheFinalSyncOfModulate",
             {},
             {press({"alt+s"}), answer("Open", "input.wav"), mainWindowFocused(), press({"alt+m"}),
              answer("Save As", "slow/gated.wav"), syncStalls("slow"), clickAt("Play", playButton),
              written("slow/gated.wav", inputFrames), playLampStaysOff(),
              modulatedWithTheDefaults("slow/gated.wav"), endsWith({"alt+q"})},
             {},
             nullptr,
             "slow"},
        Walk{"EscapeEndsIt", {}, {press({"Tab", "Tab"}), endsWith({"Escape"})}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- File dialogs that look at what cannot be read ---

// A file that another program holds a write lease on: opening it waits until the lease is
// given up, as reading /proc/kmsg waits for the next kernel message.
class HeldLease {
  public:
    explicit HeldLease(const std::string& filePath) {
        std::signal(SIGIO, SIG_IGN); // the kernel's request to give the lease up
        fd_ = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd_ < 0 || ::write(fd_, "RIFF", 4) != 4 || ::fcntl(fd_, F_SETLEASE, F_WRLCK) != 0)
            throw std::runtime_error("cannot hold a lease on " + filePath);
    }
    ~HeldLease() {
        ::fcntl(fd_, F_SETLEASE, F_UNLCK);
        ::close(fd_);
    }
    HeldLease(const HeldLease&) = delete;
    HeldLease& operator=(const HeldLease&) = delete;

  private:
    int fd_ = -1;
};

struct FolderCase {
    const char* name;
    // The folder, made in the test's own.
    std::function<std::string(const DesktopSession&, std::unique_ptr<HeldLease>&)> make;
};

void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.name;
}

class E2eFileDialog : public DesktopSession, public testing::WithParamInterface<FolderCase> {};

// The Open dialog lists the folder the program runs in, with a type for each entry, as soon as
// it opens; it must still answer Escape within a few seconds, and the program its mnemonics
// afterwards.
TEST_P(E2eFileDialog, StaysResponsiveWhileItListsAFolder) {
    std::unique_ptr<HeldLease> lease;
    const std::string folder = GetParam().make(*this, lease);
    start(QString::fromStdString(folder));
    waitForFocus(mainWindow);
    keys({"alt+s"});
    const QString dialog = waitForWindow(QStringLiteral("Open"));
    waitForFocus(dialog);
    keys({"Escape"});
    waitForWindowCount(1, 5000);
    lease.reset();
    quit();
}

INSTANTIATE_TEST_SUITE_P(
    , E2eFileDialog,
    testing::Values(FolderCase{"Proc", [](const DesktopSession&,
                                          std::unique_ptr<HeldLease>&) { return "/proc"; }},
                    FolderCase{"AFileWhoseContentsWait",
                               [](const DesktopSession& test, std::unique_ptr<HeldLease>& lease) {
                                   QDir().mkpath(QString::fromStdString(test.path("held")));
                                   lease = std::make_unique<HeldLease>(test.path("held/kmsg"));
                                   return test.path("held");
                               }},
                    FolderCase{"AFifo",
                               [](const DesktopSession& test, std::unique_ptr<HeldLease>&) {
                                   QDir().mkpath(QString::fromStdString(test.path("pipes")));
                                   if (::mkfifo(test.path("pipes/fifo").c_str(), 0644) != 0)
                                       throw std::runtime_error("cannot make a FIFO");
                                   return test.path("pipes");
                               }},
                    FolderCase{"ManyThousandFiles",
                               [](const DesktopSession& test, std::unique_ptr<HeldLease>&) {
                                   QDir().mkpath(QString::fromStdString(test.path("many")));
                                   for (int i = 0; i < 5000; ++i) {
                                       QFile file(QString::fromStdString(
                                           test.path("many/take" + std::to_string(i) + ".wav")));
                                       if (!file.open(QIODevice::WriteOnly))
                                           throw std::runtime_error("cannot fill the folder");
                                   }
                                   return test.path("many");
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
