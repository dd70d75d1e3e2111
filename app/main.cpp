// SPDX-License-Identifier: MIT
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <thread>

#include "SoundOutput.h"
#include "ToneApp.h"
#include "Translations.h"

namespace {

// While the platform starts, its messages are held back: if no window system can be reached,
// one clear line replaces them; otherwise they are passed on.
bool starting = true;
QStringList heldBack;
const Translations* language = nullptr; // for the one line, which comes before the application

void startupMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg && starting) {
        const QString line = language->program(
            "StartUp", QT_TRANSLATE_NOOP("StartUp", "no display could be reached, so Quavon "
                                                    "cannot open its window."));
        std::fprintf(stderr, "quavon: %s\n", line.toLocal8Bit().constData());
        std::_Exit(1);
    }
    if (starting) {
        heldBack << message;
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

int main(int argc, char** argv) {
    SoundOutput::prepareProcess();
    // Reading the font configuration (some sixty files) is the longest single step before the
    // window can be laid out; it runs while Qt connects to the display. Qt's own call then finds
    // it done, or does it itself if it comes first.
    std::thread(FcInit).detach();
    Translations translations(Translations::userLanguage());
    language = &translations;
    qInstallMessageHandler(startupMessages);
    ToneApp app(argc, argv);
    translations.install();
    starting = false;
    for (const QString& message : heldBack)
        std::fprintf(stderr, "%s\n", qPrintable(message));
    qInstallMessageHandler(nullptr);
    // The sound output is looked for while the window is built.
    SoundOutput::probeAhead();
    app.startUp();
    return 0;
}
