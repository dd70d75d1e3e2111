// SPDX-License-Identifier: MIT
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <thread>

#include "SoundOutput.h"
#include "ToneApp.h"

namespace {

// While the platform starts, its messages are held back: if no window system can be reached,
// one clear line replaces them; otherwise they are passed on.
bool starting = true;
QStringList heldBack;

void startupMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg && starting) {
        std::fputs("quavon: no display could be reached, so Quavon cannot open its window.\n",
                   stderr);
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
    qInstallMessageHandler(startupMessages);
    ToneApp app(argc, argv);
    starting = false;
    for (const QString& message : heldBack)
        std::fprintf(stderr, "%s\n", qPrintable(message));
    qInstallMessageHandler(nullptr);
    // The sound output is looked for while the window is built.
    SoundOutput::probeAhead();
    app.startUp();
    // The settings are saved. A sound server that does not answer may still hold the sound
    // thread in one of its calls; the program ends without it rather than wait.
    if (!SoundOutput::finish(SoundOutput::closeWait)) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}
