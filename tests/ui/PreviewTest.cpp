// SPDX-License-Identifier: MIT
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <sndfile.h>

#include "DialogFixture.h"
#include "ResourceIds.h"
#include "TestSupport.h"

namespace {

using namespace Res;

// A recording whose first sample opens the gate, so the preview's sound starts at once.
std::vector<int16_t> recording(size_t frames) {
    std::vector<int16_t> samples(frames);
    // Blocks of 300 samples: three loud ones, from 2000 to 17999, then one of near silence, where
    // each sample is 1. Sample 302 is 302 * 53 = 16006, which wraps to 6 and gives 2006; sample
    // 900 is the first quiet one.
    for (size_t i = 0; i < frames; ++i)
        samples[i] = (i / 300) % 4 == 3 ? int16_t(1) : int16_t(((i * 53) % 16000) + 2000);
    return samples;
}

// Compares the looped preview with the file that Modulate... writes, and checks when a preview may
// start, what it locks and what ends it. The Preview button is a toggle, so a second press stops
// the loop.
class Preview : public DialogTest {
  protected:
    void press(int button) { control<QPushButton>(button)->click(); }

    // The name is queued before the press because the button's handler asks for it at once. A
    // failed ASSERT here leaves only this helper; the calling test goes on.
    void chooseInput(const std::vector<int16_t>& samples) {
        writeWav(input, samples);
        boxes.files.push_back(QString::fromStdString(input));
        press(selectButton);
        ASSERT_TRUE(boxes.errors.isEmpty());
    }

    // What Modulate... writes for the same input and settings.
    std::vector<int16_t> modulateToFile() {
        // Uses the settings as they stand at the call, so a test must not change them between the
        // preview and this.
        const std::string out = testPath("modulated.wav");
        boxes.files.push_back(QString::fromStdString(out));
        press(modulateButton);
        return readSamples(out);
    }

    const std::string input = testPath("input.wav");
};

TEST_F(Preview, SoundsExactlyWhatModulateWritesRepeatedFromItsFirstSample) {
    open();
    control<QRadioButton>(squareRadio)->click();
    control<QSlider>(gateSlider)->setValue(300); // -30 dB
    control<QSlider>(mixSlider)->setValue(40);   // 60 % wet
    chooseInput(recording(30011));
    press(previewButton);
    ASSERT_TRUE(dialog.previewing);
    // Three whole passes and 77 samples more, 90110 in all, so the comparison crosses the loop's
    // seam three times. It has to be recorded while the preview is still on.
    const std::vector<int16_t> sound = recordedSound(3 * 30011 + 77);
    press(previewButton); // stop, so Modulate... finds it idle
    const std::vector<int16_t> written = modulateToFile();
    ASSERT_EQ(written.size(), 30011u);
    // With a silent first sample, the start of the sound could not be told from the silence before
    // it.
    ASSERT_NE(written[0], 0);
    EXPECT_TRUE(sameSamples(sound, repeated(written, sound.size())));
    EXPECT_TRUE(boxes.errors.isEmpty());
}

TEST_F(Preview, WhilePreviewingTheModulationSettingsAreLocked) {
    open();
    chooseInput(recording(5000));
    press(previewButton);
    // Export and Modulate stay enabled since they stop the preview themselves, and the length
    // since it plays no part in the loop.
    EXPECT_EQ(enabledControls(),
              (std::vector<int>{quitButton, aboutButton, exportButton, modulateButton,
                                previewButton, lengthBox, lengthSpin}));
    const QImage lamp = dialog.grab(QRect(212, 227, 16, 16)).toImage();
    EXPECT_EQ(lamp.pixel(9, 9), QImage(":/icons/159.png").pixel(9, 9));
    press(previewButton);
    EXPECT_FALSE(dialog.previewing);
    EXPECT_FALSE(dialog.bufferCreated);
    EXPECT_EQ(enabledControls().size(), 15u);
}

TEST_F(Preview, EachPreviewTakesTheSettingsOfThatMoment) {
    open();
    chooseInput(recording(9000));
    // A first preview with the old settings comes and goes, so that sound kept from it would show
    // up in the comparison below.
    press(previewButton);
    press(previewButton);
    control<QSlider>(mixSlider)->setValue(0); // all wet
    control<QRadioButton>(sawtoothRadio)->click();
    press(previewButton);
    const std::vector<int16_t> sound = recordedSound(2 * 9000);
    press(previewButton);
    EXPECT_TRUE(sameSamples(sound, repeated(modulateToFile(), sound.size())));
}

TEST_F(Preview, ExportAndModulateStopThePreviewAndLeaveItOff) {
    open();
    chooseInput(recording(4000));
    for (int command : {exportButton, modulateButton}) {
        SCOPED_TRACE(command);
        press(previewButton);
        ASSERT_TRUE(dialog.previewing);
        boxes.files.push_back(""); // the save dialog is cancelled
        press(command);
        // The preview is stopped before the save dialog is answered, and a cancel does not bring
        // it back.
        EXPECT_FALSE(dialog.previewing);
        EXPECT_FALSE(dialog.bufferCreated);
        EXPECT_TRUE(dialog.control(playButton)->isEnabled());
    }
    EXPECT_TRUE(boxes.errors.isEmpty());
}

TEST_F(Preview, WithNoInputTheOpenDialogComesFirst) {
    open();
    boxes.files = {""};
    press(previewButton);
    EXPECT_TRUE(boxes.errors.isEmpty()); // a cancel is no failure
    EXPECT_FALSE(dialog.previewing);

    boxes.errors.clear();
    writeWav(input, recording(2000));
    // One press now does both steps: it takes the file chosen in the dialog and starts the loop.
    boxes.files = {QString::fromStdString(input)};
    press(previewButton);
    EXPECT_TRUE(boxes.errors.isEmpty());
    EXPECT_TRUE(dialog.previewing);
    EXPECT_EQ(dialog.inputName, "input.wav");
    press(previewButton);
}

TEST_F(Preview, RefusesAnInputThatChangedOnDiskSinceItWasChosen) {
    open();
    chooseInput(recording(2000));
    // Each row overwrites the chosen file at the same path, so the refusal shows that Preview
    // opens it anew. A PCM file of the wrong rate or channel count is told what it is; a float
    // file gets the plainer message.
    const struct {
        const char* what;
        int format, rate, channels;
        const char* message;
    } replacements[] = {
        {"stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2,
         "Error : Input file must be a\n44100 Hz, 16-bit, mono file.\n"
         "input.wav: 44100 Hz, 16-bit, 2 channels"},
        {"22050 Hz", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
         "Error : Input file must be a\n44100 Hz, 16-bit, mono file.\n"
         "input.wav: 22050 Hz, 16-bit, 1 channel"},
        {"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1,
         "Error : Input file is not a valid WAV file.\n"},
    };
    for (const auto& r : replacements) {
        SCOPED_TRACE(r.what);
        boxes.errors.clear();
        writeSoundFile(input, recording(2000), r.format, r.rate, r.channels);
        press(previewButton);
        EXPECT_EQ(boxes.errors, QStringList{r.message});
        EXPECT_FALSE(dialog.previewing);
        // A refused start must leave no sound buffer behind, or the next row would begin from a
        // half-started preview.
        EXPECT_FALSE(dialog.bufferCreated);
    }
    boxes.errors.clear();
    // With the file gone the message carries the system's own reason, and names the file without
    // its folder.
    std::remove(input.c_str());
    press(previewButton);
    EXPECT_EQ(boxes.errors,
              QStringList{"Error in opening file.\ninput.wav: No such file or directory"});
}

} // namespace
