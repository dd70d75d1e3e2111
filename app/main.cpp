// SPDX-License-Identifier: MIT
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <optional>
#include <thread>

#include "CommandLine.h"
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

// --help and --version are answered before the window system is reached, so they work without a
// display. An application without windows lends them Qt's translations of the parser's words.
std::optional<int> answerWithoutWindow(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine::Action action = readCommandLine(arguments).action;
    if (action != CommandLine::Action::printHelp && action != CommandLine::Action::printVersion)
        return std::nullopt;
    // Its one argument is the name the help shows, however the program was started.
    char name[] = "quavon";
    char* nameAlone[] = {name, nullptr};
    int count = 1;
    QCoreApplication core(count, nameAlone);
    Translations translations(Translations::userLanguage());
    translations.install();
    const QString text = action == CommandLine::Action::printHelp ? helpText() : versionText();
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = answerWithoutWindow(argc, argv))
        return *status;
    SoundOutput::prepareProcess();
    // Reading the font configuration (some sixty files) is the longest single step before the
    // window can be laid out; it runs while Qt connects to the display, and is waited for before
    // Qt's font database can touch it (it is first used to lay out the window, and freed as the
    // application ends), so that the two never build it at once.
    std::jthread fontConfiguration(FcInit);
    Translations translations(Translations::userLanguage());
    language = &translations;
    qInstallMessageHandler(startupMessages);
    ToneApp app(argc, argv);
    translations.install();
    starting = false;
    for (const QString& message : heldBack)
        std::fprintf(stderr, "%s\n", qPrintable(message));
    qInstallMessageHandler(nullptr);
    fontConfiguration.join();
    // Qt has taken its own options out: what is left is the program's.
    const CommandLine command = readCommandLine(QCoreApplication::arguments());
    if (command.action == CommandLine::Action::refuse) {
        const QString hint = QCoreApplication::translate("StartUp", "Try 'quavon --help'.");
        std::fprintf(stderr, "quavon: %s\n%s\n", command.error.toLocal8Bit().constData(),
                     hint.toLocal8Bit().constData());
        return 2;
    }
    // The sound output is looked for while the window is built.
    SoundOutput::probeAhead();
    app.inputFromCommandLine = command.file;
    app.startUp();
    // The settings are saved. A sound server that does not answer may still hold the sound
    // thread in one of its calls; the program ends without it rather than wait.
    if (!SoundOutput::finish(SoundOutput::closeWait)) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}
