// SPDX-License-Identifier: MIT
// The window from the keyboard: where the focus goes when the sound state disables its control,
// that every way of starting a command takes the typed length first, and that a mnemonic runs
// its command at once.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <optional>

#include "ControlStates.h"
#include "DialogFixture.h"
#include "ElidedName.h"
#include "ResourceIds.h"

namespace {

using namespace Res;

class Keyboard : public DialogTest {
  protected:
    void openActive() {
        open();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    QWidget* focused() { return dialog.focusWidget(); }
    QLineEdit* lengthBox() { return control<QLineEdit>(lengthBox_); }
    // A key as a person presses it: into the main window, which a window manager activates
    // again when a window of the program (the progress window) goes away.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        if (!dialog.isActiveWindow()) {
            QApplication::setActiveWindow(&dialog);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        }
        QTest::keyClick(dialog.focusWidget(), key, modifiers);
    }
    void chooseInput() {
        writeWav(input, std::vector<int16_t>(4410, 3000));
        boxes.files.push_back(QString::fromStdString(input));
    }
    void typeIntoLengthBox(const char* text) {
        lengthBox()->setFocus(Qt::TabFocusReason);
        lengthBox()->selectAll();
        QTest::keyClicks(lengthBox(), text);
    }
    void clickArrow(const char* which) {
        QTest::mouseClick(dialog.control(lengthSpin)->findChild<QToolButton*>(which),
                          Qt::LeftButton);
    }

    const std::string input = testPath("keyboard-input.wav");
    static constexpr int lengthBox_ = Res::lengthBox;
};

// --- The focus when the sound state disables the control that has it ---

enum class Start { play, preview, noSound };

struct FocusCase {
    const char* name;
    int focusedBefore;
    Start start;
    int focusedAfter;
};

void PrintTo(const FocusCase& c, std::ostream* out) {
    *out << c.name;
}

class FocusOnStart : public Keyboard, public testing::WithParamInterface<FocusCase> {};

// Left to Qt, the focus would run on along the tab order past the disabled controls, to Quit,
// where the next Enter ends the program.
TEST_P(FocusOnStart, GoesToTheButtonThatStopsTheSoundNeverToQuit) {
    const FocusCase& c = GetParam();
    chooseInput();
    openActive();
    dialog.onCommand(selectButton);
    dialog.control(c.focusedBefore)->setFocus(Qt::TabFocusReason);
    switch (c.start) {
    case Start::play:
        dialog.onCommand(playButton);
        ASSERT_TRUE(dialog.playing);
        break;
    case Start::preview:
        dialog.onCommand(previewButton);
        ASSERT_TRUE(dialog.previewing);
        break;
    case Start::noSound:
        dialog.soundEnabled = false;
        dialog.updateControlStates();
        break;
    }
    EXPECT_EQ(dialog.controlId(focused()), c.focusedAfter);
    EXPECT_TRUE(focused()->isEnabled());

    // Stopping enables controls and takes none away: the focus stays on the stopping button.
    if (c.start != Start::noSound) {
        dialog.onCommand(c.start == Start::play ? playButton : previewButton);
        EXPECT_EQ(dialog.controlId(focused()), c.focusedAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(
    , FocusOnStart,
    testing::Values(
        // Play disables the frequency slider, the wave radios, Select... and Preview.
        FocusCase{"PlayFromSine", sineRadio, Start::play, playButton},
        FocusCase{"PlayFromSquare", squareRadio, Start::play, playButton},
        FocusCase{"PlayFromTheFrequencySlider", frequencySlider, Start::play, playButton},
        FocusCase{"PlayFromSelect", selectButton, Start::play, playButton},
        FocusCase{"PlayFromPreview", previewButton, Start::play, playButton},
        FocusCase{"PlayLeavesTheGateSlider", gateSlider, Start::play, gateSlider},
        FocusCase{"PlayLeavesTheLengthBox", lengthBox, Start::play, lengthBox},
        // Preview disables the gate and mix sliders as well, whose next tab stop is Quit.
        FocusCase{"PreviewFromSine", sineRadio, Start::preview, previewButton},
        FocusCase{"PreviewFromTheMixSlider", mixSlider, Start::preview, previewButton},
        FocusCase{"PreviewFromTheGateSlider", gateSlider, Start::preview, previewButton},
        FocusCase{"PreviewFromPlay", playButton, Start::preview, previewButton},
        FocusCase{"PreviewLeavesExport", exportButton, Start::preview, exportButton},
        // A sound output lost disables Play and Preview; no sound is left to stop.
        FocusCase{"NoSoundFromPlay", playButton, Start::noSound, sineRadio},
        FocusCase{"NoSoundFromPreview", previewButton, Start::noSound, sineRadio},
        FocusCase{"NoSoundLeavesAbout", aboutButton, Start::noSound, aboutButton}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FocusBeforeChanges, MovesOnlyWhenTheFocusedControlIsDisabled) {
    for (bool playing : {false, true}) {
        for (bool previewing : {false, true}) {
            for (bool sound : {false, true}) {
                const auto changes = controlChanges(sound, playing, previewing);
                for (const ControlChange& change : changes) {
                    const int target =
                        focusBeforeChanges(change.controlId, changes, playing, previewing);
                    SCOPED_TRACE(change.controlId);
                    if (change.enable) {
                        EXPECT_EQ(target, 0);
                        continue;
                    }
                    ASSERT_NE(target, 0);
                    EXPECT_NE(target, quitButton);
                    // The new place is one that the same changes leave enabled.
                    for (const ControlChange& other : changes)
                        EXPECT_FALSE(other.controlId == target && !other.enable);
                }
            }
        }
    }
}

TEST_F(Keyboard, EnterAfterPreviewStartedFromTheKeyboardStopsItAndLeavesTheWindowOpen) {
    chooseInput();
    openActive();
    ASSERT_EQ(dialog.controlId(focused()), sineRadio);
    key(Qt::Key_R, Qt::AltModifier);
    ASSERT_TRUE(dialog.previewing);
    key(Qt::Key_Return);
    EXPECT_FALSE(dialog.previewing);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
}

// --- Every way of starting a command takes the typed length first ---

class LengthTakenFirst;

struct LengthCase {
    const char* name;
    uint32_t stored;
    std::function<void(LengthTakenFirst&)> steps; // ends with the command that reads the length
    std::optional<uint32_t> exportedSeconds;      // none: the command was dropped
    QStringList errors;
};

void PrintTo(const LengthCase& c, std::ostream* out) {
    *out << c.name;
}

class LengthTakenFirst : public Keyboard, public testing::WithParamInterface<LengthCase> {
  public:
    using Keyboard::clickArrow;
    using Keyboard::key;
    using Keyboard::typeIntoLengthBox;
    void clickExport() { QTest::mouseClick(control<QPushButton>(exportButton), Qt::LeftButton); }
};

const QString rangeMessage = QStringLiteral("Sorry length must be between one\nand sixty seconds.");

TEST_P(LengthTakenFirst, BeforeExportReadsIt) {
    const LengthCase& c = GetParam();
    const std::string out = testPath(std::string("length-") + c.name + ".wav");
    boxes.files.push_back(QString::fromStdString(out));
    dialog.saveLengthSeconds = c.stored;
    openActive();
    c.steps(*this);
    EXPECT_EQ(boxes.errors, c.errors);
    if (!c.exportedSeconds) {
        EXPECT_TRUE(boxes.fileRequests.empty()) << "the command ran after the refusal";
        EXPECT_EQ(lengthBox()->text(), QString::number(dialog.saveLengthSeconds));
        return;
    }
    ASSERT_EQ(boxes.fileRequests.size(), 1u);
    EXPECT_EQ(readSamples(out).size(), size_t(*c.exportedSeconds) * 44100);
    EXPECT_EQ(dialog.saveLengthSeconds, *c.exportedSeconds);
}

INSTANTIATE_TEST_SUITE_P(
    , LengthTakenFirst,
    testing::Values(LengthCase{"TypedThenMnemonic",
                               3,
                               [](LengthTakenFirst& t) {
                                   t.typeIntoLengthBox("10");
                                   t.key(Qt::Key_E, Qt::AltModifier);
                               },
                               10,
                               {}},
                    LengthCase{"TypedOverAStoredZeroThenMnemonic",
                               0,
                               [](LengthTakenFirst& t) {
                                   t.typeIntoLengthBox("1");
                                   t.key(Qt::Key_E, Qt::AltModifier);
                               },
                               1,
                               {}},
                    LengthCase{"SpunWithTheArrowsThenClicked",
                               3,
                               [](LengthTakenFirst& t) {
                                   t.clickArrow("up");
                                   t.clickArrow("up");
                                   t.clickExport();
                               },
                               5,
                               {}},
                    // Export is no default button; Enter in the box presses Play, which takes the
                    // length in as well, and Export then finds it taken.
                    LengthCase{"TypedThenEnterOnTheDefaultButton",
                               3,
                               [](LengthTakenFirst& t) {
                                   t.typeIntoLengthBox("12");
                                   t.key(Qt::Key_Return); // Play
                                   t.key(Qt::Key_Return); // Play again: stopped, the box shows 12
                                   t.key(Qt::Key_E, Qt::AltModifier);
                               },
                               12,
                               {}},
                    LengthCase{"RefusedByTheMnemonicDropsTheCommand",
                               3,
                               [](LengthTakenFirst& t) {
                                   t.typeIntoLengthBox("75");
                                   t.key(Qt::Key_E, Qt::AltModifier);
                               },
                               std::nullopt,
                               {rangeMessage}},
                    // The press that takes the focus has the box checked; after the message
                    // its click is lost, as the box took the mouse.
                    LengthCase{"RefusedByTheClickDropsTheCommand",
                               3,
                               [](LengthTakenFirst& t) {
                                   t.typeIntoLengthBox("75");
                                   t.clickExport();
                               },
                               std::nullopt,
                               {rangeMessage}},
                    // The next click is a command again.
                    LengthCase{"RefusedByAClickThenClickedAgain",
                               3,
                               [](LengthTakenFirst& t) {
                                   t.typeIntoLengthBox("75");
                                   t.clickExport();
                                   t.clickExport();
                               },
                               3,
                               {rangeMessage}},
                    // Untouched, a stored length outside the range is used as it is.
                    LengthCase{"AStoredZeroUntouched",
                               0,
                               [](LengthTakenFirst& t) { t.key(Qt::Key_E, Qt::AltModifier); },
                               0,
                               {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Mnemonics ---

struct MnemonicCase {
    const char* name;
    Qt::Key key;
    std::function<bool(const MainDialog&)> done;
};

void PrintTo(const MnemonicCase& c, std::ostream* out) {
    *out << c.name;
}

class Mnemonic : public Keyboard, public testing::WithParamInterface<MnemonicCase> {};

// Qt's own mnemonic shows a press for 100 ms and clicks after it, from a timer.
TEST_P(Mnemonic, RunsItsCommandBeforeTheKeyEventReturns) {
    chooseInput();
    openActive();
    dialog.onCommand(selectButton);
    key(GetParam().key, Qt::AltModifier);
    EXPECT_TRUE(GetParam().done(dialog));
}

INSTANTIATE_TEST_SUITE_P(
    , Mnemonic,
    testing::Values(
        MnemonicCase{"Play", Qt::Key_P, [](const MainDialog& d) { return d.playing; }},
        MnemonicCase{"Preview", Qt::Key_R, [](const MainDialog& d) { return d.previewing; }},
        MnemonicCase{"Quit", Qt::Key_Q,
                     [](const MainDialog& d) { return d.result() == QDialog::Accepted; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Keyboard, AMnemonicStillShowsThePressAfterTheCommand) {
    openActive();
    auto* play = control<QPushButton>(playButton);
    key(Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(dialog.playing);
    EXPECT_TRUE(play->isDown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !play->isDown(); }, 1000));
    EXPECT_TRUE(dialog.playing); // the press ends without a second click
}

// --- What the labels and the length box show ---

TEST(ElidedFileName, ShortensTheMiddleAndKeepsTheExtension) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(8);
    const QFontMetrics metrics(font);
    const int width = 63; // the input name label
    const struct {
        const char* name;
        const char* shownStart; // what the shown name starts with
        const char* shownEnd;
    } cases[] = {
        {"take1.wav", "take1.wav", "take1.wav"},
        {"ok-truncated-recording-of-a-long-take.wav", "ok", "…ke.wav"},
        {"ok-truncated-recording-of-a-long-take", "ok", "ake"},
        {".a-hidden-file-with-a-long-name", ".a", "me"},
        {"short.averyveryverylongextension", "sh", "on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = elidedFileName(QString::fromUtf8(c.name), metrics, width);
        EXPECT_LE(metrics.horizontalAdvance(shown), width);
        EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.shownStart))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QString::fromUtf8(c.shownEnd))) << shown.toStdString();
        EXPECT_EQ(shown.contains(u'…'), QString::fromUtf8(c.name) != shown);
    }
}

TEST_F(Keyboard, ALongInputNameIsShortenedWithTheFullPathAsItsTooltip) {
    const std::string path = testPath("ok-truncated-recording-of-a-long-take.wav");
    writeWav(path, std::vector<int16_t>(441, 1));
    boxes.files.push_back(QString::fromStdString(path));
    openActive();
    dialog.onCommand(selectButton);
    auto* label = control<QLabel>(inputNameLabel);
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("….wav")) ||
                label->text().endsWith(QStringLiteral(".wav")));
    EXPECT_TRUE(label->text().contains(u'…'));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    EXPECT_EQ(label->toolTip(), QString::fromStdString(path));
    EXPECT_EQ(dialog.inputName, "ok-truncated-recording-of-a-long-take.wav");
}

// A text that fits needs no scrolling: its end is as far from its start as its width.
TEST_F(Keyboard, TheLengthBoxShowsAFiveDigitLengthInFull) {
    openActive();
    for (const char* text : {"3", "60", "99999"}) {
        SCOPED_TRACE(text);
        lengthBox()->setText(text);
        lengthBox()->setCursorPosition(lengthBox()->text().size());
        const int end = lengthBox()->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        lengthBox()->setCursorPosition(0);
        const int start =
            lengthBox()->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        EXPECT_EQ(end - start, lengthBox()->fontMetrics().horizontalAdvance(text));
        EXPECT_LE(end, lengthBox()->width());
    }
}

// --- The focus frame ---

// The control with the keyboard focus, drawn as it is now.
QImage drawn(QWidget* control) {
    return control->grab().toImage();
}

TEST_F(Keyboard, TheFirstKeyShowsWhereTheFocusIs) {
    const struct {
        const char* name;
        Qt::Key key;
        int focusedAfter;
    } firstKeys[] = {
        {"an arrow among the radios", Qt::Key_Down, sawtoothRadio},
        {"Tab", Qt::Key_Tab, frequencySlider},
        {"a key that does nothing", Qt::Key_F9, sineRadio},
    };
    for (const auto& first : firstKeys) {
        SCOPED_TRACE(first.name);
        openActive();
        ASSERT_EQ(focused(), dialog.control(sineRadio));
        const QImage unframed = drawn(dialog.control(first.focusedAfter));
        EXPECT_FALSE(dialog.testAttribute(Qt::WA_KeyboardFocusChange));
        key(first.key);
        QCoreApplication::processEvents();
        EXPECT_EQ(focused(), dialog.control(first.focusedAfter));
        EXPECT_TRUE(dialog.testAttribute(Qt::WA_KeyboardFocusChange));
        // Drawn with its frame: no longer as it was drawn without.
        EXPECT_NE(drawn(dialog.control(first.focusedAfter)), unframed);

        // And so it stays: a click leaves it, as after a Tab.
        QTest::mouseClick(dialog.control(squareRadio), Qt::LeftButton);
        EXPECT_TRUE(dialog.testAttribute(Qt::WA_KeyboardFocusChange));
        dialog.destroyWindow();
    }
}

} // namespace
