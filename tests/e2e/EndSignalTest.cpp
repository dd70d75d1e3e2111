// SPDX-License-Identifier: MIT
// SIGTERM, SIGINT and SIGHUP end the real program as its close box does: the settings are
// saved, and a running Modulate... stops, leaving the old file whole and nothing else.

#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <csignal>
#include <thread>

#include "DesktopSession.h"
#include "SoundFixtures.h"

namespace {

using namespace std::chrono_literals;

struct EndCase {
    const char* name;
    int signal;
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

class E2eEndSignal : public DesktopSession, public testing::WithParamInterface<EndCase> {
  protected:
    // The names in the test's folder, the program's own (configuration, sound) left out.
    QStringList files() const {
        QStringList names =
            QDir(QFileInfo(QString::fromStdString(path("x"))).path())
                .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("sound.raw")); // what SDL's disk driver records
        return names;
    }
};

TEST_P(E2eEndSignal, AnIdleWindowEndsAndSavesItsSettings) {
    writeProfile({{"Zeb Info/zebFreq", "1000"}, {"Zeb Info/zebModMix", "30"}});
    start();
    signalProgram(GetParam().signal);
    waitForExit();
    Profile expected = defaultProfile();
    expected["Zeb Info/zebFreq"] = "1000";
    expected["Zeb Info/zebModMix"] = "30";
    EXPECT_EQ(readProfile(), expected);
}

using E2eEndSignalInAJob = E2eEndSignal;

TEST_P(E2eEndSignalInAJob, ARunningModulateStopsAndLeavesTheOldFile) {
    const std::string input = path("input.wav");
    const std::string output = path("output.wav");
    writeWav(input, varietyOfSamples(10 * 60 * 44100)); // ten minutes: the job takes a while
    const std::vector<uint8_t> old(1000, 0x5A);
    writeBytes(output, old);
    const QStringList before = files();

    start();
    waitForFocus(mainWindow);
    keys({"alt+m"});
    answerFileDialog(QStringLiteral("Open"), input);
    const QString save = waitForWindow(QStringLiteral("Save As"));
    waitForFocus(save);
    type(QString::fromStdString(output));
    keys({"Return"});
    // The file dialog asks before it replaces a file, in a box with the dialog's title: yes.
    waitForFocus(waitForWindow(QStringLiteral("Save As"), save));
    keys({"alt+y"});
    waitForWindow(QStringLiteral("Boring..."));
    // Held still while it is signalled, so that the signal surely meets the job running.
    pauseProgram();
    const std::vector<uint8_t> atTheSignal = readBytes(output);
    signalProgram(GetParam().signal);
    resumeProgram();
    waitForExit();
    ASSERT_EQ(atTheSignal, old) << "the job was over before the signal";
    EXPECT_EQ(readBytes(output), old);
    EXPECT_EQ(files(), before);
    // The settings as they were, and the folder where the next file dialog opens.
    Profile expected = defaultProfile();
    expected["Files/lastFolder"] = QFileInfo(QString::fromStdString(output)).absolutePath();
    EXPECT_EQ(readProfile(), expected);
}

INSTANTIATE_TEST_SUITE_P(, E2eEndSignal,
                         testing::Values(EndCase{"Terminate", SIGTERM},
                                         EndCase{"Interrupt", SIGINT}, EndCase{"HangUp", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// The job's end is the same for every signal; one long job is enough to show it.
INSTANTIATE_TEST_SUITE_P(, E2eEndSignalInAJob, testing::Values(EndCase{"Terminate", SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
