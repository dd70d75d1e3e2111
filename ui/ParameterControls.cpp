// SPDX-License-Identifier: MIT
#include <QAbstractButton>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "Accessibility.h"
#include "FrequencyText.h"
#include "MainDialog.h"
#include "ModalBoxes.h"
#include "ResourceIds.h"
#include "SoundFiles.h"

namespace {

void setReadout(MainDialog& dialog, int id, const QString& text) {
    qobject_cast<QLabel*>(dialog.control(id))->setText(text);
}

// A slider clamps a position outside its range to the nearer end. Fields from a hand-edited
// profile can be far outside, so the clamping happens before the conversion to int.
void setClampedPosition(QSlider* slider, double position) {
    slider->setValue(
        static_cast<int>(std::clamp<double>(position, slider->minimum(), slider->maximum())));
}

} // namespace

// The sliders report only what the user does; positions set here stay silent, as every field is
// read back afterwards in one go.
void MainDialog::configureParameterControls() {
    const QSignalBlocker frequencyQuiet(frequencySlider);
    frequencySlider->setRange(100, 500000);
    setClampedPosition(frequencySlider, std::trunc(double(frequencyHz)) * 100);
    frequencySlider->setTickInterval(50000);
    frequencySlider->setSingleStep(100);
    frequencySlider->setPageStep(1000);

    lengthSpin.setRange(1, 60);
    lengthSpin.setPosition(static_cast<int>(std::min<uint32_t>(saveLengthSeconds, INT32_MAX)));

    const QSignalBlocker gateQuiet(gateSlider);
    gateSlider->setRange(0, 800);
    setClampedPosition(gateSlider, std::trunc(gateDb * -10.0f));
    gateSlider->setTickInterval(100);
    gateSlider->setSingleStep(1);
    gateSlider->setPageStep(10);

    const QSignalBlocker mixQuiet(mixSlider);
    mixSlider->setRange(0, 100);
    setClampedPosition(mixSlider, 100.0 - double(mixPercent));
    mixSlider->setTickInterval(10);
    mixSlider->setSingleStep(1);
    mixSlider->setPageStep(10);
}

void MainDialog::readFrequencySlider() {
    frequencyHz = static_cast<float>(std::trunc(frequencySlider->value() / 100.0));
    const QString shown = frequencyReadoutText(frequencyHz);
    setReadout(*this, Res::frequencyReadout, shown);
    // The tooltip (and the slider's description) tells the frequency that really sounds.
    const QString reading = frequencyReading(frequencyHz, exactPitch);
    control(Res::frequencyReadout)->setToolTip(reading == shown ? QString() : reading);
    announceReading(frequencySlider);
}

void MainDialog::readLevelSliders() {
    gateDb = static_cast<float>(-gateSlider->value() / 10.0);
    setReadout(*this, Res::gateReadout, QString::asprintf("%.1f dB", double(gateDb)));
    mixPercent = static_cast<uint32_t>(100 - mixSlider->value());
    setReadout(*this, Res::wetReadout, QString::asprintf("%d %%", int(mixPercent)));
    setReadout(*this, Res::dryReadout, QString::asprintf("%d %%", 100 - int(mixPercent)));
    announceReading(gateSlider);
    announceReading(mixSlider);
}

void MainDialog::onWaveRadio() {
    exchangeData(fromControls);
    exchangeData(toControls);
}

void MainDialog::onExactPitch() {
    exactPitch = qobject_cast<QAbstractButton*>(control(Res::exactPitchBox))->isChecked();
    readFrequencySlider(); // the readout's tooltip follows the choice
}

bool MainDialog::checkLength() {
    bool taken = exchangeData(fromControls);
    if (saveLengthSeconds == 0 || saveLengthSeconds > 60) {
        reportError(this, QString::fromUtf8(FileMessage::lengthRefused));
        saveLengthSeconds = 3;
        taken = false;
    }
    exchangeData(toControls);
    return taken;
}
