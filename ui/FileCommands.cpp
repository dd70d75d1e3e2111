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

} // namespace

void MainDialog::selectInputFile() {
    const QString path =
        modalBoxes().chooseFile(this, {FileRequest::Open, QStringLiteral("WAV Files (*.wav)")});
    if (path.isEmpty())
        return;
    OpenedInput input = openInputFile(fileSystemPath(path), true);
    if (!input.file) {
        reportError(this, QString::fromUtf8(input.error.message));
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
    const QString path =
        modalBoxes().chooseFile(this, {FileRequest::Save, QStringLiteral("Wave Files (*.wav)")});
    if (path.isEmpty())
        return;
    if (const FileError error =
            writeOscillatorFile(fileSystemPath(path), waveType, frequencyHz, saveLengthSeconds))
        reportError(this, QString::fromUtf8(error.message));
}

void MainDialog::modulateToFile() {
    if (playing)
        togglePlay();
    if (previewing)
        togglePreview();
    if (inputPath == QLatin1String("/none/"))
        selectInputFile();
    OpenedInput input = openInputFile(fileSystemPath(inputPath), false);
    if (!input.file) {
        reportError(this, QString::fromUtf8(input.error.message));
        return;
    }
    const QString outPath =
        modalBoxes().chooseFile(this, {FileRequest::Save, QStringLiteral("WAV Files (*.wav)")});
    if (outPath.isEmpty())
        return;
    if (sameFile(fileSystemPath(outPath), fileSystemPath(inputPath))) {
        reportError(this, QString::fromUtf8(FileMessage::sameFile));
        return;
    }
    FileError error;
    {
        ProgressDialog progress(this, input.file->info().frames);
        ModulationRun run(waveType, frequencyHz, gateDb, mixPercent);
        error = writeModulatedFile(*input.file, fileSystemPath(outPath), run, progress.steps());
    }
    if (error)
        reportError(this, QString::fromUtf8(error.message));
}
