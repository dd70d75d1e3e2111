// SPDX-License-Identifier: MIT
// `quavon [FILE]`, `quavon --help` and `quavon --version`: what the command line asks for, and
// the real program answering help and version without any display.

#include <QDir>
#include <gtest/gtest.h>

#include "CommandLine.h"
#include "ProgramRun.h"

namespace {

using Action = CommandLine::Action;

// Checks the command line at two levels. The table of LineCase rows goes through readCommandLine
// in this process, and each row compares the action, the file and the error. The later tests start
// the real program with runProgram under a chosen display, platform or language, and compare its
// exit code and what it wrote to its two streams. The program runs cover what the table cannot
// show: whether help, version or a mistake is answered before or after the window system is
// needed.
struct LineCase {
    const char* name;
    QStringList arguments; // after the program's name
    Action action;
    QString file;  // for openWindow
    QString error; // for refuse
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineCase. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadCommandLine : public testing::TestWithParam<LineCase> {};

TEST_P(ReadCommandLine, TellsWhatTheLineAsksFor) {
    const LineCase& c = GetParam();
    // The program's name is put in front because readCommandLine gets the whole list, as a process
    // does.
    const CommandLine command = readCommandLine(QStringList{"quavon"} + c.arguments);
    EXPECT_EQ(command.action, c.action);
    // Rows leave the fields they do not use empty, so a refusal that still carried a file, or a
    // window that still carried an error, fails here too.
    EXPECT_EQ(command.file, c.file);
    EXPECT_EQ(command.error, c.error);
}

// Relative names are expected to resolve against the folder the tests start in: from /tmp,
// take1.wav must become /tmp/take1.wav.
const QString here = QDir::currentPath();

// The lambda at the end makes each row's name part of its test's name, so names must be unique and
// hold only letters and digits. In the URL row %20 becomes a space and %23 becomes #, so
// take%231.wav is expected as take#1.wav.
INSTANTIATE_TEST_SUITE_P(
    , ReadCommandLine,
    testing::Values(
        LineCase{"Nothing", {}, Action::openWindow, {}, {}},
        LineCase{"RelativeFile", {"take1.wav"}, Action::openWindow, here + "/take1.wav", {}},
        LineCase{"AbsoluteFile",
                 {"/srv/takes/take1.wav"},
                 Action::openWindow,
                 "/srv/takes/take1.wav",
                 {}},
        LineCase{"UpAFolder",
                 {"../take1.wav"},
                 Action::openWindow,
                 QDir::cleanPath(here + "/../take1.wav"),
                 {}},
        LineCase{"FileUrl",
                 {"file:///srv/my%20takes/take%231.wav"},
                 Action::openWindow,
                 "/srv/my takes/take#1.wav",
                 {}},
        LineCase{"AfterTheOptionsEnd", {"--", "--help"}, Action::openWindow, here + "/--help", {}},
        LineCase{"Help", {"--help"}, Action::printHelp, {}, {}},
        LineCase{"ShortHelp", {"-h"}, Action::printHelp, {}, {}},
        LineCase{"Version", {"--version"}, Action::printVersion, {}, {}},
        LineCase{"ShortVersion", {"-v"}, Action::printVersion, {}, {}},
        // Before Qt has taken its own options out, help and version still win.
        LineCase{
            "HelpAmongQtsOptions", {"-platform", "offscreen", "--help"}, Action::printHelp, {}, {}},
        LineCase{"VersionAfterAMistake",
                 {"--bogus", "take1.wav", "--version"},
                 Action::printVersion,
                 {},
                 {}},
        LineCase{
            "QtsReverseIsNoVersion", {"-reverse"}, Action::refuse, {}, "Unknown option 'reverse'."},
        LineCase{"UnknownOption", {"--bogus"}, Action::refuse, {}, "Unknown option 'bogus'."},
        LineCase{"TwoFiles",
                 {"a.wav", "b.wav"},
                 Action::refuse,
                 {},
                 "Only one file can be taken as the input."},
        LineCase{"EmptyName", {""}, Action::refuse, {}, "The file's name is empty."},
        LineCase{"EmptyUrl", {"file:"}, Action::refuse, {}, "The file's name is empty."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineWithoutDisplay, HelpAndVersionPrintAndEndWell) {
    // Without a display, or with one that no server answers, which it must not even try.
    for (const QString& display : {QString(), QStringLiteral(":987")}) {
        SCOPED_TRACE(display.toStdString());
        const ProgramRun help = runProgram({"--help"}, {.display = display});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.out.startsWith("Usage: quavon [options] [file]\n"))
            << help.out.toStdString();
        EXPECT_TRUE(help.out.contains("  -v, --version  Shows the version and ends.\n"));
        // The break and the indentation are part of the expected text, so a change of the option
        // column's width fails here.
        EXPECT_TRUE(help.out.contains("as if chosen with\n                 Select...\n"));
        EXPECT_EQ(help.err, "");
        const ProgramRun version = runProgram({"-v"}, {.display = display});
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.out,
                  "quavon " QUAVON_VERSION "\nCopyright (c) 2026 The Quavon developers.\n"
                  "Released under the MIT licence.\n");
        EXPECT_EQ(version.err, "");
    }
}

TEST(CommandLineWithoutDisplay, HelpSpeaksTheUsersLanguageQtsWordsToo) {
    const ProgramRun help = runProgram({"-platform", "xcb", "-h"}, {.language = "de"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Aufruf: quavon [Optionen] [Datei]\n"))
        << help.out.toStdString();
    // The leading line end pins the heading to the start of a line.
    EXPECT_TRUE(help.out.contains(
        "\nOptionen:\n  -h, --help     Zeigt diese Hilfe an und beendet das Programm.\n"));
    EXPECT_EQ(help.err, "");
    const ProgramRun version = runProgram({"-platform", "xcb", "-v"}, {.language = "de"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "quavon " QUAVON_VERSION "\nCopyright (c) 2026 die Quavon-Entwickler.\n"
                           "Veröffentlicht unter der MIT-Lizenz.\n");
}

TEST(CommandLineWithoutDisplay, AMistakeWithoutADisplayIsToldAsTheMissingDisplay) {
    // The window system comes first: only once Qt has taken out its own options can the rest
    // be told from them.
    const ProgramRun run = runProgram({"--bogus"});
    // Status 1 tells the missing display from a refused command line, which ends with 2.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "quavon: no display could be reached, so Quavon cannot open its window.\n");
}

TEST(CommandLineOffscreen, AMistakeEndsWithTwoLinesAndStatusTwo) {
    // Both pairs spell out QString, since the braced list needs elements of one type.
    for (const auto& [arguments, line] :
         {std::pair{QStringList{"--bogus"}, QString("quavon: Unknown option 'bogus'.\n")},
          std::pair{QStringList{"-platform", "offscreen", "a.wav", "b.wav"},
                    QString("quavon: Only one file can be taken as the input.\n")}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ProgramRun run = runProgram(arguments, {.platform = "offscreen"});
        EXPECT_EQ(run.exitCode, 2);
        // Only the end of stderr is compared, so earlier output does not matter. The expected line
        // already ends in a line end, which puts the hint on its own line.
        EXPECT_TRUE(run.err.endsWith(line + "Try 'quavon --help'.\n")) << run.err.toStdString();
    }
}

} // namespace
