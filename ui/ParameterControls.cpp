// SPDX-License-Identifier: MIT
#include <QAbstractButton>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

#include "Accessibility.h"
#include "FrequencyText.h"
#include "LevelView.h"
#include "MainDialog.h"
#include "ModalBoxes.h"
#include "ResourceIds.h"
#include "SliderScales.h"
#include "SoundFiles.h"
#include "TranslatedMessages.h"

namespace {

// Rewrites a slider's readout, and tells screen readers what it shows now.
void setReadout(MainDialog& dialog, int id, QSlider* slider, const QString& text) {
    qobject_cast<QLabel*>(dialog.control(id))->setText(text);
    if (slider)
        tellReading(slider, text);
}

void configure(QSlider* slider, const SliderPositions& positions, int position) {
    slider->setRange(positions.lowest, positions.highest);
    slider->setValue(position);
    slider->setTickInterval(positions.tickEvery);
    slider->setSingleStep(positions.arrowStep);
    slider->setPageStep(positions.pageStep);
}

} // namespace

// The sliders report only what the user does; positions set here stay silent, as every field is
// read back afterwards in one go. Fields from a hand-edited profile can lie far outside a
// slider's range: the scales clamp them before they become positions.
void MainDialog::configureParameterControls() {
    const QSignalBlocker frequencyQuiet(frequencySlider);
    configure(frequencySlider, FrequencyScale::positions, FrequencyScale::positionFor(frequencyHz));

    lengthSpin.setRange(1, 60);
    lengthSpin.setPosition(static_cast<int>(std::min<uint32_t>(saveLengthSeconds, INT32_MAX)));

    const QSignalBlocker gateQuiet(gateSlider);
    configure(gateSlider, GateScale::positions, GateScale::positionFor(gateDb));

    const QSignalBlocker mixQuiet(mixSlider);
    configure(mixSlider, MixScale::positions, MixScale::positionFor(mixPercent));
}

void MainDialog::readFrequencySlider() {
    frequencyHz = FrequencyScale::hertzAt(frequencySlider->value());
    const QString shown = frequencyReadoutText(frequencyHz);
    setReadout(*this, Res::frequencyReadout, nullptr, shown);
    // The tooltip and the slider's description tell the frequency that really sounds.
    const QString note = soundingNote(frequencyHz, exactPitch);
    control(Res::frequencyReadout)->setToolTip(note.isEmpty() ? QString() : shown + note);
    tellReading(frequencySlider, shown, note);
}

void MainDialog::readLevelSliders() {
    gateDb = GateScale::decibelsAt(gateSlider->value());
    setReadout(*this, Res::gateReadout, gateSlider, QString::asprintf("%.1f dB", double(gateDb)));
    mixPercent = MixScale::wetAt(mixSlider->value());
    setReadout(*this, Res::wetReadout, mixSlider, QString::asprintf("%d %%", int(mixPercent)));
    setReadout(*this, Res::dryReadout, nullptr,
               QString::asprintf("%d %%", MixScale::dryBeside(mixPercent)));
    levelView()->setGatePosition(gateSlider->value());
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
        reportError(this, translatedMessage(FileMessage::lengthRefused));
        saveLengthSeconds = 3;
        taken = false;
    }
    exchangeData(toControls);
    return taken;
}
