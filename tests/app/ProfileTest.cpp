// SPDX-License-Identifier: MIT
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "MainDialog.h"
#include "Profile.h"
#include "ProfileFile.h"
#include "TestSupport.h"
#include "ToneApp.h"

namespace {

class Profile : public ::testing::Test {
  protected:
    void SetUp() override { QFile::remove(profileFile()); }
};

TEST_F(Profile, FirstRunLoadsTheDefaultsAndSavesThemBack) {
    MainDialog dialog;
    loadSettings(dialog);
    EXPECT_EQ(dialog.waveType, 0);
    EXPECT_EQ(dialog.frequencyHz, 440.0f);
    EXPECT_EQ(dialog.saveLengthSeconds, 3u);
    EXPECT_EQ(dialog.gateDb, -80.0f);
    EXPECT_EQ(dialog.mixPercent, 50u);

    saveSettings(dialog);
    EXPECT_EQ(stored("zebWaveType"), "0");
    EXPECT_EQ(stored("zebFreq"), "440");
    EXPECT_EQ(stored("zebSaveLength"), "3");
    EXPECT_EQ(stored("zebModGate"), "80");
    EXPECT_EQ(stored("zebModMix"), "50");
}

TEST_F(Profile, SavingTruncatesAndTheNextRunLoadsWhatWasWritten) {
    struct Case {
        const char* what;
        int32_t waveType;
        float frequencyHz;
        uint32_t length;
        float gateDb;
        uint32_t mix;
        const char* writtenFrequency;
        const char* writtenGate;
        float reloadedFrequency;
        float reloadedGate;
    };
    const Case cases[] = {
        {"a gate of -12.5 dB is written as 12", 2, 1000.0f, 60, -12.5f, 0, "1000", "12", 1000.0f,
         -12.0f},
        {"a fractional frequency is cut", 1, 440.9f, 1, -0.1f, 100, "440", "0", 440.0f, -0.0f},
        {"no wave selected stays -1", -1, 5000.0f, 61, 0.0f, 30, "5000", "0", 5000.0f, -0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainDialog before;
        before.waveType = c.waveType;
        before.frequencyHz = c.frequencyHz;
        before.saveLengthSeconds = c.length;
        before.gateDb = c.gateDb;
        before.mixPercent = c.mix;
        saveSettings(before);
        EXPECT_EQ(stored("zebWaveType"), QString::number(c.waveType));
        EXPECT_EQ(stored("zebFreq"), c.writtenFrequency);
        EXPECT_EQ(stored("zebModGate"), c.writtenGate);

        MainDialog after;
        loadSettings(after);
        EXPECT_EQ(after.waveType, c.waveType);
        EXPECT_EQ(after.frequencyHz, c.reloadedFrequency);
        EXPECT_EQ(after.saveLengthSeconds, c.length);
        EXPECT_EQ(after.gateDb, c.reloadedGate);
        EXPECT_EQ(after.mixPercent, c.mix);
    }
}

TEST_F(Profile, StoredValuesAreTakenAsUnsigned32BitWithoutValidation) {
    writeProfileText("[Zeb Info]\nzebWaveType=7\nzebFreq=-5\nzebSaveLength=4294967295\n"
                     "zebModGate=200\nzebModMix=1000\n");
    MainDialog dialog;
    loadSettings(dialog);
    EXPECT_EQ(dialog.waveType, 7);
    EXPECT_EQ(dialog.frequencyHz, 4294967291.0f);
    EXPECT_EQ(dialog.saveLengthSeconds, 4294967295u);
    EXPECT_EQ(dialog.gateDb, -200.0f);
    EXPECT_EQ(dialog.mixPercent, 1000u);
}

TEST_F(Profile, AGarbledValueGivesThatKeysDefault) {
    const char* garbled[] = {"abc", "99999999999", "-2147483649", "12abc",
                             "",    "1, 2",        "0x10",        "4.5"};
    for (const char* text : garbled) {
        SCOPED_TRACE(text);
        writeProfileText(QString("[Zeb Info]\nzebFreq=%1\nzebModMix=33\n").arg(text));
        EXPECT_EQ(readProfileInt("Zeb Info", "zebFreq", 440), 440u);
        EXPECT_EQ(readProfileInt("Zeb Info", "zebModMix", 50), 33u);
    }
}

TEST_F(Profile, IntegerTextsAtTheEdgesOf32Bits) {
    struct Case {
        const char* text;
        std::optional<uint32_t> value;
    };
    const Case cases[] = {
        {"0", 0u},
        {" 42 ", 42u},
        {"+7", 7u},
        {"-1", 0xFFFFFFFFu},
        {"-2147483648", 0x80000000u},
        {"4294967295", 0xFFFFFFFFu},
        {"4294967296", std::nullopt},
        {"--1", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseProfileInt(c.text), c.value);
    }
}

TEST_F(Profile, AnUnreadableProfileGivesTheDefaults) {
    writeProfileText("[Zeb Info]\nzebFreq=1000\n");
    QFile::setPermissions(profileFile(), QFileDevice::Permissions());
    // The folders stay open to others, so that only the file's own permission keeps them out;
    // the superuser reads any file, so the job runs as an ordinary user.
    for (QString folder = QFileInfo(profileFile()).path(); folder.startsWith(testFolder());
         folder = QFileInfo(folder).path())
        QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ExeOther);
    const int result = runInChild([] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 77;
        if (QFile(profileFile()).open(QIODevice::ReadOnly))
            return 78;
        return readProfileInt("Zeb Info", "zebFreq", 440) == 440u ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

// Stat of the profile file: a replaced file has a new inode.
struct FileState {
    ino_t inode = 0;
    QByteArray bytes;
    bool operator==(const FileState&) const = default;
};

FileState profileState() {
    struct stat status {};
    ::stat(QFile::encodeName(profileFile()).constData(), &status);
    QFile file(profileFile());
    file.open(QIODevice::ReadOnly);
    return {status.st_ino, file.readAll()};
}

TEST_F(Profile, AnOpenProfileIsReadOnceAndWrittenOnce) {
    writeProfileText("[Zeb Info]\nzebWaveType=2\nzebFreq=1000\nzebModMix=20\n");
    const FileState before = profileState();
    {
        OpenProfile profile;
        MainDialog dialog;
        EXPECT_EQ(readProfileInt("Zeb Info", "zebWaveType", 0), 2u);
        // Changed behind its back after the first read: the open profile does not read again.
        writeProfileText("[Zeb Info]\nzebWaveType=2\nzebFreq=3000\nzebModMix=20\n");
        const FileState changed = profileState();
        loadSettings(dialog);
        EXPECT_EQ(dialog.frequencyHz, 1000.0f);
        EXPECT_EQ(dialog.mixPercent, 20u);
        dialog.mixPercent = 70;
        saveSettings(dialog);
        // Nothing is written while it is open.
        EXPECT_EQ(profileState(), changed);
    }
    const FileState after = profileState();
    EXPECT_NE(after.inode, before.inode);
    EXPECT_EQ(stored("zebWaveType"), "2");
    EXPECT_EQ(stored("zebFreq"), "1000");
    EXPECT_EQ(stored("zebModMix"), "70");
}

TEST_F(Profile, AFullDiskLeavesTheOldProfileWhole) {
    // A long profile, as one that other programs' keys have grown, written over by a smaller
    // file size limit: the new profile cannot be written whole.
    QString text = "[Zeb Info]\nzebFreq=1000\n[Other]\n";
    for (int i = 0; i < 2000; ++i)
        text += QString("key%1=%2\n").arg(i).arg(i * 7);
    writeProfileText(text);
    const FileState before = profileState();
    const QStringList names = QDir(QFileInfo(profileFile()).path()).entryList(QDir::Files);
    const int result = runInChild([] {
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 77;
        std::signal(SIGXFSZ, SIG_IGN);
        {
            OpenProfile profile;
            MainDialog dialog;
            loadSettings(dialog);
            dialog.frequencyHz = 2000.0f;
            saveSettings(dialog);
        }
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(profileState(), before);
    EXPECT_EQ(QDir(QFileInfo(profileFile()).path()).entryList(QDir::Files), names);
}

TEST_F(Profile, TheProfileIsTheFileWhereQtKeepsTheUsersSettings) {
    EXPECT_EQ(profilePath(), profileFile());
    EXPECT_EQ(profilePath(),
              QSettings(QSettings::IniFormat, QSettings::UserScope, "Quavon", "quavon").fileName());
}

// What the program says once when the profile is not a regular file.
QString notAFileLine() {
    return "quavon: " + profileFile() +
           " is not a regular file: the settings are neither read from it nor saved to it.\n";
}

struct FileKind {
    mode_t type = 0;
    ino_t inode = 0;
    dev_t device = 0; // of a device node
    bool operator==(const FileKind&) const = default;
};

// What path is, itself (a link) or where its links lead.
FileKind kindOf(const QString& path, bool followed) {
    struct stat status {};
    const QByteArray name = QFile::encodeName(path);
    if ((followed ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status)) != 0)
        return {};
    return {static_cast<mode_t>(status.st_mode & S_IFMT), status.st_ino, status.st_rdev};
}

// Things that are not a regular file, made at the profile's path (or for the links, in the test's
// own folder with a link at the path). A device node is one of the test's own, never the
// machine's.
struct NotAFile {
    const char* name;
    bool needsTheSuperuser;
    std::function<bool(const QString& path, const QString& aside)> make;
};

const NotAFile notAFile[] = {
    {"a FIFO", false,
     [](const QString& path, const QString&) {
         return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
     }},
    {"a link to a FIFO", false,
     [](const QString& path, const QString& aside) {
         return ::mkfifo(QFile::encodeName(aside).constData(), 0600) == 0 &&
                QFile::link(aside, path);
     }},
    {"a link to a device", true,
     [](const QString& path, const QString& aside) {
         return ::mknod(QFile::encodeName(aside).constData(), S_IFCHR | 0666, makedev(1, 5)) == 0 &&
                QFile::link(aside, path);
     }},
    {"a link to a link to a device", true,
     [](const QString& path, const QString& aside) {
         return ::mknod(QFile::encodeName(aside).constData(), S_IFCHR | 0666, makedev(1, 5)) == 0 &&
                QFile::link(aside, aside + ".link") && QFile::link(aside + ".link", path);
     }},
    {"a folder", false, [](const QString& path, const QString&) { return QDir().mkdir(path); }},
    {"links in a circle", false,
     [](const QString& path, const QString& aside) {
         return QFile::link(aside, path) && QFile::link(path, aside);
     }},
};

// The folders that a case makes things in.
QString asideFolder() {
    return testFolder() + "/elsewhere";
}

void clearTheProfile() {
    QDir(QFileInfo(profileFile()).path()).removeRecursively();
    QDir(asideFolder()).removeRecursively();
}

// A case's thing at the profile's path, in fresh folders, and what it is before the program runs.
struct Made {
    bool done = false;
    bool skipped = false;
    FileKind itself;
    FileKind led;
};

Made makeAtTheProfile(const NotAFile& c) {
    if (c.needsTheSuperuser && ::geteuid() != 0) {
        std::cout << "skipped " << c.name << ": only the superuser makes device nodes\n";
        return {false, true, {}, {}};
    }
    clearTheProfile();
    QDir().mkpath(QFileInfo(profileFile()).path());
    QDir().mkpath(asideFolder());
    if (!c.make(profileFile(), asideFolder() + "/thing"))
        return {};
    return {true, false, kindOf(profileFile(), false), kindOf(profileFile(), true)};
}

TEST_F(Profile, AProfileThatIsNotARegularFileGivesTheDefaultsAndIsNeverWritten) {
    const QString configFolder = QFileInfo(profileFile()).path();
    for (const NotAFile& c : notAFile) {
        SCOPED_TRACE(c.name);
        const Made made = makeAtTheProfile(c);
        if (made.skipped)
            continue;
        ASSERT_TRUE(made.done);
        const QStringList namesBefore =
            QDir(configFolder)
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        const QString err = testFolder() + "/stderr.txt";
        // In a child, so that the program's "once" is this case's, and so that a read that
        // waits is ended rather than holding the test.
        const int result = runInChild([&] {
            ::alarm(20);
            const int errFile = ::open(QFile::encodeName(err).constData(),
                                       O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ::dup2(errFile, STDERR_FILENO);
            {
                OpenProfile profile;
                MainDialog dialog;
                loadSettings(dialog);
                if (dialog.frequencyHz != 440.0f || dialog.mixPercent != 50u)
                    return 1;
                dialog.frequencyHz = 1000.0f;
                saveSettings(dialog);
            }
            // Also each call by itself.
            writeProfileInt("Zeb Info", "zebModMix", 70);
            return readProfileInt("Zeb Info", "zebModMix", 50) == 50u ? 0 : 2;
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(kindOf(profileFile(), false), made.itself);
        EXPECT_EQ(kindOf(profileFile(), true), made.led);
        EXPECT_EQ(
            QDir(configFolder)
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            namesBefore);
        QFile said(err);
        ASSERT_TRUE(said.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(said.readAll()), notAFileLine());
    }
    clearTheProfile();
}

// As dotfile managers keep it: the profile is a link to a file of theirs, read through the link
// and saved through it, and the link stays.
TEST_F(Profile, ALinkToARegularFileIsFollowedAndKept) {
    const QString dotfiles = testFolder() + "/dotfiles";
    QDir().mkpath(dotfiles);
    QDir().mkpath(QFileInfo(profileFile()).path());
    {
        QFile real(dotfiles + "/quavon.ini");
        ASSERT_TRUE(real.open(QIODevice::WriteOnly | QIODevice::Truncate));
        real.write("[Zeb Info]\nzebFreq=1000\nzebModMix=20\n");
    }
    ASSERT_TRUE(QFile::link("../../dotfiles/quavon.ini", profileFile()));
    testing::internal::CaptureStderr();
    {
        OpenProfile profile;
        MainDialog dialog;
        loadSettings(dialog);
        EXPECT_EQ(dialog.frequencyHz, 1000.0f);
        EXPECT_EQ(dialog.mixPercent, 20u);
        dialog.mixPercent = 70;
        saveSettings(dialog);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(QFileInfo(profileFile()).symLinkTarget(), dotfiles + "/quavon.ini");
    QSettings real(dotfiles + "/quavon.ini", QSettings::IniFormat);
    EXPECT_EQ(real.value("Zeb Info/zebFreq").toString(), "1000");
    EXPECT_EQ(real.value("Zeb Info/zebModMix").toString(), "70");
    QFile::remove(profileFile());
    QDir(dotfiles).removeRecursively();
}

// Whether the process has its handler of SIGTERM in place (a running window), from its status.
bool catchesTerminate(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

// The real program with a FIFO, or a link to a device, as its profile: it starts, runs until
// told to end, and ends without writing over it, saying so once.
TEST_F(Profile, TheProgramStartsAndEndsBesideAProfileThatIsNotARegularFile) {
    const QString configFolder = QFileInfo(profileFile()).path();
    for (const NotAFile& c : {notAFile[0], notAFile[2]}) {
        SCOPED_TRACE(c.name);
        const Made made = makeAtTheProfile(c);
        if (made.skipped)
            continue;
        ASSERT_TRUE(made.done);

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("SDL_AUDIODRIVER", "disk");
        environment.insert("SDL_DISKAUDIOFILE", testFolder() + "/program-sound.raw");
        program.setProcessEnvironment(environment);
        program.start(QUAVON_BINARY, {});
        ASSERT_TRUE(program.waitForStarted(10000));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!catchesTerminate(program.processId())) {
            if (std::chrono::steady_clock::now() > deadline) {
                program.kill();
                program.waitForFinished();
                FAIL() << "the program did not get as far as its window";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const QString err = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(err.count(notAFileLine()), 1) << err.toStdString();
        EXPECT_EQ(kindOf(profileFile(), false), made.itself);
        EXPECT_EQ(kindOf(profileFile(), true), made.led);
        EXPECT_EQ(
            QDir(configFolder)
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"quavon.ini"});
    }
    clearTheProfile();
}

// Writing the profile means waiting for the disk, at the program's end; a profile that already
// holds every text that would be written is left as it is. One text that differs, even only in
// how the same number is written, has the whole profile written as before.
TEST_F(Profile, AProfileThatHoldsEverythingAlreadyIsNotWrittenAgain) {
    const QString defaults = "[Zeb Info]\nzebFreq=440\nzebModGate=80\nzebModMix=50\n"
                             "zebSaveLength=3\nzebWaveType=0\n";
    const struct {
        const char* name;
        QString text;
        bool written;
    } cases[] = {
        {"the same", defaults, false},
        {"the same with a comment", "; kept\n" + defaults, false},
        {"a value changed", QString(defaults).replace("zebModMix=50", "zebModMix=51"), true},
        {"a key missing", QString(defaults).remove("zebModMix=50\n"), true},
        {"the same number written otherwise", QString(defaults).replace("=440", "= 0440"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeProfileText(c.text);
        const FileState before = profileState();
        {
            OpenProfile profile;
            MainDialog dialog;
            loadSettings(dialog);
            dialog.mixPercent = 50;
            saveSettings(dialog);
        }
        const FileState after = profileState();
        EXPECT_EQ(after == before, !c.written);
        EXPECT_FALSE(QFile::exists(profileFile() + ".lock"));
        EXPECT_EQ(stored("zebFreq"), "440");
        EXPECT_EQ(stored("zebModMix"), "50");
    }
}

} // namespace
