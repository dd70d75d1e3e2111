// SPDX-License-Identifier: MIT
// How a new file takes the place of what is at its target: regular files are replaced in one
// step and keep what the user set on them, hard links keep their inode, links are followed,
// devices and FIFOs are written directly, and nothing is left behind on any path. The replacing
// cases run twice: with unnamed temporary files, and as on a file system without them.

#include "FileChecks.h"
#include "Modulation.h"
#include "Oscillator.h"
#include "ScopedEnvironment.h"
#include "SoundFiles.h"
#include "SoundFixtures.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;
constexpr int cannotSetUp = 77;

struct stat statusOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status;
}

// The export every case writes: 1 s of a 440 Hz sine.
FileError exportTo(const OutputTarget& target, const StopRequest& stop = {}) {
    return writeOscillatorFile(target, Sine, 440.0f, 1, stop);
}

std::vector<uint8_t> exportBytes() {
    TempFolder folder;
    EXPECT_TRUE(succeeded(exportTo(folder.file("reference.wav"))));
    return readBytes(folder.file("reference.wav"));
}

FileError modulateTo(const std::string& in, const OutputTarget& target,
                     const StopRequest& stop = {}, const std::function<void(int)>& positions = {}) {
    OpenedInput opened = openInputFile(in, false);
    if (!opened.file) {
        return opened.error;
    }
    ModulationRun run(Sawtooth, 220.0f, -30.0f, 60);
    ProgressSteps progress(opened.file->info().frames, positions);
    return writeModulatedFile(*opened.file, target, run, progress, stop);
}

// The process as a job in a child, as an ordinary user when the tests run as root.
int asOrdinaryUser(const std::function<int()>& job) {
    return runInChild([&] {
        if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            return cannotSetUp;
        }
        return job();
    });
}

// Reads everything a FIFO gets, from another thread, until the writer closes it.
std::future<std::vector<uint8_t>> readFifo(const std::string& path) {
    return std::async(std::launch::async, [path] {
        std::vector<uint8_t> bytes;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        uint8_t block[65536];
        for (ssize_t got = 0; fd >= 0 && (got = ::read(fd, block, sizeof block)) > 0;) {
            bytes.insert(bytes.end(), block, block + got);
        }
        ::close(fd);
        return bytes;
    });
}

enum class Temporary { unnamed, named };

void PrintTo(Temporary temporary, std::ostream* out) {
    *out << (temporary == Temporary::unnamed ? "unnamed temporary file" : "named temporary file");
}

// Each replacing case with both kinds of temporary file.
class Replacing : public testing::TestWithParam<Temporary> {
  protected:
    const ScopedEnvironment noUnnamedFiles{
        {"QUAVON_TEST_NO_UNNAMED_FILES",
         GetParam() == Temporary::named ? std::optional<std::string>("1") : std::nullopt}};
    TempFolder folder;
    const std::string out = folder.file("out.wav");
    const std::vector<uint8_t> oldBytes = std::vector<uint8_t>(3000, 0x5A);
};

std::string temporaryName(const testing::TestParamInfo<Temporary>& info) {
    return info.param == Temporary::unnamed ? "UnnamedTemporary" : "NamedTemporary";
}

INSTANTIATE_TEST_SUITE_P(, Replacing, testing::Values(Temporary::unnamed, Temporary::named),
                         temporaryName);

TEST_P(Replacing, KeepsTheModeOfTheFileItReplaces) {
    for (const mode_t mode : {0600, 0640, 0604, 0660, 0755}) {
        SCOPED_TRACE(testing::Message() << "mode " << std::oct << mode);
        writeBytes(out, oldBytes);
        ASSERT_EQ(::chmod(out.c_str(), mode), 0);
        ASSERT_TRUE(succeeded(exportTo(out)));
        EXPECT_EQ(statusOf(out).st_mode & 07777, mode);
        EXPECT_EQ(readBytes(out), exportBytes());
        EXPECT_EQ(folder.names(), std::vector<std::string>{"out.wav"});
    }
}

TEST_P(Replacing, KeepsOwnerAndGroupWherePermitted) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only the superuser can give a file to another user";
    }
    // The superuser replaces a user's private file: it stays the user's.
    writeBytes(out, oldBytes);
    ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
    ASSERT_EQ(::chown(out.c_str(), nobody, nobody), 0);
    ASSERT_TRUE(succeeded(exportTo(out)));
    const struct stat status = statusOf(out);
    EXPECT_EQ(status.st_uid, nobody);
    EXPECT_EQ(status.st_gid, nobody);
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    // An ordinary user in a folder of their own keeps what they may set: here the mode, while
    // the new file is theirs.
    ASSERT_EQ(::chown(folder.path().c_str(), nobody, nobody), 0);
    const int result = asOrdinaryUser([&] {
        if (exportTo(out)) {
            return 1;
        }
        struct stat after {};
        return ::stat(out.c_str(), &after) == 0 && after.st_uid == nobody &&
                       (after.st_mode & 07777) == 0640
                   ? 0
                   : 2;
    });
    EXPECT_EQ(result, 0);
}

TEST_P(Replacing, RefusesAFileTheUserMayNotWrite) {
    // A write-protected file in the user's own folder: renaming over it would be allowed, so
    // the file's own permission is asked.
    writeBytes(out, oldBytes);
    ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.path().c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown(out.c_str(), nobody, nobody), 0);
    }
    writeWav(folder.file("in.wav"), varietyOfSamples(5000));
    const std::vector<std::string> before = folder.names();
    const int result = asOrdinaryUser([&] {
        const FileError exported = exportTo(out);
        const FileError modulated = modulateTo(folder.file("in.wav"), out);
        const bool asExpected = exported.text() == "Error in writing to file.\nout.wav: "
                                                   "Permission denied" &&
                                modulated.text() == "Error in saving file.\nout.wav: "
                                                    "Permission denied";
        return asExpected ? 0 : 1;
    });
    ASSERT_NE(result, cannotSetUp);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readBytes(out), oldBytes);
    EXPECT_EQ(statusOf(out).st_mode & 07777, 0444u);
    EXPECT_EQ(folder.names(), before);
}

TEST_P(Replacing, AHardLinkedFileGetsTheNewDataUnderEveryName) {
    writeBytes(out, std::vector<uint8_t>(500000, 0xAB)); // longer than the new file
    const std::string other = folder.file("other.wav");
    fs::create_hard_link(out, other);
    const ino_t inode = statusOf(out).st_ino;
    ASSERT_TRUE(succeeded(exportTo(out)));
    EXPECT_EQ(readBytes(out), exportBytes());
    EXPECT_EQ(readBytes(other), exportBytes());
    EXPECT_EQ(statusOf(out).st_ino, inode);
    EXPECT_EQ(statusOf(out).st_nlink, 2u);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"other.wav", "out.wav"}));
}

TEST_P(Replacing, AHardLinkedFileSurvivesAFailureWhole) {
    writeBytes(out, oldBytes);
    const std::string other = folder.file("other.wav");
    fs::create_hard_link(out, other);
    const int result = runInChild([&] {
        // A file size limit stands in for the disk filling up while the new file is written.
        const rlimit limit{20000, 20000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return cannotSetUp;
        }
        std::signal(SIGXFSZ, SIG_IGN);
        const FileError error = exportTo(out);
        return error && std::string_view(error.message) == FileMessage::writeFailed ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readBytes(out), oldBytes);
    EXPECT_EQ(readBytes(other), oldBytes);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"other.wav", "out.wav"}));
}

// The old contents of a linked file are kept aside before the copy over them: a file the user
// may write but not read cannot be, and is refused untouched.
TEST_P(Replacing, ALinkedFileThatCannotBeReadIsRefusedUntouched) {
    writeBytes(out, oldBytes);
    const std::string other = folder.file("other.wav");
    fs::create_hard_link(out, other);
    ASSERT_EQ(::chmod(out.c_str(), 0200), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.path().c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown(out.c_str(), nobody, nobody), 0);
    }
    const int result = asOrdinaryUser([&] {
        return exportTo(out).text() == "Error in writing to file.\nout.wav: Permission denied" ? 0
                                                                                               : 1;
    });
    ASSERT_NE(result, cannotSetUp);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(::chmod(out.c_str(), 0600), 0);
    EXPECT_EQ(readBytes(out), oldBytes);
    EXPECT_EQ(readBytes(other), oldBytes);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"other.wav", "out.wav"}));
}

TEST_P(Replacing, ADanglingLinkCreatesTheFileItNames) {
    fs::create_directory(folder.path() / "takes");
    fs::create_symlink("takes/new.wav", out);
    ASSERT_TRUE(succeeded(exportTo(out)));
    EXPECT_TRUE(fs::is_symlink(out));
    EXPECT_EQ(readBytes(folder.file("takes/new.wav")), exportBytes());
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"out.wav", "takes"}));
    EXPECT_EQ(
        std::distance(fs::directory_iterator(folder.path() / "takes"), fs::directory_iterator()),
        1);
}

TEST_P(Replacing, ANewFileGetsTheModeOfAnyNewFile) {
    for (const mode_t mask : {022, 077, 002}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        fs::remove(out);
        const mode_t saved = ::umask(mask);
        const FileError error = exportTo(out);
        ::umask(saved);
        ASSERT_TRUE(succeeded(error));
        EXPECT_EQ(statusOf(out).st_mode & 07777, 0666 & ~mask);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"out.wav"});
    }
}

TEST_P(Replacing, AStoppedJobLeavesTheOldFileAndNothingElse) {
    const std::string in = folder.file("in.wav");
    writeWav(in, varietyOfSamples(200000));
    writeBytes(out, oldBytes);
    const std::vector<std::string> before = folder.names();
    int blocks = 0;
    const FileError error = modulateTo(in, out, [&] { return ++blocks > 10; });
    EXPECT_EQ(error.text(), "Error in saving file.\nout.wav: Interrupted system call");
    EXPECT_EQ(readBytes(out), oldBytes);
    EXPECT_EQ(folder.names(), before);
}

// Killed outright halfway, the job leaves the old file and, with an unnamed temporary file,
// nothing else. (A hidden named one would stay behind: nothing runs after SIGKILL.)
TEST(Saving, AKilledJobLeavesNoTemporaryFile) {
    TempFolder folder;
    const std::string in = folder.file("in.wav");
    const std::string out = folder.file("out.wav");
    writeWav(in, varietyOfSamples(441000));
    writeBytes(out, std::vector<uint8_t>(1000, 0x5A));
    const int result = runInChild([&] {
        modulateTo(in, out, {}, [](int position) {
            if (position >= 500) {
                ::kill(::getpid(), SIGKILL);
            }
        });
        return 0;
    });
    EXPECT_EQ(result, -1); // it did not get to the end
    EXPECT_EQ(readBytes(out), std::vector<uint8_t>(1000, 0x5A));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

// The files written directly to a FIFO or a descriptor are the very bytes a regular file gets,
// for every shape of input the modulation takes, odd data lengths with their pad byte included.
struct DirectCase {
    const char* name;
    int format;
    int sampleRate;
    int channels;
    size_t frames;
};

void PrintTo(const DirectCase& c, std::ostream* out) {
    *out << c.name;
}

class WrittenDirectly : public testing::TestWithParam<DirectCase> {};

TEST_P(WrittenDirectly, IsTheFileARegularTargetGets) {
    const DirectCase& c = GetParam();
    TempFolder folder;
    const std::string in = folder.file("in.wav");
    writeSoundFile(in, varietyOfSamples(c.frames * static_cast<size_t>(c.channels)), c.format,
                   c.sampleRate, c.channels);
    ASSERT_TRUE(succeeded(modulateTo(in, folder.file("regular.wav"))));
    const std::vector<uint8_t> expected = readBytes(folder.file("regular.wav"));

    const std::string fifo = folder.file("fifo.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto received = readFifo(fifo);
    // A FIFO without its reader is refused: tried again until the reader has opened its end.
    for (int i = 0; i < 20000 && modulateTo(in, fifo); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(received.get() == expected);

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    auto piped = std::async(std::launch::async, [&] {
        std::vector<uint8_t> bytes;
        uint8_t block[65536];
        for (ssize_t got = 0; (got = ::read(ends[0], block, sizeof block)) > 0;) {
            bytes.insert(bytes.end(), block, block + got);
        }
        return bytes;
    });
    const FileError error = modulateTo(in, OutputTarget("standard output", ends[1]));
    ::close(ends[1]);
    EXPECT_TRUE(succeeded(error));
    EXPECT_TRUE(piped.get() == expected);
    ::close(ends[0]);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"fifo.wav", "in.wav", "regular.wav"}));
}

INSTANTIATE_TEST_SUITE_P(
    , WrittenDirectly,
    testing::Values(
        DirectCase{"Plain16BitMono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 9000},
        DirectCase{"OneFrame", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 1},
        DirectCase{"Extensible24BitStereo", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 22050, 2, 4097},
        DirectCase{"Unsigned8BitOddLength", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1, 333},
        DirectCase{"Extensible8BitThreeChannelsOdd", SF_FORMAT_WAVEX | SF_FORMAT_PCM_U8, 11025, 3,
                   5},
        DirectCase{"32BitStereo", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 48000, 2, 1000}),
    [](const testing::TestParamInfo<DirectCase>& info) { return std::string(info.param.name); });

TEST(Saving, TheExportWrittenToAFifoIsTheExportFile) {
    TempFolder folder;
    const std::string fifo = folder.file("fifo.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto received = readFifo(fifo);
    // Tried again until the reader has opened its end, as above.
    for (int i = 0; i < 20000 && exportTo(fifo); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(received.get() == exportBytes());
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(Saving, AFifoWithoutAReaderIsRefusedAtOnce) {
    TempFolder folder;
    const std::string fifo = folder.file("fifo.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(exportTo(fifo).text(),
              "Error in writing to file.\nfifo.wav: No such device or address");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"fifo.wav"});
}

TEST(Saving, DevNullTakesTheFileAndStaysADevice) {
    TempFolder folder;
    writeWav(folder.file("in.wav"), varietyOfSamples(3000));
    EXPECT_TRUE(succeeded(exportTo("/dev/null")));
    EXPECT_TRUE(succeeded(modulateTo(folder.file("in.wav"), "/dev/null")));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"in.wav"});
}

} // namespace
