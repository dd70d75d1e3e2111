// SPDX-License-Identifier: MIT
#include <QLabel>
#include <chrono>

#include "Accessibility.h"
#include "ControlStates.h"
#include "ElidedName.h"
#include "FileSystemPath.h"
#include "LevelView.h"
#include "MainDialog.h"
#include "ModalBoxes.h"
#include "Modulation.h"
#include "ModulationFill.h"
#include "Rendering.h"
#include "ResourceIds.h"
#include "SoundFiles.h"
#include "TranslatedMessages.h"

void MainDialog::openSoundDevice() {
    playing = false;
    previewing = false;
    // Each answer of the sound output is looked at on this thread as soon as it comes.
    SoundOutput::onAnswer([this] {
        QMetaObject::invokeMethod(this, &MainDialog::checkSoundOutput, Qt::QueuedConnection);
    });
    // While the output is still being looked for, the window goes up and is drawn meanwhile,
    // and the answer is taken when it comes (or by Play or Preview, which wait a moment for it).
    const std::optional<bool> opened = soundDevice.open(
        SoundOutput::probing() ? std::chrono::milliseconds(0) : SoundOutput::answerWait);
    if (opened)
        takeSoundDevice(*opened);
}

void MainDialog::takeSoundDevice(bool opened) {
    soundDeviceTaken_ = true;
    if (!opened) {
        // Over the window rather than alone in a corner of the screen before it; an answer that
        // comes late, while a box is up or a write waits, is told once that is over.
        show();
        reportWhenFree(soundErrorText(SoundMessage::outputFailed, soundDevice.failureReason()));
        soundEnabled = false;
        updateControlStates();
        // A sound server that comes up later (say, in a race at log-in) is taken when it does.
        soundDevice.watchForOutput();
    }
    // SDL has no cooperative level to set: sharing the card is the sound server's job, so that
    // step can neither be taken nor fail.
}

void MainDialog::closeSoundDevice() {
    SoundOutput::onAnswer({});
    soundDevice.close(); // a sounding buffer just falls silent; nothing held, nothing done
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
}

void MainDialog::stopPlayback() {
    soundDevice.stop();
    bufferCreated = false;
}

void MainDialog::checkSoundOutput() {
    if (controls_.empty())
        return; // the window has gone
    if (!soundDeviceTaken_) {
        const std::optional<bool> opened = soundDevice.open(std::chrono::milliseconds(0));
        if (!opened)
            return;
        // A loop started before the answer came ends without a word of its own when there is
        // no output: the message of the missing output says it all.
        if (!*opened && playing)
            endLoop(playing);
        if (!*opened && previewing)
            endLoop(previewing);
        takeSoundDevice(*opened);
        return;
    }
    if (!soundEnabled) {
        if (soundDevice.open(std::chrono::milliseconds(0)).value_or(false)) {
            soundEnabled = true; // the output that was missing has come
            updateControlStates();
        }
        return;
    }
    if (!playing && !previewing)
        return;
    QString message;
    if (soundDevice.refused())
        message = soundErrorText(SoundMessage::bufferFailed, soundDevice.failureReason());
    else if (soundDevice.lost())
        message = soundErrorText(SoundMessage::outputLost, soundDevice.failureReason());
    else if (soundDevice.fillFailed())
        message = fileErrorText(
            {FileMessage::openFailed, fileSystemPath(inputPath), soundDevice.failureReason()});
    if (message.isEmpty())
        return;
    // Stopped as Stop would stop it, so the lamps go out and the next press starts afresh.
    endLoop(playing ? playing : previewing);
    reportWhenFree(message);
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
    // Pressed before the output was found: a moment for its answer. Without one (a sound
    // server that does not answer) the loop starts all the same and sounds once the output is
    // there; checkSoundOutput ends it should there be none.
    if (const std::optional<bool> opened = soundDevice.open(SoundOutput::answerWait)) {
        takeSoundDevice(*opened);
        return soundEnabled;
    }
    return true;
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
    const std::string path = fileSystemPath(inputPath);
    OpenedInput input = openInputFile(path, true);
    if (!input.file) {
        reportError(this, fileErrorText(input.error));
        return;
    }
    if (!createPlaybackBuffer(input.file->info().frames))
        return;
    // The loop sounds as soon as its first blocks are modulated; the rest is filled while it
    // plays, far ahead of it. A read that fails before it starts is told as the open's failure.
    // The input stays open only as long as the fill needs it.
    if (!soundDevice.startLoopWhileFilling(modulationProducer(
            std::move(input.file),
            ModulationRun(waveType, frequencyHz, gateDb, mixPercent, pitchFor(exactPitch))))) {
        reportError(this,
                    fileErrorText({FileMessage::openFailed, path, soundDevice.failureReason()}));
        return;
    }
    bufferCreated = true;
    previewing = true;
    updateControlStates();
    refreshIndicators();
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
