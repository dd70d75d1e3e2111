// SPDX-License-Identifier: MIT
// quavon-render between other programs: a recording from standard input, and the output's
// format chosen by its name, read back by sox as a program of its own.

#include <sndfile.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "RenderProcess.h"
#include "SoundFixtures.h"

namespace {

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

std::string renderLine(const std::vector<std::string>& arguments) {
    std::string line = quoted(QUAVON_RENDER_PROGRAM);
    for (const std::string& argument : arguments) {
        line += " " + quoted(argument);
    }
    return line;
}

// A shell line run to its end: its exit status and what it wrote on stdout, and on stderr
// unless that is left to the test's own.
RenderRun runShell(const std::string& line, bool withStderr = true) {
    RenderRun run;
    const std::string whole = "(" + line + ")" + (withStderr ? " 2>&1" : "");
    FILE* shell = ::popen(whole.c_str(), "r");
    if (shell == nullptr) {
        return run;
    }
    char buffer[4096];
    for (size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) {
        run.out.append(buffer, got);
    }
    const int status = ::pclose(shell);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The samples of any file sox reads, as sox decodes them: signed 16-bit, in this machine's order.
std::vector<int16_t> decodedBySox(const std::string& path) {
    const RenderRun run = runShell("sox " + quoted(path) + " -t s16 -", false);
    EXPECT_EQ(run.status, 0) << run.out;
    std::vector<int16_t> samples(run.out.size() / 2);
    std::memcpy(samples.data(), run.out.data(), samples.size() * 2);
    return samples;
}

// The container sox sees, by the contents.
std::string typeBySox(const std::string& path) {
    std::string type = runShell("sox --i -t " + quoted(path)).out;
    while (!type.empty() && type.back() == '\n') {
        type.pop_back();
    }
    return type;
}

std::vector<std::string> modulate(const std::string& input, const std::string& output) {
    return {"modulate", "--wave", "sawtooth", "--freq", "330", "--gate",
            "-24.5",    "--mix",  "65",       input,    "-o",  output};
}

class RenderPipeline : public testing::Test {
  protected:
    void SetUp() override {
        writeWav(folder.file("take.wav"), varietyOfSamples(60001));
        ASSERT_EQ(runRender(modulate(folder.file("take.wav"), folder.file("from-file.wav"))).status,
                  0);
        expected = readBytes(folder.file("from-file.wav"));
        ASSERT_EQ(expected.size(), 44 + 2 * 60001u);
    }

    TempFolder folder;
    std::vector<uint8_t> expected; // the job from the file
};

} // namespace

// "-" reads the recording from standard input, whatever feeds it, and writes what the same job
// writes from the file.
TEST_F(RenderPipeline, DashReadsTheRecordingFromStandardInput) {
    const std::string take = folder.file("take.wav");
    ASSERT_EQ(runShell("sox " + quoted(take) + " " + quoted(folder.file("take.flac"))).status, 0);
    const struct {
        const char* name;
        std::string feed; // a shell line that writes the recording to stdout, or "<" a file
    } cases[] = {
        {"cat", "cat " + quoted(take) + " | "},
        {"redirected file", "< " + quoted(take) + " "},
        {"FLAC through cat", "cat " + quoted(folder.file("take.flac")) + " | "},
        // sox into a pipe cannot fill in the lengths afterwards.
        {"sox without a length", "sox " + quoted(take) + " -t wav - | "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = folder.file("from-stdin.wav");
        const RenderRun run = runShell(c.feed + renderLine(modulate("-", out)));
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(readBytes(out) == expected);
        std::filesystem::remove(out);
    }
    // Into standard output as well: a pipe from end to end.
    const RenderRun piped =
        runShell("cat " + quoted(take) + " | " + renderLine(modulate("-", "-")) + " | cat > " +
                 quoted(folder.file("piped.wav")));
    ASSERT_EQ(piped.status, 0) << piped.out;
    EXPECT_TRUE(readBytes(folder.file("piped.wav")) == expected);
}

// analyze reads what modulate reads, standard input too, and reports the same.
TEST_F(RenderPipeline, AnalyzeReadsStandardInputAsAFile) {
    const std::vector<std::string> analyze = {"analyze", folder.file("take.wav"), "--gate", "-30"};
    const RenderRun fromFile = runRender(analyze);
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    const RenderRun piped = runShell("cat " + quoted(folder.file("take.wav")) + " | " +
                                     renderLine({"analyze", "-", "--gate", "-30"}));
    ASSERT_EQ(piped.status, 0) << piped.out;
    EXPECT_EQ(piped.out, fromFile.out);
}

TEST_F(RenderPipeline, StandardInputIsRefusedAsAFileIs) {
    writeSoundFile(folder.file("stereo.wav"), varietyOfSamples(2000),
                   SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2);
    const std::vector<std::string> before = folder.names();
    const RenderRun stereo = runShell("cat " + quoted(folder.file("stereo.wav")) + " | " +
                                      renderLine(modulate("-", folder.file("out.wav"))));
    EXPECT_EQ(stereo.status, 1);
    EXPECT_EQ(stereo.out, "quavon-render: standard input: Error : Input file must be a 44100 Hz, "
                          "16-bit, mono file. (44100 Hz, 16-bit, 2 channels)\n");
    const RenderRun nothing =
        runShell(renderLine(modulate("-", folder.file("out.wav"))) + " < /dev/null");
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.out.rfind("quavon-render: standard input: Error in opening file. (", 0), 0u)
        << nothing.out;
    EXPECT_EQ(folder.names(), before);
}

// The name's ending gives the format; the samples are those of the WAV file, as sox reads them.
TEST_F(RenderPipeline, TheOutputsEndingGivesItsFormat) {
    const std::vector<std::string> tone = {"tone", "--wave",    "square", "--freq",
                                           "441",  "--seconds", "2",      "-o"};
    std::vector<std::string> wav = tone;
    wav.push_back(folder.file("tone.wav"));
    ASSERT_EQ(runRender(wav).status, 0);
    const std::vector<int16_t> toneSamples = decodedBySox(folder.file("tone.wav"));
    ASSERT_EQ(toneSamples.size(), 88200u);
    const std::vector<int16_t> modulated = decodedBySox(folder.file("from-file.wav"));

    const struct {
        const char* name;
        const char* type; // as sox names it
    } outputs[] = {{"out.flac", "flac"},
                   {"out.aiff", "aiff"},
                   {"out.AIF", "aiff"},
                   {"out", "wav"},
                   {"out.Wav", "wav"}};
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.name);
        const std::string path = folder.file(output.name);
        std::vector<std::string> arguments = tone;
        arguments.push_back(path);
        const RenderRun run = runRender(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(typeBySox(path), output.type);
        EXPECT_TRUE(decodedBySox(path) == toneSamples);

        // The same recording in the same container, modulated into this one.
        const std::string again = folder.file(std::string("again-") + output.name);
        ASSERT_EQ(runShell("sox " + quoted(folder.file("take.wav")) + " -t " + output.type + " " +
                           quoted(folder.file("take-in")))
                      .status,
                  0);
        const RenderRun modulate_ = runRender(modulate(folder.file("take-in"), again));
        ASSERT_EQ(modulate_.status, 0) << modulate_.err;
        EXPECT_EQ(typeBySox(again), output.type);
        EXPECT_TRUE(decodedBySox(again) == modulated);
        std::filesystem::remove(folder.file("take-in"));
    }
}

// Whether the process has a handler of its own for SIGINT (its SigCgt mask in /proc).
bool catchesInterrupt(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1) & 1) != 0;
        }
    }
    return false;
}

// Ctrl+C while the program waits for a pipe that brings nothing ends it as it ends a job, and
// nothing is written.
TEST_F(RenderPipeline, CtrlCEndsTheWaitForStandardInput) {
    for (const std::vector<std::string>& arguments :
         {modulate("-", folder.file("out.wav")), std::vector<std::string>{"analyze", "-"}}) {
        SCOPED_TRACE(arguments.front());
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(ends[0], STDIN_FILENO);
            ::close(ends[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            std::vector<char*> argv{const_cast<char*>(QUAVON_RENDER_PROGRAM)};
            for (const std::string& argument : arguments) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(ends[0]);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!catchesInterrupt(child)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no handler seen";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::kill(child, SIGINT);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ends[1]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    }
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"from-file.wav", "take.wav"}));
}

// A FIFO cannot take a FLAC or AIFF file, whose header is finished last: refused before
// anything goes into it.
TEST_F(RenderPipeline, AFifoNamedForFlacIsRefused) {
    const std::string fifo = folder.file("fifo.flac");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader held open, as a program at the other end would hold it.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const RenderRun run = runRender(modulate(folder.file("take.wav"), fifo));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quavon-render: " + fifo +
                           ": Error in saving file. (Only WAV can be written into a pipe or a "
                           "device)\n");
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0); // nothing came through
    ::close(reader);
}
