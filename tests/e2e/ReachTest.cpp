// SPDX-License-Identifier: MIT
// The window for people without a mouse or without sight: a real AT-SPI client reads the running
// program's accessible tree, and the note menu is opened and used from the keyboard alone.

#include <chrono>
#include <stdexcept>
#include <thread>

#include "AccessibleTree.h"
#include "DesktopSession.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

using E2eScreenReader = ScreenReaderSession;

TEST_F(E2eScreenReader, EveryControlHasANameAndTheSlidersAndLampsReadAsTheWindowShowsThem) {
    start();
    const AccessibleTree tree = readTreeUntil(QStringLiteral("atspi-tree.txt"), [](auto& t) {
        return find(t, QStringLiteral("dialog"), QStringLiteral("Quavon")) != nullptr;
    });
    QStringList focusable;
    for (const AccessibleNode& node : tree)
        if (node.states.contains(QStringLiteral("focusable")) &&
            node.states.contains(QStringLiteral("showing")))
            focusable << node.name;
    focusable.sort();
    QStringList controls{
        "Sine",       "Sawtooth",    "Square",  "Frequency", "Gate",
        "Mix",        "Quit",        "About",   "Play",      "Export length in seconds",
        "Export...",  "Modulate...", "Preview", "Select...", "Input level",
        "Exact pitch"};
    controls.sort();
    EXPECT_EQ(focusable, controls);
    const struct {
        const char* role;
        const char* name;
        const char* description;
        const char* value;
    } expected[] = {
        // The whole-sample period of 440 Hz is 100 samples long: the tone sounds at 441 Hz.
        {"slider", "Frequency", "440.00 Hz, sounds at 441.00 Hz", "440"},
        {"slider", "Gate", "-80.0 dB", "-80"},
        {"slider", "Mix", "50 % wet", "50"},
        {"text", "Export length in seconds", "", "-"},
        {"image", "Play lamp", "Stopped", "-"},
        {"image", "Preview lamp", "Stopped", "-"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const AccessibleNode* node =
            find(tree, QString::fromLatin1(e.role), QString::fromLatin1(e.name));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->description, e.description);
        EXPECT_EQ(node->value, e.value);
    }

    // The focus starts on Sine; Tab moves it to the frequency slider. Two arrow steps, then Play.
    waitForFocus(mainWindow);
    keys({"Tab", "Right", "Right", "alt+p"});
    // Play's lamp and the controls it disables may reach the client one after the other.
    const AccessibleTree after =
        readTreeUntil(QStringLiteral("atspi-tree-after-keys.txt"), [](auto& t) {
            const AccessibleNode* lamp =
                find(t, QStringLiteral("image"), QStringLiteral("Play lamp"));
            const AccessibleNode* slider =
                find(t, QStringLiteral("slider"), QStringLiteral("Frequency"));
            return lamp && lamp->description == QLatin1String("Playing") && slider &&
                   !slider->states.contains(QStringLiteral("enabled"));
        });
    const AccessibleNode* frequency =
        find(after, QStringLiteral("slider"), QStringLiteral("Frequency"));
    EXPECT_EQ(frequency->description, "442.00 Hz, sounds at 445.45 Hz"); // 99 samples
    EXPECT_EQ(frequency->value, "442");
    const AccessibleNode* readout =
        find(after, QStringLiteral("label"), QStringLiteral("442.00 Hz"));
    EXPECT_NE(readout, nullptr);
    keys({"alt+p"}); // stop
    quit();
}

// At 5000 Hz the whole-sample period is 8 samples: the tone sounds at 5512.5 Hz, and a screen
// reader hears so; with the exact-pitch box ticked (Alt+X) the two agree.
TEST_F(E2eScreenReader, TheFrequencysDescriptionNamesTheFrequencyThatSounds) {
    writeProfile({{"Zeb Info/zebFreq", "5000"}});
    start();
    const auto describedAs = [](const QString& description) {
        return [description](const AccessibleTree& t) {
            const AccessibleNode* slider =
                findNode(t, QStringLiteral("slider"), QStringLiteral("Frequency"));
            return slider && slider->description == description;
        };
    };
    const AccessibleTree before = readTreeUntil(QStringLiteral("atspi-tree-5000hz.txt"),
                                                describedAs("5000.00 Hz, sounds at 5512.50 Hz"));
    EXPECT_EQ(find(before, QStringLiteral("slider"), QStringLiteral("Frequency"))->value, "5000");
    const AccessibleNode* box =
        find(before, QStringLiteral("check box"), QStringLiteral("Exact pitch"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->states.contains(QStringLiteral("checked")));

    waitForFocus(mainWindow);
    keys({"alt+x"});
    const AccessibleTree after =
        readTreeUntil(QStringLiteral("atspi-tree-5000hz-exact.txt"), describedAs("5000.00 Hz"));
    EXPECT_TRUE(find(after, QStringLiteral("check box"), QStringLiteral("Exact pitch"))
                    ->states.contains(QStringLiteral("checked")));
    quit();
}

// The same window for a German user (LANGUAGE=de): what the reader says is German too.
class E2eScreenReaderGerman : public E2eScreenReader {
  protected:
    void adjustEnvironment(QProcessEnvironment& environment) const override {
        E2eScreenReader::adjustEnvironment(environment);
        environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
    }
};

TEST_F(E2eScreenReaderGerman, TheSevenButtonsAndTheControlsAreNamedInGerman) {
    start();
    const AccessibleTree tree = readTreeUntil(QStringLiteral("atspi-tree-german.txt"), [](auto& t) {
        return find(t, QStringLiteral("dialog"), QStringLiteral("Quavon")) != nullptr;
    });
    QStringList buttons;
    for (const AccessibleNode& node : tree)
        if (node.role == QLatin1String("push button") &&
            node.states.contains(QStringLiteral("focusable")) &&
            node.states.contains(QStringLiteral("showing")))
            buttons << node.name;
    buttons.sort();
    QStringList german{"Beenden",       "Über",     "Abspielen", "Exportieren...",
                       "Modulieren...", "Vorhören", "Wählen..."};
    german.sort();
    EXPECT_EQ(buttons, german);
    for (const char* english :
         {"Quit", "About", "Play", "Export...", "Modulate...", "Preview", "Select..."})
        EXPECT_FALSE(buttons.contains(QLatin1String(english))) << english;
    for (const auto& [role, name] :
         {std::pair{"radio button", "Sägezahn"}, std::pair{"slider", "Frequenz"},
          std::pair{"slider", "Mischung"}, std::pair{"text", "Exportlänge in Sekunden"},
          std::pair{"image", "Abspielanzeige"}}) {
        SCOPED_TRACE(name);
        EXPECT_NE(find(tree, QString::fromUtf8(role), QString::fromUtf8(name)), nullptr);
    }
    const AccessibleNode* lamp =
        find(tree, QStringLiteral("image"), QStringLiteral("Vorhöranzeige"));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->description, "Angehalten");
    waitForFocus(mainWindow);
    keys({"alt+b"}); // Beenden
    waitForExit();
}

struct MenuRequest {
    const char* name;
    const char* key;
};

void PrintTo(const MenuRequest& r, std::ostream* out) {
    *out << r.name;
}

class E2eKeyboardNoteMenu : public DesktopSession, public testing::WithParamInterface<MenuRequest> {
  protected:
    // The program's one shown window besides the main window (a menu has no title to find it by).
    QString otherWindow() {
        QProcess xdotool;
        xdotool.setProcessEnvironment(environment());
        xdotool.start(QStringLiteral("xdotool"),
                      {"search", "--all", "--onlyvisible", "--pid", QString::number(programId())});
        if (!xdotool.waitForFinished(15000))
            fail(QStringLiteral("xdotool search did not finish"));
        const QString out = QString::fromLatin1(xdotool.readAllStandardOutput());
        for (const QString& window : out.split(u'\n', Qt::SkipEmptyParts))
            if (window != mainWindow)
                return window;
        fail(QStringLiteral("no window besides the main window"));
    }
};

TEST_P(E2eKeyboardNoteMenu, OpensAtTheFrequencySliderAndPicksANoteWithArrowsAndEnter) {
    start();
    waitForFocus(mainWindow);
    keys({"Tab", GetParam().key}); // the frequency slider has the focus
    waitForWindowCount(2);
    const QString menu = otherWindow();
    screenshot(QStringLiteral("note-menu-from-keys"));
    // The slider's place in the window, from the layout; the menu's corner is at the thumb.
    const QRect window = geometry(mainWindow);
    const QPoint corner = geometry(menu).topLeft() - window.topLeft();
    const QRect slider(17, 91, 180, 36); // dialog units 11, 56, 120, 22
    EXPECT_TRUE(slider.contains(corner))
        << "the menu opened at " << corner.x() << ", " << corner.y() << " in the window";
    keys({"Down", "Down", "Down", "Down", "Right"}); // octaves 6, 5, 4, 3, into 3
    waitForWindowCount(3);
    keys({"Down", "Return"}); // C# of octave 3: 276.68 Hz on the slider
    waitForWindowCount(1);
    quit();
    Profile expected = defaultProfile();
    expected["Zeb Info/zebFreq"] = "276";
    EXPECT_EQ(readProfile(), expected);
}

INSTANTIATE_TEST_SUITE_P(, E2eKeyboardNoteMenu,
                         testing::Values(MenuRequest{"MenuKey", "Menu"},
                                         MenuRequest{"ShiftF10", "shift+F10"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
