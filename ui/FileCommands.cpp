// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QThread>
#include <QTimer>

#include "DroppedFile.h"
#include "FileSystemPath.h"
#include "JobStop.h"
#include "LevelView.h"
#include "MainDialog.h"
#include "ModalBoxes.h"
#include "Modulation.h"
#include "ProgressDialog.h"
#include "ResourceIds.h"
#include "SoundFiles.h"
#include "TranslatedMessages.h"

namespace {

// The message and, for the file errors, the file's name and the reason on a second line.
void reportFileError(QWidget* owner, const FileError& error) {
    reportError(owner, fileErrorText(error));
}

} // namespace

QString MainDialog::askForFile(FileRequest request) {
    request.folder = fileFolder;
    const QString path = modalBoxes().chooseFile(this, request);
    if (!path.isEmpty())
        fileFolder = QFileInfo(path).absolutePath();
    return path;
}

void MainDialog::selectInputFile() {
    const QString path = askForFile({FileRequest::Open, tr("WAV Files (*.wav)")});
    if (path.isEmpty())
        return;
    takeInputFile(path);
}

void MainDialog::takeInputFile(const QString& path) {
    OpenedInput input = openInputFile(fileSystemPath(path), true);
    if (!input.file) {
        reportFileError(this, input.error);
        return;
    }
    const InputInfo info = input.file->info();
    input.file.reset(); // nothing is read now; Modulate and Preview open it again
    inputPath = path;
    inputName = QFileInfo(path).fileName();
    inputSeconds = ::inputSeconds(info);
    refreshIndicators();
    levelView()->read(inputPath);
}

namespace {

// Whether a drop can be taken now: while Select... could be pressed.
bool takesDrops(const MainDialog& dialog) {
    const QWidget* select = dialog.control(Res::selectButton);
    return select && select->isEnabled();
}

} // namespace

void MainDialog::dragEnterEvent(QDragEnterEvent* event) {
    const std::optional<Qt::DropAction> action = takenDropAction(event->possibleActions());
    if (!action || !takesDrops(*this) || droppedFile(*event->mimeData()).isEmpty())
        return; // ignored: the pointer shows that the window does not take it
    event->setDropAction(*action);
    event->accept();
}

void MainDialog::dropEvent(QDropEvent* event) {
    const std::optional<Qt::DropAction> action = takenDropAction(event->possibleActions());
    const QString path = droppedFile(*event->mimeData());
    if (!action || !takesDrops(*this) || path.isEmpty())
        return;
    event->setDropAction(*action);
    event->accept();
    // The source waits for the answer to its drop: the file is taken, and any message shown,
    // once the drop is over.
    takeInputLater(path);
}

void MainDialog::takeInputLater(const QString& path) {
    // Not in the middle of a command that has opened the input already (Modulate... asking for
    // its output): the input changes only once that command is over.
    QTimer::singleShot(0, this, [this, path] {
        whenFree([this, path] {
            if (takesDrops(*this))
                takeInputFile(path);
        });
    });
}

void MainDialog::whenFree(const std::function<void()>& action) {
    // How often an action that waits for a box, menu or write looks again whether it is over.
    constexpr int retryMs = 50;
    if (controls_.empty())
        return; // the window is gone, or its run ended before it began
    // A box or menu, the progress window and a write that waits each take events of their own.
    const QWidget* modal = QApplication::activeModalWidget();
    if ((modal && modal != this) || QApplication::activePopupWidget() ||
        thread()->loopLevel() > ownLoopLevel_) {
        QTimer::singleShot(retryMs, this, [this, action] { whenFree(action); });
        return;
    }
    action();
}

void MainDialog::reportWhenFree(const QString& message) {
    whenFree([this, message] { reportError(this, message); });
}

void MainDialog::exportOscillator() {
    if (playing)
        togglePlay();
    if (previewing)
        togglePreview();
    const QString path = askForFile({FileRequest::Save, tr("Wave Files (*.wav)")});
    if (path.isEmpty())
        return;
    // A job stopped because the program is ending leaves the old file and says nothing.
    const JobStop stop;
    if (const FileError error =
            writeOscillatorFile(fileSystemPath(path), waveType, frequencyHz, pitchFor(exactPitch),
                                saveLengthSeconds, [&] { return stop.requested(); });
        error && !stop.ending())
        reportFileError(this, error);
}

void MainDialog::modulateToFile() {
    if (playing)
        togglePlay();
    if (previewing)
        togglePreview();
    if (inputPath == QLatin1String("/none/")) {
        selectInputFile();
        // Cancelled, or refused with its own message: either way there is nothing to modulate.
        if (inputPath == QLatin1String("/none/"))
            return;
    }
    // The output is compared with the file opened here, whatever the input is by then.
    const QString openedPath = inputPath;
    OpenedInput input = openInputFile(fileSystemPath(openedPath), false);
    if (!input.file) {
        reportFileError(this, input.error);
        return;
    }
    const QString outPath = askForFile({FileRequest::Save, tr("WAV Files (*.wav)")});
    if (outPath.isEmpty())
        return;
    if (sameFile(fileSystemPath(outPath), fileSystemPath(openedPath))) {
        reportError(this, translatedMessage(FileMessage::sameFile));
        return;
    }
    FileError error;
    const JobStop stop;
    {
        ProgressDialog progress(this, input.file->info().frames);
        ModulationRun run(waveType, frequencyHz, gateDb, mixPercent, pitchFor(exactPitch));
        error = writeModulatedFile(*input.file, fileSystemPath(outPath), run, progress.steps(),
                                   [&] { return stop.requested(); });
    }
    // A job stopped because the program is ending leaves the old file and says nothing.
    if (error && !stop.ending())
        reportFileError(this, error);
}
