// SPDX-License-Identifier: MIT
// The level view on the real window: a real AT-SPI client reads what the strip says before and
// after Select... and as the gate slider moves by keys, and a ten-minute recording is drawn while
// the window takes keys. Screenshots of the strip land in the artefacts.

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "AccessibleTree.h"
#include "DesktopSession.h"
#include "DirectFormula.h"
#include "SoundFixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

const QString chart = QStringLiteral("chart");

// Page steps down the gate slider, 1 dB each.
QStringList pageSteps(int count) {
    QStringList steps;
    for (int i = 0; i < count; ++i)
        steps << QStringLiteral("Next");
    return steps;
}
const QString inputLevel = QStringLiteral("Input level");

// The strip's place in the window, from the layout: dialog units 6, 173, 184 by 44.
const QRect strip(9, 281, 276, 72);

// The x in the window of a playhead in the strip: a column in the window's text colour, black
// here, through the lower part of the strip, where the levels are drawn; -1 for none.
int playheadColumn(const QImage& screen, const QRect& window) {
    for (int x = strip.left() + 2; x < strip.right() - 1; ++x) {
        bool line = true;
        for (int y = strip.bottom() - 25; y < strip.bottom() - 2 && line; ++y)
            line = screen.pixel(window.topLeft() + QPoint(x, y)) == qRgb(0, 0, 0);
        if (line)
            return x;
    }
    return -1;
}

class E2eLevelView : public ScreenReaderSession {
  protected:
    // Reads the tree until the strip says `text`; returns the strip as it was then read.
    AccessibleNode waitForStrip(const QString& artefact, const std::string& text) {
        const AccessibleTree tree = readTreeUntil(artefact, [&](const AccessibleTree& t) {
            const AccessibleNode* strip = find(t, chart, inputLevel);
            return strip && strip->description.toStdString() == text;
        });
        return *find(tree, chart, inputLevel);
    }
    // Select... through its mnemonic and the real Open dialog.
    void select(const std::string& file) {
        keys({"alt+s"});
        answerFileDialog(QStringLiteral("Open"), file);
    }
    // Reads the tree until the control named `name` has Qt's focus.
    void waitForQtsFocus(const QString& artefact, const QString& name) {
        readTreeUntil(artefact, [&](const AccessibleTree& tree) {
            return std::any_of(tree.begin(), tree.end(), [&](const AccessibleNode& node) {
                return node.name == name && node.states.contains(QStringLiteral("focused"));
            });
        });
    }
    // The window's part of the screen, kept as an artefact.
    void windowShot(const QString& name) {
        const QImage screen = screenshot(name + QStringLiteral("-screen"));
        screen.copy(geometry(mainWindow)).save(artefactPath(name + QStringLiteral(".png")));
    }
};

TEST_F(E2eLevelView, SaysHowToGetAViewThenTheExactShareAsTheGateMovesByKeys) {
    const std::vector<int16_t> words = spokenWords();
    writeWav(path("words.wav"), words);
    start();
    const AccessibleNode before = waitForStrip(QStringLiteral("atspi-tree-no-input.txt"),
                                               "Select... a recording to see where the gate opens");
    EXPECT_TRUE(before.states.contains(QStringLiteral("focusable")));
    EXPECT_TRUE(before.states.contains(QStringLiteral("showing")));
    windowShot(QStringLiteral("level-view-no-input"));

    waitForFocus(mainWindow);
    select(path("words.wav"));
    waitForStrip(QStringLiteral("atspi-tree-selected.txt"), shareSentenceDirect(words, 800));

    // Select...'s mnemonic left the focus on Sine; Tab runs on to the frequency slider and the
    // gate slider. Three page steps and one arrow step up: -76.9 dB.
    waitForFocus(mainWindow);
    waitForQtsFocus(QStringLiteral("atspi-tree-focus-back.txt"), QStringLiteral("Sine"));
    keys({"Tab", "Tab", "Prior", "Prior", "Prior", "Up"});
    const AccessibleNode moved =
        waitForStrip(QStringLiteral("atspi-tree-gate-moved.txt"), shareSentenceDirect(words, 769));
    EXPECT_EQ(moved.description.toStdString(), shareSentenceDirect(words, 769));
    // And to a gate where the words open it in part only: Home is 0 dB, ten page steps -10 dB.
    keys(QStringList{"Home"} + pageSteps(10));
    waitForStrip(QStringLiteral("atspi-tree-gate-at-10.txt"), shareSentenceDirect(words, 100));
    windowShot(QStringLiteral("level-view-words-at-minus-10"));

    // While Preview sounds, a playhead crosses the strip from top to bottom.
    keys({"alt+r"});
    const QRect window = geometry(mainWindow);
    waitForScreen(QStringLiteral("level-view-previewing"),
                  [&](const QImage& screen) { return playheadColumn(screen, window) >= 0; });
    windowShot(QStringLiteral("level-view-previewing"));
    keys({"alt+r"});
    waitForScreen(QStringLiteral("level-view-preview-stopped"),
                  [&](const QImage& screen) { return playheadColumn(screen, window) < 0; });
    quit();
}

// Ten minutes of speech: drawn whole soon after the Open dialog's OK, and the keys typed right
// after it are taken meanwhile.
TEST_F(E2eLevelView, TenMinutesAreDrawnWhileTheWindowTakesKeys) {
    const std::vector<int16_t> speech = longSpeech(600);
    writeWav(path("ten-minutes.wav"), speech);
    start();
    waitForFocus(mainWindow);
    keys({"alt+s"});
    const QString dialog = waitForWindow(QStringLiteral("Open"));
    waitForFocus(dialog);
    type(QString::fromStdString(path("ten-minutes.wav")));
    const auto ok = Clock::now();
    keys({"Return"});
    waitUntilGone(dialog);
    // On to the gate slider as soon as the window has the keys again (Qt's focus back on Sine,
    // under load a while after the window manager's), up to 0 dB and thirty page steps down.
    waitForFocus(mainWindow);
    waitForQtsFocus(QStringLiteral("atspi-tree-focus-back.txt"), QStringLiteral("Sine"));
    keys(QStringList{"Tab", "Tab", "Home"} + pageSteps(30));
    waitForStrip(QStringLiteral("atspi-tree-ten-minutes.txt"), shareSentenceDirect(speech, 300));
    const auto seconds = std::chrono::duration<double>(Clock::now() - ok).count();
    std::printf("ten minutes: the strip said the share at -30.0 dB %.2f s after the Open dialog's "
                "OK, keys and the screen reader's reading included\n",
                seconds);
    windowShot(QStringLiteral("level-view-ten-minutes"));
    quit();
}

// Six hours of silence (a sparse file) take seconds to read: the gate slider takes keys and tells
// its new value while the strip still says how far the reading has got. A reading that held up
// the window would let the keys through only once it was done.
TEST_F(E2eLevelView, TheGateAnswersKeysWhileSixHoursAreRead) {
    writeSilentWav(path("six-hours.wav"), 6 * 3600 * 44100);
    start();
    waitForFocus(mainWindow);
    select(path("six-hours.wav"));
    waitForFocus(mainWindow);
    waitForQtsFocus(QStringLiteral("atspi-tree-six-hours-focus-back.txt"), QStringLiteral("Sine"));
    keys({"Tab", "Tab", "Home"});
    const AccessibleTree moved = readTreeUntil(
        QStringLiteral("atspi-tree-six-hours-gate-moved.txt"), [&](const AccessibleTree& tree) {
            const AccessibleNode* gate =
                find(tree, QStringLiteral("slider"), QStringLiteral("Gate"));
            return gate && gate->description == QLatin1String("0.0 dB");
        });
    // The strip comes after the slider in the tree, so it was read after the slider had moved.
    const AccessibleNode* during = find(moved, chart, inputLevel);
    ASSERT_NE(during, nullptr);
    EXPECT_TRUE(
        during->description.startsWith(QStringLiteral("Reading the recording's levels... ")))
        << during->description.toStdString();
    std::printf("six hours: the gate slider said 0.0 dB while the strip said \"%s\"\n",
                qPrintable(during->description));
    // Quit in the middle of the reading: the window ends as ever (its reading is given up).
    quit();
}

// The strip on a screen scaled to 200 %.
class E2eLevelViewHighDpi : public E2eLevelView {
  protected:
    void adjustEnvironment(QProcessEnvironment& environment) const override {
        E2eLevelView::adjustEnvironment(environment);
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    }
};

TEST_F(E2eLevelViewHighDpi, SaysTheShareAsAt1x) {
    const std::vector<int16_t> speech = longSpeech(20);
    writeWav(path("speech.wav"), speech);
    start();
    waitForFocus(mainWindow);
    select(path("speech.wav"));
    waitForStrip(QStringLiteral("atspi-tree-2x.txt"), shareSentenceDirect(speech, 800));
    waitForFocus(mainWindow);
    waitForQtsFocus(QStringLiteral("atspi-tree-focus-back.txt"), QStringLiteral("Sine"));
    keys(QStringList{"Tab", "Tab", "Home"} + pageSteps(40)); // -40 dB
    waitForStrip(QStringLiteral("atspi-tree-2x-at-40.txt"), shareSentenceDirect(speech, 400));
    windowShot(QStringLiteral("level-view-2x"));
    quit();
}

} // namespace
