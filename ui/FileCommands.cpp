// SPDX-License-Identifier: MIT
#include <QFile>
#include <QFileInfo>

#include "MainDialog.h"
#include "ModalBoxes.h"
#include "Modulation.h"
#include "ProgressDialog.h"
#include "SoundFiles.h"

namespace {

std::string fileSystemPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The message and, for the file errors, the file's name and the reason on a second line.
void reportFileError(QWidget* owner, const FileError& error) {
    reportError(owner, QString::fromStdString(error.text()));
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
    const QString path = askForFile({FileRequest::Open, QStringLiteral("WAV Files (*.wav)")});
    if (path.isEmpty())
        return;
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
}

void MainDialog::exportOscillator() {
    if (playing)
        togglePlay();
    if (previewing)
        togglePreview();
    const QString path = askForFile({FileRequest::Save, QStringLiteral("Wave Files (*.wav)")});
    if (path.isEmpty())
        return;
    if (const FileError error =
            writeOscillatorFile(fileSystemPath(path), waveType, frequencyHz, saveLengthSeconds))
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
    OpenedInput input = openInputFile(fileSystemPath(inputPath), false);
    if (!input.file) {
        reportFileError(this, input.error);
        return;
    }
    const QString outPath = askForFile({FileRequest::Save, QStringLiteral("WAV Files (*.wav)")});
    if (outPath.isEmpty())
        return;
    if (sameFile(fileSystemPath(outPath), fileSystemPath(inputPath))) {
        reportError(this, QString::fromUtf8(FileMessage::sameFile));
        return;
    }
    FileError error;
    bool stopped = false;
    {
        ProgressDialog progress(this, input.file->info().frames);
        ModulationRun run(waveType, frequencyHz, gateDb, mixPercent);
        error = writeModulatedFile(*input.file, fileSystemPath(outPath), run, progress.steps(),
                                   [&] { return progress.stopRequested(); });
        stopped = progress.stopRequested();
    }
    // A job stopped because the program is ending leaves the old file and says nothing.
    if (error && !stopped)
        reportFileError(this, error);
}
