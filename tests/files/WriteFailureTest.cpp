// SPDX-License-Identifier: MIT
// Failed writes are reported, and they leave the folder as it was: an older file at the target
// keeps every byte and no temporary file remains.

#include "FileChecks.h"
#include "Modulation.h"
#include "Oscillator.h"
#include "SoundFiles.h"
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int messageAsExpected = 0;
constexpr int reportedSuccess = 1;
constexpr int otherMessage = 2;
constexpr int cannotSetUp = 77;

int verdict(const FileError& error, const char* expected) {
    if (!error) {
        return reportedSuccess;
    }
    return std::strcmp(error.message, expected) == 0 ? messageAsExpected : otherMessage;
}

// The two commands that write, each as a job for a child process.
struct Command {
    const char* name;
    const char* message;
    std::function<FileError(const std::string& in, const std::string& out)> run;
};

const Command commands[] = {
    {"export", FileMessage::writeFailed,
     [](const std::string&, const std::string& out) {
         return writeOscillatorFile(out, Sine, 440.0f, 3);
     }},
    {"modulate", FileMessage::saveFailed,
     [](const std::string& in, const std::string& out) -> FileError {
         OpenedInput opened = openInputFile(in, false);
         if (opened.file == nullptr) {
             return {"no input", in, {}};
         }
         ModulationRun run(Sine, 440.0f, -40.0f, 50);
         ProgressSteps progress(opened.file->info().frames, nullptr);
         return writeModulatedFile(*opened.file, out, run, progress);
     }},
};

// A folder with an input of 3 s and an older file at the output path.
struct Scene {
    Scene() {
        writeWav(in, varietyOfSamples(3 * 44100));
        writeBytes(out, oldBytes);
        before = folder.names();
    }

    void expectUntouched() const {
        EXPECT_EQ(readBytes(out), oldBytes);
        EXPECT_EQ(folder.names(), before);
    }

    TempFolder folder;
    const std::string in = folder.file("in.wav");
    const std::string out = folder.file("out.wav");
    const std::vector<uint8_t> oldBytes = std::vector<uint8_t>(1000, 0x5A);
    std::vector<std::string> before;
};

} // namespace

TEST(WriteFailure, FullDiskIsReportedAndTheOldFileSurvives) {
    // File size limits stand in for the disk filling up: at once (the header cannot be written),
    // within the first block, and late in the samples.
    for (const rlim_t room : {rlim_t{0}, rlim_t{100}, rlim_t{200000}}) {
        for (const Command& command : commands) {
            SCOPED_TRACE(testing::Message() << command.name << " with room for " << room);
            Scene scene;
            const int result = runInChild([&] {
                const rlimit limit{room, room};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                    return cannotSetUp;
                }
                // Past the limit a write then fails with EFBIG instead of ending the process.
                std::signal(SIGXFSZ, SIG_IGN);
                return verdict(command.run(scene.in, scene.out), command.message);
            });
            EXPECT_EQ(result, messageAsExpected);
            scene.expectUntouched();
        }
    }
}

TEST(WriteFailure, FolderWithoutWriteAccessIsReported) {
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        Scene scene;
        std::filesystem::permissions(scene.folder.path(), std::filesystem::perms(0555));
        const int result = runInChild([&] {
            // The superuser writes anywhere; a job run as root takes on an ordinary user.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                return cannotSetUp;
            }
            return verdict(command.run(scene.in, scene.out), command.message);
        });
        if (result == cannotSetUp) {
            GTEST_SKIP() << "cannot give up the superuser's rights";
        }
        EXPECT_EQ(result, messageAsExpected);
        scene.expectUntouched();
    }
}

TEST(WriteFailure, TargetThatIsAFolderIsReported) {
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        Scene scene;
        const std::string target = scene.folder.file("taken");
        std::filesystem::create_directory(target);
        writeBytes(target + "/inside", {7});
        const std::vector<std::string> before = scene.folder.names();
        EXPECT_STREQ(command.run(scene.in, target).message, command.message);
        EXPECT_EQ(scene.folder.names(), before);
        EXPECT_EQ(readBytes(target + "/inside"), std::vector<uint8_t>{7});
    }
}

TEST(WriteFailure, MissingFolderIsReported) {
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        Scene scene;
        EXPECT_STREQ(command.run(scene.in, scene.folder.file("no-such/out.wav")).message,
                     command.message);
        scene.expectUntouched();
    }
}
