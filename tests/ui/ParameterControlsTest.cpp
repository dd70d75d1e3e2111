// SPDX-License-Identifier: MIT
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <functional>

#include "DialogFixture.h"
#include "ResourceIds.h"

namespace {

// Drives the main window's sliders, radios and length box with keys and clicks, and checks that
// each control, its readout and the dialog's field agree. The sliders and radios write their field
// at once. The length goes a longer way: it is typed or spun into the box and reaches
// saveLengthSeconds only when the box loses the focus, so those tests move the focus on purpose.
// Fields set before open() are carried into the controls by it. The messages that a refused length
// raises collect in boxes, where the tests read them.
class ParameterControls : public DialogTest {
  protected:
    QString readout(int id) { return control<QLabel>(id)->text(); }
    QSlider* slider(int id) { return control<QSlider>(id); }
    QLineEdit* lengthBox() { return control<QLineEdit>(Res::lengthBox); }
    // Taking the focus can have an effect of its own: a length box that had it is left, and so
    // checked, before the key arrives.
    void press(QWidget* widget, Qt::Key key) {
        widget->setFocus();
        QTest::keyClick(widget, key);
    }
    // The buttons are found by their object names, "up" and "down", inside the spin control. A
    // mouse click is sent rather than click() called, so that the focus behaves as it does under a
    // real mouse.
    void clickArrow(const char* which) {
        QTest::mouseClick(dialog.control(Res::lengthSpin)->findChild<QToolButton*>(which),
                          Qt::LeftButton);
    }
    // Focus into the length box, type, and leave it with Tab as a person would.
    void typeLength(const QString& text) {
        lengthBox()->setFocus(Qt::TabFocusReason);
        // setText() by itself takes nothing into the dialog; the Tab after it does, by moving the
        // focus on.
        lengthBox()->setText(text);
        QTest::keyClick(lengthBox(), Qt::Key_Tab);
    }
};

// Positions are hundredths of a hertz, so 44000 is 440 Hz. An arrow key moves by 100 and a page
// key by 1000, which keeps the keys on whole hertz when they start from one.
TEST_F(ParameterControls, FrequencySliderRunsInWholeHertz) {
    open();
    QSlider* frequency = slider(Res::frequencySlider);
    EXPECT_EQ(frequency->value(), 44000);

    // The rows are one walk, each starting where the one before ended: 44000 + 100 = 44100, back
    // to 44000, then a page up to 45000. Reordering them changes the expected positions.
    const struct {
        Qt::Key key;
        int position;
        const char* readout;
    } moves[] = {
        {Qt::Key_Right, 44100, "441.00 Hz"},  {Qt::Key_Left, 44000, "440.00 Hz"},
        {Qt::Key_PageUp, 45000, "450.00 Hz"}, {Qt::Key_PageDown, 44000, "440.00 Hz"},
        {Qt::Key_Home, 100, "1.00 Hz"},       {Qt::Key_End, 500000, "5000.00 Hz"},
    };
    for (const auto& move : moves) {
        press(frequency, move.key);
        EXPECT_EQ(frequency->value(), move.position);
        EXPECT_EQ(readout(Res::frequencyReadout), move.readout);
    }
    EXPECT_EQ(dialog.frequencyHz, 5000.0f);

    // Between whole hertz the readout shows the whole hertz below.
    for (const auto& [position, hz, text] :
         {std::tuple{44050, 440.0f, "440.00 Hz"}, std::tuple{26163, 261.0f, "261.00 Hz"},
          std::tuple{44099, 440.0f, "440.00 Hz"}}) {
        // The fraction is cut off, not rounded: 26163 is 261.63 Hz and 44099 is 440.99 Hz, yet the
        // field and the readout get 261 and 440.
        frequency->setValue(position);
        EXPECT_EQ(dialog.frequencyHz, hz);
        EXPECT_EQ(readout(Res::frequencyReadout), text);
    }
}

// Positions count tenths of a decibel downwards, so the value grows as the level falls: 125 is
// -12.5 dB. Down and PageDown therefore have to raise the value, by 1 and by 10.
TEST_F(ParameterControls, GateSliderRunsFromZeroAtTheTopToMinusEighty) {
    open();
    QSlider* gate = slider(Res::gateSlider);
    // One walk again: 0, then 1, then 1 + 10 = 11, back to 10, and End at 800. The first row also
    // holds the sign: zero reads "0.0 dB", not "-0.0 dB".
    const struct {
        Qt::Key key;
        int position;
        const char* readout;
    } moves[] = {
        {Qt::Key_Home, 0, "0.0 dB"},       {Qt::Key_Down, 1, "-0.1 dB"},
        {Qt::Key_PageDown, 11, "-1.1 dB"}, {Qt::Key_Up, 10, "-1.0 dB"},
        {Qt::Key_End, 800, "-80.0 dB"},
    };
    for (const auto& move : moves) {
        press(gate, move.key);
        EXPECT_EQ(gate->value(), move.position);
        EXPECT_EQ(readout(Res::gateReadout), move.readout);
    }
    // Both values are exact in a float, so comparing for equality works here. A level such as
    // -12.3 would depend on how it was worked out.
    EXPECT_EQ(dialog.gateDb, -80.0f);
    gate->setValue(125);
    EXPECT_EQ(dialog.gateDb, -12.5f);
    EXPECT_EQ(readout(Res::gateReadout), "-12.5 dB");
}

// The position is the dry share, 100 minus mixPercent: Home gives position 0 and 100 % wet, End
// gives position 100 and 0 % wet. The two readouts add up to 100.
TEST_F(ParameterControls, MixSliderIsWetAtTheTopAndDryAtTheBottom) {
    open();
    QSlider* mix = slider(Res::mixSlider);
    press(mix, Qt::Key_Home);
    EXPECT_EQ(dialog.mixPercent, 100u);
    EXPECT_EQ(readout(Res::wetReadout), "100 %");
    EXPECT_EQ(readout(Res::dryReadout), "0 %");
    press(mix, Qt::Key_End);
    EXPECT_EQ(dialog.mixPercent, 0u);
    EXPECT_EQ(readout(Res::wetReadout), "0 %");
    EXPECT_EQ(readout(Res::dryReadout), "100 %");
    // The gate's readout is rewritten too: both vertical sliders are read together.
    EXPECT_EQ(readout(Res::gateReadout), "-80.0 dB");
}

TEST_F(ParameterControls, StoredSettingsOpenAtTheirPositionsClampedIntoTheSliders) {
    // Each row gives the stored values, the slider positions they open at, and the fields
    // afterwards. A stored mix of 30 opens at position 100 - 30 = 70; 12000 Hz is held to 5000 and
    // 0 Hz raised to 1. The last row's numbers do not fit a signed 32-bit int, so a conversion
    // made before the clamp could come out at the wrong end of a slider.
    const struct {
        float frequencyHz;
        float gateDb;
        uint32_t mix;
        int frequencyPosition, gatePosition, mixPosition;
        float frequencyAfter, gateAfter;
        uint32_t mixAfter;
        const char* wet;
        const char* dry;
    } cases[] = {
        {440, -80, 50, 44000, 800, 50, 440, -80, 50, "50 %", "50 %"},
        {1000, -12, 30, 100000, 120, 70, 1000, -12, 30, "30 %", "70 %"},
        {12000, -100, 1000, 500000, 800, 0, 5000, -80, 100, "100 %", "0 %"},
        {0, 0, 0, 100, 0, 100, 1, 0, 0, "0 %", "100 %"},
        {4294967296.0f, -4294967296.0f, 4294967295u, 500000, 800, 0, 5000, -80, 100, "100 %",
         "0 %"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequencyHz);
        dialog.frequencyHz = c.frequencyHz;
        dialog.gateDb = c.gateDb;
        dialog.mixPercent = c.mix;
        open();
        EXPECT_EQ(slider(Res::frequencySlider)->value(), c.frequencyPosition);
        EXPECT_EQ(slider(Res::gateSlider)->value(), c.gatePosition);
        EXPECT_EQ(slider(Res::mixSlider)->value(), c.mixPosition);
        // Opening writes the clamped values back into the fields, so an out-of-range setting is
        // gone even if nobody touches a slider.
        EXPECT_EQ(dialog.frequencyHz, c.frequencyAfter);
        EXPECT_EQ(dialog.gateDb, c.gateAfter);
        EXPECT_EQ(dialog.mixPercent, c.mixAfter);
        EXPECT_EQ(readout(Res::wetReadout), c.wet);
        EXPECT_EQ(readout(Res::dryReadout), c.dry);
        // The next row needs a window built from its own fields, so this one has to go before
        // open() is called again.
        dialog.destroyWindow();
    }
}

// The wave numbers are 2 for square, 1 for sawtooth and 0 for sine. The key press starts from the
// sawtooth radio, so the clicks before it matter.
TEST_F(ParameterControls, WaveRadiosSetTheWaveType) {
    open();
    control<QRadioButton>(Res::squareRadio)->click();
    EXPECT_EQ(dialog.waveType, 2);
    control<QRadioButton>(Res::sawtoothRadio)->click();
    EXPECT_EQ(dialog.waveType, 1);
    // The arrow keys move within the group, as a click does.
    press(dialog.control(Res::sawtoothRadio), Qt::Key_Up);
    EXPECT_EQ(dialog.waveType, 0);
    EXPECT_TRUE(control<QRadioButton>(Res::sineRadio)->isChecked());
}

TEST_F(ParameterControls, LengthIsCheckedWhenTheBoxLosesTheFocus) {
    open();
    // The two kinds of refusal end differently. A number outside 1 to 60 sets the length to 3,
    // whatever it was: "0" follows an accepted 60 and gives 3. Text that is no whole number keeps
    // the last length, so "" and "-2" after 12 give 12. The rows therefore depend on their order.
    const struct {
        const char* typed;
        uint32_t length;
        const char* shown;
        bool rangeMessage;
        bool wholeNumberMessage;
    } cases[] = {
        {"1", 1, "1", false, false},
        {"60", 60, "60", false, false},
        {"0", 3, "3", true, false},
        {"61", 3, "3", true, false},
        {"75", 3, "3", true, false},
        {"4294967295", 3, "3", true, false},
        // Text that is no whole number leaves the length as it was, and the box shows it again.
        {"abc", 3, "3", false, true},
        {"12", 12, "12", false, false},
        {"", 12, "12", false, true},
        {"-2", 12, "12", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Messages add up in boxes, so both records are emptied to let each row see its own alone.
        boxes.errors.clear();
        boxes.wholeNumberMessages = 0;
        typeLength(c.typed);
        EXPECT_EQ(dialog.saveLengthSeconds, c.length);
        EXPECT_EQ(boxes.errors, c.rangeMessage
                                    ? QStringList{"Sorry length must be between one\nand sixty "
                                                  "seconds."}
                                    : QStringList{});
        EXPECT_EQ(boxes.wholeNumberMessages, c.wholeNumberMessage ? 1 : 0);
        EXPECT_EQ(lengthBox()->text(), c.shown);
    }
}

TEST_F(ParameterControls, ClickingAnotherControlChecksTheLengthToo) {
    open();
    lengthBox()->setFocus(Qt::TabFocusReason);
    lengthBox()->setText("75");
    QTest::mouseClick(dialog.control(Res::frequencySlider), Qt::LeftButton);
    // Exactly one message: leaving the box must not check the same text twice.
    EXPECT_EQ(boxes.errors.size(), 1);
    EXPECT_EQ(dialog.saveLengthSeconds, 3u);
    EXPECT_EQ(lengthBox()->text(), "3");
}

// Unlike the sliders' settings, a stored length is not clamped on opening. Merely passing through
// the box is enough to have it checked, though nothing was typed.
TEST_F(ParameterControls, AStoredLengthOutsideTheRangeStaysUntilTheBoxHasHadTheFocus) {
    dialog.saveLengthSeconds = 75;
    open();
    EXPECT_EQ(lengthBox()->text(), "75");
    EXPECT_EQ(dialog.saveLengthSeconds, 75u);
    EXPECT_TRUE(boxes.errors.isEmpty());

    lengthBox()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(lengthBox(), Qt::Key_Tab);
    EXPECT_EQ(boxes.errors.size(), 1);
    EXPECT_EQ(dialog.saveLengthSeconds, 3u);
}

TEST_F(ParameterControls, ArrowsStepTheLengthWithoutWrappingAndWriteItIntoTheBox) {
    open();
    lengthBox()->setFocus(Qt::TabFocusReason);
    clickArrow("up");
    EXPECT_EQ(lengthBox()->text(), "4");
    clickArrow("down");
    // From 4 the four clicks give 3, 2, 1 and 1 again: the last one has nowhere to go.
    clickArrow("down");
    clickArrow("down");
    clickArrow("down");
    EXPECT_EQ(lengthBox()->text(), "1");

    lengthBox()->setText("59");
    clickArrow("up");
    clickArrow("up");
    EXPECT_EQ(lengthBox()->text(), "60");

    // A typed number out of range is taken back into it first; text that is no number is not.
    lengthBox()->setText("75");
    // 75 is first brought to 60, then stepped down to 59. That 59 is also the last position from
    // which "abc" steps up to 60 below.
    clickArrow("down");
    EXPECT_EQ(lengthBox()->text(), "59");
    lengthBox()->setText("abc");
    clickArrow("up");
    EXPECT_EQ(lengthBox()->text(), "60");

    // The arrows keep the focus in the box, so it is not checked meanwhile; the spun value is
    // taken in when the box loses the focus.
    EXPECT_EQ(QApplication::focusWidget(), lengthBox());
    EXPECT_TRUE(boxes.errors.isEmpty());
    EXPECT_EQ(dialog.saveLengthSeconds, 3u);
    QTest::keyClick(lengthBox(), Qt::Key_Tab);
    EXPECT_EQ(dialog.saveLengthSeconds, 60u);
}

TEST_F(ParameterControls, UpAndDownInTheBoxStepAsTheArrowsDo) {
    open();
    const struct {
        const char* before;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* after;
    } cases[] = {
        {"3", Qt::Key_Up, Qt::NoModifier, "4"},
        {"3", Qt::Key_Down, Qt::NoModifier, "2"},
        {"1", Qt::Key_Down, Qt::NoModifier, "1"}, // no wrapping at either end
        {"60", Qt::Key_Up, Qt::NoModifier, "60"},
        {"75", Qt::Key_Down, Qt::NoModifier, "59"}, // a typed number is taken into the range
        {"abc", Qt::Key_Up, Qt::NoModifier, "4"},   // no number: from the last position
        {"3", Qt::Key_Up, Qt::KeypadModifier, "4"}, // the keypad's arrows too
        // With a modifier the keys are the box's own: Shift+Up selects.
        {"3", Qt::Key_Up, Qt::ShiftModifier, "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        lengthBox()->setFocus(Qt::TabFocusReason);
        // The position is set before the text so that the "abc" row has a known start: 3 + 1 = 4.
        // In the other rows the text decides.
        dialog.lengthSpin.setPosition(3);
        lengthBox()->setText(c.before);
        QTest::keyClick(lengthBox(), c.key, c.modifiers);
        EXPECT_EQ(lengthBox()->text(), c.after);
        EXPECT_EQ(QApplication::focusWidget(), lengthBox());
    }
    // As with the arrows, the length is taken only when the box loses the focus.
    EXPECT_EQ(dialog.saveLengthSeconds, 3u);
    lengthBox()->setText("9");
    QTest::keyClick(lengthBox(), Qt::Key_Up);
    QTest::keyClick(lengthBox(), Qt::Key_Tab);
    EXPECT_EQ(dialog.saveLengthSeconds, 10u);
    EXPECT_TRUE(boxes.errors.isEmpty());
}

// A repaint (another window passing over the dialog, a restore from the task bar) comes while
// the user is still in the box: what they typed or spun stays until the box is checked.
TEST_F(ParameterControls, ARepaintKeepsALengthTypedOrSpunIntoTheBox) {
    open();
    const struct {
        const char* name;
        // A std::function, because one of the entries captures the fixture to reach its arrow
        // button.
        std::function<void(QLineEdit*)> enter;
        const char* shown;
        uint32_t taken;
    } cases[] = {
        {"typed", [](QLineEdit* box) { QTest::keyClicks(box, "7"); }, "37", 37},
        {"spun with a key", [](QLineEdit* box) { QTest::keyClick(box, Qt::Key_Up); }, "4", 4},
        {"spun with an arrow",
         [this](QLineEdit*) {
             QTest::mouseClick(dialog.control(Res::lengthSpin)->findChild<QToolButton*>("down"),
                               Qt::LeftButton);
         },
         "2", 2},
        {"out of range", [](QLineEdit* box) { QTest::keyClicks(box, "00"); }, "300", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.saveLengthSeconds = 3;
        // The row before left its own length in the box, so the stored 3 is written there afresh.
        dialog.exchangeData(MainDialog::toControls);
        lengthBox()->setFocus(Qt::TabFocusReason);
        // Focus by Tab selects the whole text, and a typed "7" would replace the "3". Moving the
        // cursor to the end drops the selection, so the result is "37".
        lengthBox()->end(false);
        c.enter(lengthBox());
        dialog.onPaint();
        dialog.repaint();
        EXPECT_EQ(lengthBox()->text(), c.shown);
        // The repaint must not take the length in either: it is still 3 until the Tab below.
        EXPECT_EQ(dialog.saveLengthSeconds, 3u);
        QTest::keyClick(lengthBox(), Qt::Key_Tab);
        EXPECT_EQ(dialog.saveLengthSeconds, c.taken);
        // Once taken or refused, the box shows the stored length at a repaint again.
        dialog.onPaint();
        EXPECT_EQ(lengthBox()->text(), QString::number(c.taken));
    }
    EXPECT_EQ(boxes.errors.size(), 1); // for "300"
}

} // namespace
