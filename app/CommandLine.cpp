// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include "Copyright.h"

namespace {

// Gives the free functions here a tr() under the context "CommandLine", the one versionText names
// by hand. Translations are looked up by that context.
struct Words {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

// The parser with the options and the argument, its texts in the language installed now.
void describe(QCommandLineParser& parser) {
    // -platform and the other options of Qt stay whole words, and -reverse is no -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        Words::tr("Test tones and a level-keyed gate for WAV recordings, in one window.\n"
                  "The standard options of Qt applications, such as -platform NAME and\n"
                  "-display DISPLAY, choose the window system."));
    // Added as ordinary options, so parsing only records them. readCommandLine asks for them by
    // the long names, which have to stay the same in both places.
    parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                        Words::tr("Shows this help and ends.")));
    parser.addOption(QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                        Words::tr("Shows the version and ends.")));
    // "[file]" only shapes the usage line; the parser accepts any number of names, and
    // readCommandLine counts them.
    parser.addPositionalArgument(
        Words::tr("file"),
        Words::tr("A WAV recording to take as the input, as if chosen with Select..."),
        Words::tr("[file]"));
}

// A file named on the command line as a path, relative to the working folder, or a file: URL.
QString absoluteFile(const QString& argument) {
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QFileInfo(QUrl(argument).toLocalFile()).absoluteFilePath();
    return QFileInfo(argument).absoluteFilePath();
}

} // namespace

CommandLine readCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    describe(parser);
    // parse() reports a failure instead of ending the program, so the result can wait until help
    // and version have been looked at.
    const bool parsed = parser.parse(arguments);
    CommandLine command;
    // Options that were recognised count as set even when parsing failed: `-platform xcb --help`
    // still prints the help.
    if (parser.isSet(QStringLiteral("help"))) {
        command.action = CommandLine::Action::printHelp;
    } else if (parser.isSet(QStringLiteral("version"))) {
        command.action = CommandLine::Action::printVersion;
    } else if (!parsed) {
        command.action = CommandLine::Action::refuse;
        command.error = parser.errorText();
    } else if (parser.positionalArguments().size() > 1) {
        command.action = CommandLine::Action::refuse;
        command.error = Words::tr("Only one file can be taken as the input.");
    } else if (parser.positionalArguments().size() == 1) {
        const QString& file = parser.positionalArguments().constFirst();
        // A bare "file:" holds no path either. An empty `file` would mean that none was named, so
        // both are refused here.
        if (file.isEmpty() || (file.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) &&
                               QUrl(file).toLocalFile().isEmpty())) {
            command.action = CommandLine::Action::refuse;
            command.error = Words::tr("The file's name is empty.");
        } else {
            command.file = absoluteFile(file);
        }
    }
    return command;
}

// Needs an application object, whose first argument is the program name in the usage line.
QString helpText() {
    QCommandLineParser parser;
    describe(parser);
    return parser.helpText();
}

QString versionText() {
    return QStringLiteral("quavon " QUAVON_VERSION "\n") +
           QCoreApplication::translate("CommandLine", copyrightLines) + u'\n';
}
