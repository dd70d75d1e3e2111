// SPDX-License-Identifier: MIT
#include <QFile>
#include <QLabel>
#include <QTimer>

#include "Accessibility.h"
#include "ControlStates.h"
#include "ElidedName.h"
#include "LevelView.h"
#include "MainDialog.h"
#include "ModalBoxes.h"
#include "Modulation.h"
#include "ProgressDialog.h"
#include "Rendering.h"
#include "ResourceIds.h"
#include "SoundFiles.h"
#include "Translation.h"

namespace {

// How often a sounding loop looks whether its output is still there: a lost output is told
// well within a second, at no cost worth naming.
constexpr int soundWatchMs = 100;

} // namespace

void MainDialog::openSoundDevice() {
    playing = false;
    previewing = false;
    if (SoundOutput::probing()) {
        // The output is still being looked for: the window goes up and is drawn meanwhile, and
        // the answer is taken as soon as it is there (or at once by Play or Preview).
        QTimer::singleShot(1, this, [this] {
            if (!soundDeviceTaken_)
                openSoundDevice();
        });
        return;
    }
    takeSoundDevice();
}

void MainDialog::takeSoundDevice() {
    soundDeviceTaken_ = true;
    if (!soundDevice.open()) {
        // Over the window rather than alone in a corner of the screen before it.
        show();
        reportError(this, soundErrorText(SoundMessage::outputFailed, soundDevice.failureReason()));
        soundEnabled = false;
        updateControlStates();
    }
    // SDL has no cooperative level to set: sharing the card is the sound server's job, so that
    // step can neither be taken nor fail.
}

void MainDialog::closeSoundDevice() {
    if (!soundEnabled)
        return;
    soundWatch_.stop();
    soundDevice.close(); // a sounding buffer just falls silent
    bufferCreated = false;
}

bool MainDialog::createPlaybackBuffer(size_t samples) {
    if (!soundDevice.createBuffer(samples)) {
        reportError(this, soundErrorText(SoundMessage::bufferFailed, soundDevice.failureReason()));
        return false;
    }
    return true;
}

void MainDialog::startLoopPlayback() {
    soundDevice.startLoop();
    soundWatch_.start(soundWatchMs);
}

void MainDialog::stopPlayback() {
    soundWatch_.stop();
    soundDevice.stop();
    bufferCreated = false;
}

void MainDialog::checkSoundOutput() {
    if (!soundDevice.lost())
        return;
    const std::string reason = soundDevice.failureReason();
    // Stopped as Stop would stop it, so the lamps go out and the next press starts afresh.
    if (playing)
        endLoop(playing);
    else if (previewing)
        endLoop(previewing);
    else
        stopPlayback();
    reportError(this, soundErrorText(SoundMessage::outputLost, reason));
}

void MainDialog::endLoop(bool& sounding) {
    sounding = false;
    stopPlayback();
    refreshIndicators();
    updateControlStates();
}

bool MainDialog::readyToStart(bool& sounding) {
    if (sounding) {
        endLoop(sounding);
        return false;
    }
    if (soundDeviceTaken_)
        return true;
    takeSoundDevice(); // pressed before the output was found: wait for it now
    return soundEnabled;
}

void MainDialog::togglePlay() {
    if (!readyToStart(playing))
        return;
    const Pitch pitch = pitchFor(exactPitch);
    if (!bufferCreated &&
        !createPlaybackBuffer(static_cast<size_t>(loopLength(frequencyHz, pitch))))
        return;
    OscillatorRendering(waveType, frequencyHz, pitch).render(soundDevice.buffer());
    startLoopPlayback();
    playing = true;
    bufferCreated = true;
    refreshIndicators();
    updateControlStates();
}

void MainDialog::togglePreview() {
    if (!readyToStart(previewing))
        return;
    if (inputPath == QLatin1String("/none/")) {
        selectInputFile();
        // Cancelled, or refused with its own message: either way there is nothing to preview.
        if (inputPath == QLatin1String("/none/"))
            return;
    }
    OpenedInput input = openInputFile(QFile::encodeName(inputPath).toStdString(), true);
    if (!input.file) {
        reportError(this, fileErrorText(input.error));
        return;
    }
    const uint32_t frames = input.file->info().frames;
    if (!createPlaybackBuffer(frames))
        return;
    {
        ProgressDialog progress(this, frames);
        ModulationRun run(waveType, frequencyHz, gateDb, mixPercent, pitchFor(exactPitch));
        if (const FileError error =
                modulateIntoBuffer(*input.file, run, soundDevice.buffer(), progress.steps())) {
            stopPlayback(); // the buffer goes unheard
            reportError(this, fileErrorText(error));
            return;
        }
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
    for (auto [lamp, picture] : {std::pair{playLamp_, playing ? &playLampOn_ : &playLampOff_},
                                 {previewLamp_, previewing ? &previewLampOn_ : &previewLampOff_}}) {
        if (lamp->pixmap().cacheKey() != picture->cacheKey())
            lamp->setPixmap(*picture);
        lamp->repaint();
    }
    tellLampStates(playLamp_, playing, previewLamp_, previewing);
    // While Preview sounds, the level view shows where in the loop it is.
    if (previewing)
        levelView()->followPlayback([this] { return soundDevice.playPosition(); });
    else
        levelView()->followPlayback({});
    if (inputPath == QLatin1String("/none/"))
        return;
    qobject_cast<QLabel*>(control(Res::inputLengthLabel))
        ->setText(tr("%1 secs").arg(QString::asprintf("%.2f", double(inputSeconds))));
    // A long name is shortened in the middle to fit its label; the tooltip has the whole path.
    auto* nameLabel = qobject_cast<QLabel*>(control(Res::inputNameLabel));
    nameLabel->setText(elidedFileName(inputName, nameLabel->fontMetrics(), nameLabel->width()));
    nameLabel->setToolTip(inputPath);
}

void MainDialog::updateControlStates() {
    const std::span<const ControlChange> changes =
        controlChanges(soundEnabled, playing, previewing);
    if (const int id = focusBeforeChanges(controlId(focusWidget()), changes, playing, previewing))
        control(id)->setFocus(Qt::OtherFocusReason);
    for (const ControlChange& change : changes)
        control(change.controlId)->setEnabled(change.enable);
    if (soundEnabled && !playing && !previewing) {
        // Every repaint comes here, also one that only another window passing over the dialog or
        // a restore from the task bar asked for: what the user typed into the length box must
        // not be thrown away by it. The box is checked, and its text taken or refused, when it
        // loses the focus or a command starts.
        keepTypedLength_ = true;
        exchangeData(toControls);
        keepTypedLength_ = false;
    }
}
