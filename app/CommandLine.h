// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// The window program's command line: `quavon [FILE]`, where FILE is taken as the input as if it
// had been chosen with Select..., and --help and --version, which are answered without a window.
struct CommandLine {
    enum class Action { openWindow, printHelp, printVersion, refuse };
    Action action = Action::openWindow;
    QString file;  // openWindow: the input to take, as an absolute path; empty for none
    QString error; // refuse: what is wrong, in one line
};

// Reads the arguments, the program's own name first. --help (-h) and --version (-v) win over
// anything else on the line: they are answered before the window system is reached, while Qt's
// own options (-platform NAME, -style NAME, ...) are still among the arguments and cannot be
// told from mistakes. Read again once Qt has taken its own options out, any other option, an
// empty name or more than one file is refused. A file may be named by a path or a file: URL;
// `--` ends the options.
CommandLine readCommandLine(const QStringList& arguments);

// What --help and --version print, in the language of the translations installed.
QString helpText();
QString versionText();
