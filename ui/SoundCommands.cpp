#include <QFile>
#include <QLabel>

#include "ControlStates.h"
#include "MainDialog.h"
#include "ModalBoxes.h"
#include "Modulation.h"
#include "ProgressDialog.h"
#include "Rendering.h"
#include "ResourceIds.h"
#include "SoundFiles.h"

namespace {

const QRect playLamp(212, 64, 16, 16);
const QRect previewLamp(212, 227, 16, 16);

} // namespace

void MainDialog::openSoundDevice() {
    playing = false;
    previewing = false;
    if (!soundDevice.open()) {
        reportError(this, QString::fromStdString(
                              withReason(SoundMessage::outputFailed, soundDevice.failureReason())));
        soundEnabled = false;
        updateControlStates();
    }
    // SDL has no cooperative level to set: sharing the card is the sound server's job, so that
    // step can neither be taken nor fail.
}

void MainDialog::closeSoundDevice() {
    if (!soundEnabled)
        return;
    soundDevice.close(); // a sounding buffer just falls silent
    bufferCreated = false;
}

bool MainDialog::createPlaybackBuffer(size_t samples) {
    if (!soundDevice.createBuffer(samples)) {
        reportError(this, QString::fromStdString(
                              withReason(SoundMessage::bufferFailed, soundDevice.failureReason())));
        return false;
    }
    return true;
}

void MainDialog::startLoopPlayback() {
    soundDevice.startLoop();
}

void MainDialog::stopPlayback() {
    soundDevice.stop();
    bufferCreated = false;
}

void MainDialog::endLoop(bool& sounding) {
    sounding = false;
    stopPlayback();
    refreshIndicators();
    updateControlStates();
}

void MainDialog::togglePlay() {
    if (playing) {
        endLoop(playing);
        return;
    }
    if (!bufferCreated && !createPlaybackBuffer(static_cast<size_t>(loopLength(frequencyHz))))
        return;
    OscillatorRendering(waveType, frequencyHz).render(soundDevice.buffer());
    startLoopPlayback();
    playing = true;
    bufferCreated = true;
    refreshIndicators();
    updateControlStates();
}

void MainDialog::togglePreview() {
    if (previewing) {
        endLoop(previewing);
        return;
    }
    if (inputPath == QLatin1String("/none/")) {
        selectInputFile();
        // Cancelled, or refused with its own message: either way there is nothing to preview.
        if (inputPath == QLatin1String("/none/"))
            return;
    }
    OpenedInput input = openInputFile(QFile::encodeName(inputPath).toStdString(), true);
    if (!input.file) {
        reportError(this, QString::fromStdString(input.error.text()));
        return;
    }
    const uint32_t frames = input.file->info().frames;
    if (!createPlaybackBuffer(frames))
        return;
    {
        ProgressDialog progress(this, frames);
        ModulationRun run(waveType, frequencyHz, gateDb, mixPercent);
        modulateIntoBuffer(*input.file, run, soundDevice.buffer(), progress.steps());
        startLoopPlayback();
        input.file.reset();
        bufferCreated = true;
        previewing = true;
        updateControlStates();
        refreshIndicators();
    }
}

void MainDialog::refreshIndicators() {
    // The lamps are drawn at once, not at the next paint.
    repaint(playLamp);
    repaint(previewLamp);
    if (inputPath == QLatin1String("/none/"))
        return;
    qobject_cast<QLabel*>(control(Res::inputLengthLabel))
        ->setText(QString::asprintf("%.2f secs", double(inputSeconds)));
    qobject_cast<QLabel*>(control(Res::inputNameLabel))->setText(inputName);
}

void MainDialog::updateControlStates() {
    for (const ControlChange& change : controlChanges(soundEnabled, playing, previewing))
        control(change.controlId)->setEnabled(change.enable);
    if (soundEnabled && !playing && !previewing)
        exchangeData(toControls);
}
