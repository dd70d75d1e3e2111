// SPDX-License-Identifier: MIT
// The main window, its settings across runs, the note menu and the About box, on a real screen.

#include "DesktopSession.h"

namespace {

// The lamps' pictures when dark.
const QString playLampOff = QStringLiteral(QUAVON_ICON_DIR "/132.png");
const QString previewLampOff = QStringLiteral(QUAVON_ICON_DIR "/160.png");

// The places of controls that the tests click, from the main window's layout.
const QPoint frequencySlider = middleOf(11, 56, 120, 22);
const QPoint aboutButton = middleOf(140, 23, 50, 12);

struct Ending {
    const char* name;
    const char* key;
};

void PrintTo(const Ending& e, std::ostream* out) {
    *out << e.name;
}

class E2eFirstRun : public DesktopSession, public testing::WithParamInterface<Ending> {};

// Escape ends the dialog without reading its controls; the settings are saved all the same.
TEST_P(E2eFirstRun, OpensWithTheDefaultsAndSavesThemOnTheWayOut) {
    start(); // waits for a window titled exactly "Quavon"
    const QRect window = geometry(mainWindow);
    EXPECT_EQ(window.size(), QSize(294, 362)); // the layout's 175 units high and the level view
    const QImage screen = screenshot(QStringLiteral("main-window"));
    EXPECT_TRUE(showsLamp(screen, window.topLeft() + playLamp, playLampOff));
    EXPECT_TRUE(showsLamp(screen, window.topLeft() + previewLamp, previewLampOff));

    waitForFocus(mainWindow);
    keys({GetParam().key});
    waitForExit();
    EXPECT_EQ(readProfile(), defaultProfile());
}

INSTANTIATE_TEST_SUITE_P(, E2eFirstRun,
                         testing::Values(Ending{"Quit", "alt+q"}, Ending{"Escape", "Escape"}),
                         [](const auto& info) { return std::string(info.param.name); });

using E2eSettingsProfile = DesktopSession;

TEST_F(E2eSettingsProfile, KeepsWhatTheKeyboardChangedForTheNextRun) {
    start();
    waitForFocus(mainWindow);
    // The focus starts on Sine; Tab then runs through the frequency, gate and mix sliders,
    // Quit, About, Play and the length box.
    keys({"Down", "Down",                   // Square
          "Tab", "Right", "Right",          // two arrow steps of 1 Hz up from 440 Hz
          "Tab", "Prior", "Prior", "Prior", // three page steps of 1 dB up from -80 dB
          "Tab", "Next",                    // one page step of 10 % towards Dry
          "Tab", "Tab", "Tab", "Tab", "ctrl+a", "7", "Tab"}); // leaving the box takes the length in
    screenshot(QStringLiteral("changed"));
    quit();
    const Profile changed = {
        {"Zeb Info/zebWaveType", "2"},   {"Zeb Info/zebFreq", "442"},
        {"Zeb Info/zebSaveLength", "7"}, {"Zeb Info/zebModGate", "77"},
        {"Zeb Info/zebModMix", "40"},
    };
    EXPECT_EQ(readProfile(), changed);

    // Quit reads the radios and the length box, and the sliders were set from the profile, so
    // what the second run saves is what its window showed.
    start();
    screenshot(QStringLiteral("restored"));
    quit();
    EXPECT_EQ(readProfile(), changed);
}

using E2eNoteMenu = DesktopSession;

TEST_F(E2eNoteMenu, RightClickOnTheFrequencySliderPicksANote) {
    start();
    click(mainWindow, frequencySlider, 3);
    waitForWindowCount(2);
    screenshot(QStringLiteral("note-menu"));
    keys({"Down", "Down", "Down", "Down", "Right"}); // octaves 6, 5, 4, 3, into 3
    waitForWindowCount(3);
    screenshot(QStringLiteral("note-menu-octave-3"));
    keys({"Down", "Return"}); // C# of octave 3: 276.68 Hz on the slider
    waitForWindowCount(1);
    quit();
    Profile expected = defaultProfile();
    expected["Zeb Info/zebFreq"] = "276"; // whole hertz, and not the tempered 277
    EXPECT_EQ(readProfile(), expected);
}

struct AboutWay {
    const char* name;
    bool fromSystemMenu; // else the About button
    const char* closeKey;
};

void PrintTo(const AboutWay& w, std::ostream* out) {
    *out << w.name;
}

// Openbox takes Alt+Space for its own window menu, so the program's system menu is reached with
// it only by a user who took that binding out of openbox's settings, as this fixture does.
class E2eAboutBox : public DesktopSession, public testing::WithParamInterface<AboutWay> {
  protected:
    E2eAboutBox() { windowManagerTakesAltSpace = !GetParam().fromSystemMenu; }
};

TEST_P(E2eAboutBox, OpensAndClosesLeavingTheSettingsAsTheyWere) {
    start();
    if (GetParam().fromSystemMenu) {
        waitForFocus(mainWindow);
        keys({"alt+space"});
        waitForWindowCount(2);
        screenshot(QStringLiteral("system-menu"));
        keys({"a"}); // "&About Vell..."
    } else {
        click(mainWindow, aboutButton);
    }
    const QString about = waitForWindow(QStringLiteral("Here's zeb 411..."));
    screenshot(QStringLiteral("about-box"));
    waitForFocus(about);
    keys({GetParam().closeKey});
    waitUntilGone(about);
    quit();
    EXPECT_EQ(readProfile(), defaultProfile());
}

INSTANTIATE_TEST_SUITE_P(, E2eAboutBox,
                         testing::Values(AboutWay{"FromTheButtonClosedWithEscape", false, "Escape"},
                                         AboutWay{"FromTheSystemMenuClosedWithOk", true, "Return"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
