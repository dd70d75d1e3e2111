// SPDX-License-Identifier: MIT
// The window's exact-pitch box and its typed frequency: where the box sits, what each producer
// then makes, what the readout and the slider tell, and the editor over the readout.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTranslator>
#include <optional>

#include "DialogFixture.h"
#include "DirectFormula.h"
#include "FrequencyText.h"
#include "Oscillator.h"
#include "ResourceIds.h"
#include "SoundRecordings.h"

namespace {

using namespace Res;

// Both the box shown by the window and frequencyRefusedText() are compared with this one string,
// so a new wording must be changed here too.
const QString refused = QStringLiteral("Sorry frequency must be between 1 and 5000 Hz.");

class ExactPitch : public DialogTest {
  protected:
    // hasFocus() is true only in the active window, so tests that type or follow the focus open
    // the window this way; those that only click and set values use open().
    void openActive() {
        open();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    void press(int button) { control<QPushButton>(button)->click(); }
    QCheckBox* box() { return control<QCheckBox>(exactPitchBox); }
    QSlider* frequency() { return control<QSlider>(frequencySlider); }
    QLabel* readout() { return control<QLabel>(frequencyReadout); }
    QLineEdit* editor() { return control<QLineEdit>(frequencyEditor); }
    // Reads the text through the accessibility interface, the way a screen reader gets it.
    QString description() {
        return QAccessible::queryAccessibleInterface(frequency())->text(QAccessible::Description);
    }
    // F2 on the focused slider.
    void openEditor() {
        frequency()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(frequency(), Qt::Key_F2);
    }
    // Empties the editor first, so the result doesn't depend on whether the old text was selected.
    // With an empty `text` only the `end` key follows: Return and Enter hand the text over, Escape
    // drops it.
    void typeIntoEditor(const QString& text, Qt::Key end = Qt::Key_Return) {
        editor()->selectAll();
        QTest::keyClick(editor(), Qt::Key_Backspace);
        QTest::keyClicks(editor(), text);
        QTest::keyClick(editor(), end);
    }
    // Chooses `samples` as the input through Select...
    void chooseInput(const std::vector<int16_t>& samples) {
        // The file and the answer must be ready before the click, because Select... runs to its
        // end inside it; the error check right after relies on that.
        writeWav(input, samples);
        boxes.files.push_back(QString::fromStdString(input));
        press(selectButton);
        ASSERT_TRUE(boxes.errors.isEmpty());
    }
    const std::string input = testPath("exact-input.wav");
};

// Loud and quiet stretches, the first sample loud, so that Preview's sound starts at once.
std::vector<int16_t> recording(size_t frames) {
    // Of every 1200 samples the first 900 are loud, from 2000 to 17999, and the last 300 hold 1.
    // Sample 0 is 2000, sample 899 is (47647 % 16000) + 2000 = 17647, and samples 900 to 1199 are
    // quiet.
    std::vector<int16_t> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = (i / 300) % 4 == 3 ? int16_t(1) : int16_t(((i * 53) % 16000) + 2000);
    return samples;
}

TEST_F(ExactPitch, TheBoxStandsInFreeSpaceOfTheOscillatorGroup) {
    open();
    const QRect place = box()->geometry();
    // The pixels fit 1.5 across and 1.625 down for a dialog unit: 66 x 1.5 = 99, 35 x 1.625 =
    // 56.875, rounded to 57, and 10 x 1.625 = 16.25, rounded to 16.
    EXPECT_EQ(place, QRect(99, 57, 99, 16)); // 66, 35, 66 x 10 in dialog units
    EXPECT_EQ(box()->text(), "E&xact pitch");
    QGroupBox* group = nullptr;
    for (QGroupBox* candidate : dialog.findChildren<QGroupBox*>())
        if (candidate->title() == "Oscillator Parameters")
            group = candidate;
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->geometry().contains(place));
    // geometry() is relative to the parent, so only direct children of the window can be compared
    // with the box. The group is left out because it surrounds the box, and hidden widgets because
    // they cover nothing.
    for (QWidget* other : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other == box() || other == group || !other->isVisible())
            continue;
        EXPECT_FALSE(other->geometry().intersects(place)) << dialog.controlId(other);
    }
    // Its text fits beside the mark in every language the program speaks.
    QTranslator german;
    // The translator is loaded but not installed: it is only asked for the German text, and the
    // window stays English.
    ASSERT_TRUE(german.load(QStringLiteral("quavon_de"), QStringLiteral(":/i18n")));
    const QString texts[] = {QStringLiteral("Exact pitch"),
                             german.translate("Layout102", "E&xact pitch").remove(u'&')};
    // translate() returns an empty string for a text it lacks. That would measure as zero wide and
    // pass the check below, so a missing translation has to stop the test here.
    ASSERT_NE(texts[1], "");
    for (const QString& text : texts) {
        // A check box needs room for its mark, the gap after it and the text. The ampersand was
        // removed from the German text because it marks the mnemonic and isn't drawn as a
        // character.
        const int needed =
            box()->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box()) +
            box()->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box()) +
            box()->fontMetrics().horizontalAdvance(text);
        EXPECT_LE(needed, place.width()) << text.toStdString();
    }
}

// In German the radios' labels are longer and take more room to the right: still none of them
// reaches the box.
TEST_F(ExactPitch, TheBoxStaysClearOfTheGermanRadios) {
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral("quavon_de"), QStringLiteral(":/i18n")));
    // The translator has to be in place before open(), where the window gets its texts. It is
    // taken out again straight after, and the check that follows shows that the box keeps its
    // German text.
    QCoreApplication::installTranslator(&german);
    open();
    QCoreApplication::removeTranslator(&german);
    EXPECT_EQ(box()->text(), german.translate("Layout102", "E&xact pitch"));
    for (const int radio : {sineRadio, sawtoothRadio, squareRadio}) {
        SCOPED_TRACE(control<QRadioButton>(radio)->text().toStdString());
        EXPECT_FALSE(dialog.control(radio)->geometry().intersects(box()->geometry()));
    }
}

TEST_F(ExactPitch, TheBoxShowsTheStoredChoiceAndAltXTurnsItAtOnce) {
    // Set before the window is created, so that the box has to take its first state from the
    // stored choice.
    dialog.exactPitch = true;
    openActive();
    EXPECT_TRUE(box()->isChecked());
    box()->click();
    EXPECT_FALSE(dialog.exactPitch);
    EXPECT_EQ(dialog.settings().exactPitch, false);
    // Qt's buttons by default answer a mnemonic with animateClick(), whose release comes 100 ms
    // later. The checks follow the key without waiting, so they hold only if the box turns at
    // once.
    QTest::keyClick(dialog.focusWidget(), Qt::Key_X, Qt::AltModifier);
    EXPECT_TRUE(dialog.exactPitch); // before the key event has returned, not after 100 ms
    EXPECT_TRUE(box()->isChecked());
    EXPECT_TRUE(dialog.settings().exactPitch);
}

// `position` is the slider's value in hundredths of a hertz, so 500000 is 5000 Hz. Where `told`
// equals `readout` there is nothing to add, and the tooltip is expected to be empty.
struct ReadingCase {
    const char* name;
    int position;
    bool exact;
    const char* readout;
    const char* told; // the tooltip and the slider's description
};

void PrintTo(const ReadingCase& c, std::ostream* out) {
    *out << c.name;
}

class ExactPitchReading : public ExactPitch, public testing::WithParamInterface<ReadingCase> {};

TEST_P(ExactPitchReading, TheTooltipAndTheDescriptionNameTheSoundingFrequency) {
    const ReadingCase& c = GetParam();
    open();
    // click() toggles, so it is used only when the box isn't already in the state the case asks
    // for.
    if (box()->isChecked() != c.exact)
        box()->click();
    frequency()->setValue(c.position);
    EXPECT_EQ(readout()->text(), c.readout); // the readout itself keeps its text
    const QString told = QString::fromLatin1(c.told);
    EXPECT_EQ(readout()->toolTip(), told == c.readout ? QString() : told);
    EXPECT_EQ(description(), told);
    // Turning the box over changes what is told at once.
    box()->click();
    // The expected text is built from frequencyHz, not from the slider: at position 44050 the
    // slider stands between two whole frequencies while frequencyHz is 440.
    EXPECT_EQ(description(), frequencyReading(dialog.frequencyHz, !c.exact));
}

// Without the box a period is a whole number of samples, rounded down. 44100 / 5000 = 8.82 becomes
// 8, and 44100 / 8 = 5512.50 Hz; 44100 / 3729 = 11.83 becomes 11, which gives 4009.09 Hz. 441 Hz
// has exactly 100 samples and sounds as set. Position 44050 counts as 440 Hz, whose 100.23 samples
// become 100, so it sounds at 441 Hz.
INSTANTIATE_TEST_SUITE_P(
    , ExactPitchReading,
    testing::Values(
        ReadingCase{"At5000Hz", 500000, false, "5000.00 Hz", "5000.00 Hz, sounds at 5512.50 Hz"},
        ReadingCase{"At5000HzExact", 500000, true, "5000.00 Hz", "5000.00 Hz"},
        ReadingCase{"At3729Hz", 372900, false, "3729.00 Hz", "3729.00 Hz, sounds at 4009.09 Hz"},
        ReadingCase{"At441HzWhichSoundsAsSet", 44100, false, "441.00 Hz", "441.00 Hz"},
        ReadingCase{"Between440And441Hz", 44050, false, "440.00 Hz",
                    "440.00 Hz, sounds at 441.00 Hz"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExactPitch, PlaySoundsTheExactLoopFromItsFirstSample) {
    const struct {
        const char* name;
        int radio;
        int hertz;
    } tones[] = {{"1000 Hz sine", sineRadio, 1000}, {"5000 Hz square", squareRadio, 5000}};
    dialog.exactPitch = true;
    open();
    for (const auto& tone : tones) {
        SCOPED_TRACE(tone.name);
        control<QRadioButton>(tone.radio)->click();
        frequency()->setValue(tone.hertz * 100);
        press(playButton);
        ASSERT_TRUE(dialog.playing);
        EXPECT_EQ(dialog.soundDevice.buffer().size(), 44100u); // one second of whole periods
        // Three turns of the loop and 123 samples more, so the recording crosses the wrap three
        // times and ends inside a turn. It is taken before the second press, which stops the
        // sound.
        const std::vector<int16_t> sound = recordedSound(3 * 44100 + 123);
        press(playButton);
        // The reference is worked out apart from the device's buffer. The comparison starts at
        // sample 0, so a loop that began at another phase would fail even with the right pitch.
        const std::vector<int16_t> loop = renderExactDirect(dialog.waveType, tone.hertz, 44100);
        EXPECT_EQ(sound, repeated(loop, sound.size()));
        // Across the loop's wrap the tone runs on: the reference's next second is the same.
        EXPECT_EQ(renderExactDirect(dialog.waveType, tone.hertz, 2 * 44100),
                  repeated(loop, 2 * 44100));
    }
}

// Each pass sends the same settings and input through all three producers and compares every
// sample with a directly computed reference. The input is chosen once and serves both passes.
TEST_F(ExactPitch, ExportModulateAndPreviewMakeTheExactToneAndWithoutTheBoxTheDefault) {
    open();
    control<QRadioButton>(sawtoothRadio)->click();
    frequency()->setValue(300000);               // 3000 Hz
    control<QSlider>(gateSlider)->setValue(300); // -30 dB
    control<QSlider>(mixSlider)->setValue(40);   // 60 % wet
    const std::vector<int16_t> samples = recording(30011);
    chooseInput(samples);
    for (const bool exact : {true, false}) {
        SCOPED_TRACE(exact ? "exact" : "whole-sample period");
        if (box()->isChecked() != exact)
            box()->click();
        // Each pass has file names of its own, so the second can't read back what the first wrote.
        const std::string tone = testPath(exact ? "exact-tone.wav" : "tone.wav");
        boxes.files.push_back(QString::fromStdString(tone));
        press(exportButton);
        const std::string gated = testPath(exact ? "exact-gated.wav" : "gated.wav");
        boxes.files.push_back(QString::fromStdString(gated));
        press(modulateButton);
        ASSERT_TRUE(boxes.errors.isEmpty());
        // Three seconds is the length the window starts with; this test doesn't set it.
        const std::vector<int16_t> expectedTone = exact
                                                      ? renderExactDirect(Sawtooth, 3000, 3 * 44100)
                                                      : renderDirect(Sawtooth, 3000.0f, 3 * 44100);
        const std::vector<int16_t> expectedGated =
            exact ? modulateExactDirect(Sawtooth, 3000, -30.0f, 60, samples)
                  : modulateDirect(Sawtooth, 3000.0f, -30.0f, 60, samples);
        EXPECT_EQ(readSamples(tone), expectedTone);
        EXPECT_EQ(readSamples(gated), expectedGated);

        press(previewButton);
        ASSERT_TRUE(dialog.previewing);
        // Preview repeats the whole gated input, so two turns and 77 samples also cover the step
        // from its last sample back to its first.
        const std::vector<int16_t> sound = recordedSound(2 * samples.size() + 77);
        press(previewButton);
        EXPECT_EQ(sound, repeated(expectedGated, sound.size()));
    }
    // Guards the test itself: if both references were equal, the loop above would pass whatever
    // the box did. At 3000 Hz the period is 14.7 samples exactly, or 14 rounded down.
    EXPECT_NE(renderExactDirect(Sawtooth, 3000, 3 * 44100),
              renderDirect(Sawtooth, 3000.0f, 3 * 44100));
}

TEST_F(ExactPitch, TheBoxAndTheEditorFollowTheFrequencySlider) {
    open();
    chooseInput(recording(4410));
    // Play and Preview are toggles: the first press starts the loop and locks the frequency, and
    // pressing the same button again stops it and unlocks the box.
    for (const int sound : {playButton, previewButton}) {
        SCOPED_TRACE(sound);
        press(sound);
        EXPECT_FALSE(box()->isEnabled());
        EXPECT_FALSE(frequency()->isEnabled());
        // No editing while the loop sounds, by either way in.
        QTest::mouseDClick(readout(), Qt::LeftButton);
        // Called directly because the disabled slider takes no F2; the refusal has to come from
        // the function itself.
        dialog.openFrequencyEditor();
        EXPECT_FALSE(editor()->isVisible());
        EXPECT_TRUE(readout()->isVisible());
        press(sound);
        EXPECT_TRUE(box()->isEnabled());
    }
}

TEST_F(ExactPitch, F2DigitsAndReturnSetTheFrequencyAsAPickedNoteDoes) {
    openActive();
    openEditor();
    ASSERT_TRUE(editor()->isVisible());
    EXPECT_FALSE(readout()->isVisible());
    EXPECT_TRUE(editor()->hasFocus());
    // The editor opens with whole hertz, without the readout's decimals and unit, which is also
    // the form it accepts.
    EXPECT_EQ(editor()->text(), "440");
    EXPECT_EQ(editor()->selectedText(), "440"); // typing replaces it
    // It takes the readout's place.
    EXPECT_TRUE(editor()->geometry().intersects(readout()->geometry()));

    typeIntoEditor("1000");
    EXPECT_EQ(frequency()->value(), 100000);
    EXPECT_EQ(dialog.frequencyHz, 1000.0f);
    EXPECT_EQ(readout()->text(), "1000.00 Hz");
    // 44100 / 1000 = 44.1 samples become 44, and 44100 / 44 = 1002.27 Hz.
    EXPECT_EQ(readout()->toolTip(), "1000.00 Hz, sounds at 1002.27 Hz");
    EXPECT_FALSE(editor()->isVisible());
    EXPECT_TRUE(readout()->isVisible());
    EXPECT_TRUE(frequency()->hasFocus());
    // Return stayed with the editor: Play, the default button, was not pressed.
    EXPECT_FALSE(dialog.playing);
    EXPECT_TRUE(boxes.errors.isEmpty());

    // The keypad's Enter, the range's ends, spaces around the digits.
    for (const auto& [typed, position] :
         {std::pair{"5000", 500000}, std::pair{" 1 ", 100}, std::pair{"0261", 26100}}) {
        // Accepting closes the editor, so it is opened anew for each text. "0261" is read as
        // decimal 261; as an octal number it would be 177.
        openEditor();
        typeIntoEditor(typed, Qt::Key_Enter);
        EXPECT_EQ(frequency()->value(), position) << typed;
    }
    EXPECT_FALSE(dialog.playing);
}

TEST_F(ExactPitch, ADoubleClickOnTheReadoutOpensTheEditorToo) {
    openActive();
    QTest::mouseDClick(readout(), Qt::LeftButton);
    ASSERT_TRUE(editor()->isVisible());
    typeIntoEditor("3729");
    EXPECT_EQ(dialog.frequencyHz, 3729.0f);
}

TEST_F(ExactPitch, EscapeOrTheFocusLeavingPutsTheReadoutBackAndTheWindowStays) {
    openActive();
    openEditor();
    // An Escape that the editor left unhandled would go on to the QDialog and close it, so the
    // window still being visible shows that the editor consumed the key.
    typeIntoEditor("1234", Qt::Key_Escape);
    EXPECT_FALSE(editor()->isVisible());
    EXPECT_TRUE(readout()->isVisible());
    EXPECT_EQ(readout()->text(), "440.00 Hz");
    EXPECT_EQ(dialog.frequencyHz, 440.0f);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(frequency()->hasFocus());

    openEditor();
    QTest::keyClicks(editor(), "999");
    // Moving the focus away drops the 999 just as Escape does. Unlike Escape, it must not send the
    // focus to the slider, or the field the user went to would lose it.
    control<QLineEdit>(lengthBox)->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(editor()->isVisible());
    EXPECT_TRUE(readout()->isVisible());
    EXPECT_EQ(dialog.frequencyHz, 440.0f);
    EXPECT_TRUE(control<QLineEdit>(lengthBox)->hasFocus()); // the focus went where it was taken

    // Escape once more, on the slider, is the window's own: it ends the run.
    frequency()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(frequency(), Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(boxes.errors.isEmpty());
}

// A mnemonic clicks its button without moving the focus; Play then disables the editor, which
// closes with what was typed left untaken, and the loop is the frequency shown before.
TEST_F(ExactPitch, PlayStartedFromTheEditorClosesItUntaken) {
    openActive();
    openEditor();
    QTest::keyClicks(editor(), "1000");
    QTest::keyClick(editor(), Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(dialog.playing);
    EXPECT_FALSE(editor()->isVisible());
    EXPECT_TRUE(readout()->isVisible());
    EXPECT_EQ(dialog.frequencyHz, 440.0f);
    // The slider, where the focus goes after Return or Escape, is disabled while the loop plays,
    // so the focus has to land on Play.
    EXPECT_EQ(dialog.controlId(dialog.focusWidget()), playButton);
    press(playButton);
}

TEST_F(ExactPitch, AnyOtherTextKeepsTheFrequencyAndSaysWhy) {
    openActive();
    // A position between 440 and 441 Hz shows that a refusal leaves the slider itself alone:
    // setting it again from frequencyHz would move it to 44000.
    frequency()->setValue(44050);
    // 0 and 5001 lie just outside the range, the signs, the point and the inner space are not
    // digits, and the last text is too large for 32 bits.
    for (const char* typed : {"0", "5001", "abc", "", "440.5", "-5", "+5", "4 40", "99999999999"}) {
        SCOPED_TRACE(typed);
        // Cleared for each text, so that the comparison below demands exactly one message per
        // refusal.
        boxes.errors.clear();
        openEditor();
        typeIntoEditor(typed);
        EXPECT_EQ(boxes.errors, QStringList{refused});
        EXPECT_EQ(frequency()->value(), 44050);
        EXPECT_EQ(dialog.frequencyHz, 440.0f);
        EXPECT_FALSE(editor()->isVisible());
        EXPECT_TRUE(readout()->isVisible());
        EXPECT_FALSE(dialog.playing);
    }
}

// --- The texts, without a window ---

TEST(FrequencyText, TheReadingAddsTheSoundingFrequencyWhereItDiffers) {
    // The sounding frequency gets as many decimals as it needs to look different. 44100 / 3392 =
    // 13.0012 would read 13.00 with two, so it gets three; 44100 / 4009 = 11.00025 still reads
    // 11.000 with three, so it gets four.
    const struct {
        float hertz;
        bool exact;
        const char* reading;
    } cases[] = {
        {440, false, "440.00 Hz, sounds at 441.00 Hz"},
        {1000, false, "1000.00 Hz, sounds at 1002.27 Hz"},
        {3000, false, "3000.00 Hz, sounds at 3150.00 Hz"},
        {5000, false, "5000.00 Hz, sounds at 5512.50 Hz"},
        // Near the low end the difference needs more decimals: 44100 / 3392 and 44100 / 4009.
        {13, false, "13.00 Hz, sounds at 13.001 Hz"},
        {11, false, "11.00 Hz, sounds at 11.0002 Hz"},
        // Periods that divide 44100 sound as set.
        {441, false, "441.00 Hz"},
        {1, false, "1.00 Hz"},
        {4410, false, "4410.00 Hz"},
        {440, true, "440.00 Hz"},
        {5000, true, "5000.00 Hz"},
        {4999, true, "4999.00 Hz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frequencyReading(c.hertz, c.exact), c.reading) << c.hertz << " " << c.exact;
    EXPECT_EQ(frequencyReadoutText(440.0f), "440.00 Hz");
}

TEST(FrequencyText, TheSoundingFrequencyAlwaysDiffersInTheTextWhereItDiffers) {
    // Every setting of the slider: where 44100 / f is not whole, the text shows a difference.
    for (int hertz = 1; hertz <= 5000; ++hertz) {
        const QString reading = frequencyReading(float(hertz), false);
        // The period is a whole number of samples exactly when the frequency divides 44100; only
        // then is nothing lost by rounding down.
        const bool differs = 44100 % hertz != 0;
        // An assertion rather than an expectation: it stops at the first wrong frequency instead
        // of reporting up to 5000 of them.
        ASSERT_EQ(reading.contains(", sounds at "), differs) << hertz;
        if (differs) {
            // For 440 Hz the part after the separator is "441.00 Hz"; chopping three characters
            // takes off the space and the unit and leaves a number to convert.
            const QString sounding = reading.section(", sounds at ", 1).chopped(3);
            ASSERT_NE(sounding.toDouble(), double(hertz)) << reading.toStdString();
        }
    }
}

TEST(FrequencyText, ATypedFrequencyIsWholeHertzFromOneTo5000) {
    // 4294967297 is 2^32 + 1 and would become 1, a valid frequency, if it were cut to 32 bits. The
    // last text is 440 in Arabic-Indic digits: they are digits to Unicode, but only 0 to 9 are
    // accepted.
    const struct {
        const char* text;
        std::optional<int> hertz;
    } cases[] = {
        {"1", 1},
        {"5000", 5000},
        {"440", 440},
        {" 440 ", 440},
        {"0440", 440},
        {"0", std::nullopt},
        {"5001", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"abc", std::nullopt},
        {"440.0", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"4 40", std::nullopt},
        {"4294967297", std::nullopt},
        {"1e3", std::nullopt},
        {"٤٤٠", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typedFrequency(QString::fromUtf8(c.text)), c.hertz) << c.text;
    EXPECT_EQ(frequencyRefusedText(), refused);
}

} // namespace
