// SPDX-License-Identifier: MIT
// Where quavon-render writes: standard output with "-o -", FIFOs and devices directly, and what
// SIGINT, SIGTERM and SIGHUP leave behind (nothing but the old file).

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "RenderProcess.h"
#include "SoundFixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::vector<std::string> toneArguments = {"tone", "--wave",    "square", "--freq",
                                                "440",  "--seconds", "2",      "-o"};

std::vector<std::string> tone(const std::string& output) {
    std::vector<std::string> arguments = toneArguments;
    arguments.push_back(output);
    return arguments;
}

std::vector<std::string> modulate(const std::string& input, const std::string& output) {
    return {"modulate", "--wave", "sine", "--freq", "440", "--gate",
            "-20",      "--mix",  "50",   input,    "-o",  output};
}

// quavon-render started in the background; its stdout goes to `out` when given.
class Running {
  public:
    Running(const std::vector<std::string>& arguments, bool withoutUnnamedFiles = false,
            int out = -1) {
        pid_ = ::fork();
        if (pid_ == 0) {
            if (out >= 0) {
                ::dup2(out, STDOUT_FILENO);
            }
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            if (withoutUnnamedFiles) {
                // A file system without O_TMPFILE, as far as the program can tell.
                ::setenv("LD_PRELOAD", NO_UNNAMED_FILES_LIBRARY, 1);
                ::setenv("QUAVON_TEST_NO_UNNAMED_FILES", "1", 1);
                const char* asan = std::getenv("ASAN_OPTIONS");
                const std::string options =
                    std::string(asan ? asan : "") + ":verify_asan_link_order=0";
                ::setenv("ASAN_OPTIONS", options.c_str(), 1);
            }
            std::vector<char*> argv{const_cast<char*>(QUAVON_RENDER_PROGRAM)};
            for (const std::string& argument : arguments) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~Running() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }

    pid_t pid() const { return pid_; }

    // The exit status, or -1 when it did not exit normally.
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Whether the program holds a file open in this folder (a temporary file, named or not).
    bool writesInto(const fs::path& folder, const std::string& skip) const {
        std::error_code error;
        for (const auto& fd :
             fs::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", error)) {
            const std::string target = fs::read_symlink(fd.path(), error).string();
            if (target.rfind(folder.string() + "/", 0) == 0 && target != skip) {
                return true;
            }
        }
        return false;
    }

  private:
    pid_t pid_ = -1;
    bool waited_ = false;
};

TEST(RenderOutput, DashWritesTheFileToStandardOutput) {
    TempFolder folder;
    const RenderRun file = runRender(tone(folder.file("tone.wav")));
    ASSERT_EQ(file.status, 0) << file.err;
    const RenderRun piped = runRender(tone("-"));
    ASSERT_EQ(piped.status, 0) << piped.err;
    const std::vector<uint8_t> expected = readBytes(folder.file("tone.wav"));
    EXPECT_TRUE(std::vector<uint8_t>(piped.out.begin(), piped.out.end()) == expected);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"tone.wav"});
}

// sox reads the standard output of both commands as a pipe, which cannot seek: the header must
// be right from the start.
TEST(RenderOutput, SoxReadsWhatDashWritesIntoAPipe) {
    TempFolder folder;
    writeWav(folder.file("in.wav"), varietyOfSamples(30000));
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* samples;
    } cases[] = {{"tone", tone("-"), "88200"},
                 {"modulate", modulate(folder.file("in.wav"), "-"), "30000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string line = std::string("'") + QUAVON_RENDER_PROGRAM + "'";
        for (const std::string& argument : c.arguments) {
            line += " '" + argument + "'";
        }
        line += " | sox -t wav - -n stat 2>&1";
        FILE* shell = ::popen(line.c_str(), "r");
        ASSERT_NE(shell, nullptr);
        std::string report;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, shell) != nullptr) {
            report += buffer;
        }
        const int status = ::pclose(shell);
        EXPECT_EQ(status, 0) << report;
        const size_t at = report.find("Samples read:");
        ASSERT_NE(at, std::string::npos) << report;
        EXPECT_EQ(std::stoul(report.substr(at + 13)), std::stoul(c.samples)) << report;
    }
}

TEST(RenderOutput, AFifoWithAReaderGetsTheFileAndStaysAFifo) {
    TempFolder folder;
    writeWav(folder.file("in.wav"), varietyOfSamples(30000));
    const std::string fifo = folder.file("fifo.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& [name, arguments, reference] :
         {std::tuple{"tone", tone(fifo), tone(folder.file("reference.wav"))},
          std::tuple{"modulate", modulate(folder.file("in.wav"), fifo),
                     modulate(folder.file("in.wav"), folder.file("reference.wav"))}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(runRender(reference).status, 0);
        // A reader held open from before the program starts, which it finds; it reads while
        // the program writes, and the rest once the program has ended.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        std::atomic<bool> ended{false};
        auto received = std::async(std::launch::async, [&] {
            std::vector<uint8_t> bytes;
            uint8_t block[65536];
            for (;;) {
                const bool last = ended.load();
                ssize_t got = 0;
                while ((got = ::read(reader, block, sizeof block)) > 0)
                    bytes.insert(bytes.end(), block, block + got);
                if (last)
                    return bytes;
                pollfd ready{reader, POLLIN, 0};
                ::poll(&ready, 1, 10);
            }
        });
        const RenderRun run = runRender(arguments);
        ended = true;
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(received.get() == readBytes(folder.file("reference.wav")));
        ::close(reader);
        EXPECT_TRUE(fs::is_fifo(fifo));
    }
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"fifo.wav", "in.wav", "reference.wav"}));
}

TEST(RenderOutput, ANullDeviceTakesTheFileAndStaysADevice) {
    TempFolder folder;
    // The superuser could replace any node, so it writes to a null device of its own.
    std::string device = "/dev/null";
    if (::geteuid() == 0 &&
        ::mknod(folder.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        device = folder.file("null");
    }
    writeWav(folder.file("in.wav"), varietyOfSamples(3000));
    for (const auto& arguments : {tone(device), modulate(folder.file("in.wav"), device)}) {
        const RenderRun run = runRender(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(fs::is_character_file(device));
    }
    EXPECT_LE(folder.names().size(), 2u); // in.wav and the device, nothing else
}

TEST(RenderOutput, AFifoWithoutAReaderIsRefusedAtOnce) {
    TempFolder folder;
    const std::string fifo = folder.file("fifo.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const RenderRun run = runRender(tone(fifo));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("quavon-render: " + fifo + ": Error in writing to file. (", 0), 0u)
        << run.err;
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(RenderInput, AFifoIsRefusedAtOnce) {
    TempFolder folder;
    const std::string fifo = folder.file("in.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Running render(modulate(fifo, folder.file("out.wav")));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    int status = 0;
    while (::waitpid(render.pid(), &status, WNOHANG) == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "it waits on the FIFO";
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"in.wav"});
}

// A signal in the middle of a job: the program is held still once its temporary file is open,
// given the signal, and let go; it must end with 128 + the signal and leave the old file whole.
struct SignalCase {
    const char* name;
    int signal;
    bool withoutUnnamedFiles;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

class RenderSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(RenderSignal, EndsTheJobAndLeavesNothingBehind) {
    const SignalCase& c = GetParam();
    TempFolder folder;
    const std::string in = folder.file("in.wav");
    const std::string out = folder.file("out.wav");
    writeWav(in, varietyOfSamples(10 * 60 * 44100)); // ten minutes
    writeBytes(out, std::vector<uint8_t>(1000, 0x5A));
    const std::vector<std::string> before = folder.names();

    Running render(modulate(in, out), c.withoutUnnamedFiles);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!render.writesInto(folder.path(), in)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no temporary file seen";
        int status = 0;
        ASSERT_EQ(::waitpid(render.pid(), &status, WNOHANG), 0) << "it ended before the signal";
    }
    ::kill(render.pid(), SIGSTOP);
    ::kill(render.pid(), c.signal);
    ::kill(render.pid(), SIGCONT);
    EXPECT_EQ(render.wait(), 128 + c.signal);
    EXPECT_EQ(readBytes(out), std::vector<uint8_t>(1000, 0x5A));
    EXPECT_EQ(folder.names(), before);
}

// Writing into a FIFO whose reader has stopped reading: the program waits in a write, and the
// signal ends that wait.
using RenderSignalInAWrite = RenderSignal;

TEST_P(RenderSignalInAWrite, EndsAWriteThatWaitsForAReader) {
    const SignalCase& c = GetParam();
    TempFolder folder;
    const std::string in = folder.file("in.wav");
    writeWav(in, varietyOfSamples(441000));
    const std::string fifo = folder.file("fifo.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    Running render(modulate(in, fifo), c.withoutUnnamedFiles);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The file is far larger than a pipe holds, so the program cannot finish while nothing reads;
    // once data arrives it is writing, or waiting to.
    for (int queued = 0; queued < 4096;) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the FIFO does not fill";
        ASSERT_EQ(::ioctl(reader, FIONREAD, &queued), 0);
        std::this_thread::sleep_for(1ms);
    }
    ::kill(render.pid(), c.signal);
    EXPECT_EQ(render.wait(), 128 + c.signal);
    ::close(reader);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"fifo.wav", "in.wav"}));
}

INSTANTIATE_TEST_SUITE_P(
    , RenderSignal,
    testing::Values(SignalCase{"Interrupt", SIGINT, false}, SignalCase{"Terminate", SIGTERM, false},
                    SignalCase{"InterruptWithANamedTemporaryFile", SIGINT, true},
                    SignalCase{"TerminateWithANamedTemporaryFile", SIGTERM, true},
                    SignalCase{"HangUpWithANamedTemporaryFile", SIGHUP, true}),
    [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// A FIFO is written directly, so no temporary file of either kind is involved.
INSTANTIATE_TEST_SUITE_P(, RenderSignalInAWrite,
                         testing::Values(SignalCase{"Interrupt", SIGINT, false},
                                         SignalCase{"Terminate", SIGTERM, false}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
