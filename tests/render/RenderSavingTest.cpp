// SPDX-License-Identifier: MIT
// What quavon-render leaves at its output when the disk fails at any step of a save, when two jobs
// write one linked file at once, when another user swaps the output's name for a link while the
// jobs run, and when the input shrinks, or its reads fail, while it is read.

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "RenderProcess.h"
#include "SoundFixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> tone(const std::string& output, const char* seconds = "1",
                              const char* wave = "sine", const char* freq = "440") {
    return {"tone", "--wave", wave, "--freq", freq, "--seconds", seconds, "-o", output};
}

std::vector<std::string> modulate(const std::string& input, const std::string& output) {
    return {"modulate", "--wave", "square", "--freq", "220", "--gate",
            "-30",      "--mix",  "60",     input,    "-o",  output};
}

std::vector<uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// What the program writes for these arguments when nothing goes wrong; `output` names where.
std::vector<uint8_t> reference(const std::function<std::vector<std::string>(std::string)>& job) {
    TempFolder scratch;
    const RenderRun run = runRender(job(scratch.file("reference.wav")));
    EXPECT_EQ(run.status, 0) << run.err;
    return readBytes(scratch.file("reference.wav"));
}

// quavon-render on a disk that fails as `fault` says (see InjectedFaults.cpp) in `folder`. The
// file `fired` appears when the fault's last part has struck.
Environment faultyDisk(const fs::path& folder, const std::string& fault, const std::string& fired) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {{"LD_PRELOAD", INJECTED_FAULTS_LIBRARY},
            {"QUAVON_TEST_FAULT_FOLDER", folder.string()},
            {"QUAVON_TEST_FAULT", fault},
            {"QUAVON_TEST_FAULT_FIRED", fired},
            {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
}

// ---------------------------------------------------------------------------------------------
// A failing disk: every call of a kind, one after the other, fails in turn. Whatever fails, the
// job either succeeds with the new file under every name, or fails with the old file whole under
// every name, holding no more of the disk than before (room reserved for the new data is given
// back), and nothing else in the folder. Where a fault goes on striking while the old contents
// are put back, the message says so and where they are kept.

struct TargetCase {
    const char* name;
    size_t oldBytes; // 0: no file there yet
    bool linked;     // a second name, other.wav
};

void PrintTo(const TargetCase& row, std::ostream* out) {
    *out << row.name;
}

// Which saves make the calls that a fault strikes.
enum class Where { everySave, linkedSaves, shrinkingLinkedSaves };

struct FaultCase {
    const char* name;
    const char* fault; // with {n} for the call that fails
    Where where;
};

const FaultCase faultCases[] = {
    {"every write in turn", "write:{n}:EIO", Where::everySave},
    {"every write in turn, the disk full", "write:{n}:ENOSPC", Where::everySave},
    {"every positioned write in turn", "pwrite:{n}:EIO", Where::linkedSaves},
    {"every positioned write in turn, the disk full", "pwrite:{n}:ENOSPC", Where::linkedSaves},
    {"a positioned write and all after it", "pwrite:{n}:EIO:after", Where::linkedSaves},
    {"every positioned write in turn, no room reserved",
     "fallocate:1:EOPNOTSUPP:after,pwrite:{n}:ENOSPC", Where::linkedSaves},
    {"every positioned write and all after it, no room reserved",
     "fallocate:1:EOPNOTSUPP:after,pwrite:{n}:ENOSPC:after", Where::linkedSaves},
    {"every sync in turn", "fdatasync:{n}:EIO", Where::everySave},
    {"a sync and all after it", "fdatasync:{n}:EIO:after", Where::everySave},
    {"every truncation in turn", "ftruncate:{n}:EIO", Where::shrinkingLinkedSaves},
    {"every reservation in turn", "fallocate:{n}:ENOSPC", Where::linkedSaves},
    {"every close in turn", "close:{n}:EIO", Where::everySave},
};

std::string withCall(std::string fault, long n) {
    const size_t at = fault.find("{n}");
    return fault.replace(at, 3, std::to_string(n));
}

class FailingDisk : public testing::TestWithParam<TargetCase> {
  protected:
    // The folder as each run finds it: the old file, under one name or two.
    void setScene() {
        for (const std::string& name : folder.names()) {
            fs::remove(folder.path() / name);
        }
        if (GetParam().oldBytes > 0) {
            writeBytes(out, oldBytes);
            if (GetParam().linked) {
                fs::create_hard_link(out, folder.file("other.wav"));
            }
            oldAllocation = allocationOf(out);
        }
    }

    std::vector<std::string> targetNames() const {
        std::vector<std::string> names;
        if (GetParam().oldBytes > 0) {
            names.push_back("out.wav");
        }
        if (GetParam().linked) {
            names.insert(names.begin(), "other.wav");
        }
        return names;
    }

    TempFolder folder;
    TempFolder markers;
    const std::string out = folder.file("out.wav");
    const std::vector<uint8_t> oldBytes = std::vector<uint8_t>(GetParam().oldBytes, 0x5A);
    Allocation oldAllocation; // the old file's, as each run finds it
};

TEST_P(FailingDisk, LeavesTheNewFileOrTheOldOneWhole) {
    const std::vector<uint8_t> newBytes =
        reference([](const std::string& path) { return tone(path, "2"); });
    const std::string fired = markers.file("fired");
    const std::string failed = "quavon-render: " + out + ": Error in writing to file. (";
    for (const FaultCase& fault : faultCases) {
        int strikes = 0;
        for (long n = 1;; ++n) {
            const std::string spec = withCall(fault.fault, n);
            SCOPED_TRACE(spec);
            ASSERT_LT(n, 400) << "the fault strikes on and on";
            setScene();
            fs::remove(fired);
            const RenderRun run = runRender(tone(out, "2"), faultyDisk(folder.path(), spec, fired));
            const bool struck = fs::exists(fired);
            strikes += struck ? 1 : 0;
            const std::vector<std::string> names = folder.names();
            if (run.status == 0) {
                EXPECT_EQ(run.err, "");
                std::vector<std::string> expected = targetNames();
                if (expected.empty() || expected.back() != "out.wav") {
                    expected.push_back("out.wav");
                }
                EXPECT_EQ(names, expected);
                for (const std::string& name : expected) {
                    EXPECT_TRUE(readBytes(folder.file(name)) == newBytes) << name;
                }
            } else {
                ASSERT_EQ(run.status, 1) << run.err;
                EXPECT_EQ(run.err.rfind(failed, 0), 0u) << run.err;
                const size_t putBack = run.err.find("could not be put back");
                const size_t keptIn = run.err.find("are kept in out.wav.old)");
                if (putBack == std::string::npos) {
                    // Single faults always leave the old file whole.
                    EXPECT_EQ(names, targetNames());
                    for (const std::string& name : targetNames()) {
                        EXPECT_TRUE(readBytes(folder.file(name)) == oldBytes) << name;
                        const Allocation now = allocationOf(folder.file(name));
                        EXPECT_EQ(now.size, oldAllocation.size) << name;
                        EXPECT_LE(now.blocks, oldAllocation.blocks)
                            << name << " holds the room reserved for the new data";
                    }
                } else {
                    // A fault that goes on striking: where the old contents went is told, and
                    // there they are.
                    EXPECT_NE(std::string(fault.fault).find(":after"), std::string::npos);
                    ASSERT_NE(keptIn, std::string::npos) << run.err;
                    std::vector<std::string> expected = targetNames();
                    expected.push_back("out.wav.old");
                    std::sort(expected.begin(), expected.end());
                    EXPECT_EQ(names, expected);
                    EXPECT_TRUE(readBytes(folder.file("out.wav.old")) == oldBytes);
                }
            }
            if (!struck) {
                EXPECT_EQ(run.status, 0) << run.err;
                break;
            }
        }
        // The fault came where such a save makes the call, so the sweep tried something.
        const TargetCase& target = GetParam();
        const bool makesTheCall =
            fault.where == Where::everySave ||
            (target.linked && (fault.where == Where::linkedSaves ||
                               target.oldBytes > static_cast<size_t>(newBytes.size())));
        if (makesTheCall) {
            EXPECT_GT(strikes, 0) << fault.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, FailingDisk,
                         testing::Values(TargetCase{"NewFile", 0, false},
                                         TargetCase{"FileWithOneName", 3000, false},
                                         TargetCase{"LinkedFileThatGrows", 3000, true},
                                         TargetCase{"LinkedFileThatShrinks", 400000, true}),
                         [](const testing::TestParamInfo<TargetCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Two jobs into one file with two names, at the same moment, on a disk slow enough that their
// copies into it would overlap: the copies take turns, so that the file ends as the whole output
// of one of them, never a mix.

TEST(RenderConcurrent, TwoJobsIntoOneLinkedFileLeaveOneJobsOutput) {
    const auto first = [](const std::string& path) { return tone(path, "60", "sine", "440"); };
    const auto second = [](const std::string& path) { return tone(path, "45", "square", "1000"); };
    const std::vector<uint8_t> firstBytes = reference(first);
    const std::vector<uint8_t> secondBytes = reference(second);
    TempFolder folder;
    TempFolder markers;
    const std::string out = folder.file("out.wav");
    const std::string other = folder.file("other.wav");
    const Environment slowDisk =
        faultyDisk(folder.path(), "pwrite:1:slow:after", markers.file("fired"));
    int firstWon = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        fs::remove(out);
        fs::remove(other);
        writeBytes(out, std::vector<uint8_t>(1000, 0x5A));
        fs::create_hard_link(out, other);
        RenderProcess a(first(out), slowDisk);
        RenderProcess b(second(out), slowDisk);
        const RenderRun ranA = a.wait();
        const RenderRun ranB = b.wait();
        EXPECT_EQ(ranA.status, 0) << ranA.err;
        EXPECT_EQ(ranB.status, 0) << ranB.err;
        const std::vector<uint8_t> result = readBytes(out);
        EXPECT_TRUE(result == firstBytes || result == secondBytes)
            << "a mix of " << result.size() << " bytes";
        firstWon += result == firstBytes ? 1 : 0;
        EXPECT_TRUE(readBytes(other) == result);
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"other.wav", "out.wav"}));
    }
    std::cout << "the first job's output stood at the end of " << firstWon << " of 20 rounds\n";
}

// A job whose copy must wait for another's holds off while the other's lock stands, and a
// signal ends that wait as it ends any other: the file keeps its old contents.
TEST(RenderConcurrent, AJobWaitingForAnothersCopyEndsOnASignal) {
    TempFolder folder;
    const std::string out = folder.file("out.wav");
    const std::vector<uint8_t> oldBytes(1000, 0x5A);
    writeBytes(out, oldBytes);
    fs::create_hard_link(out, folder.file("other.wav"));
    struct stat target {};
    ASSERT_EQ(::stat(out.c_str(), &target), 0);
    const int held = ::open(out.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0); // as another job's copy holds it

    RenderProcess job(tone(out, "2"));
    // Once it has the file open twice (as it found it, and again to read and lock it), it has
    // written its new file and stands at the lock.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    const std::string descriptors = "/proc/" + std::to_string(job.pid()) + "/fd";
    for (int opened = 0; opened < 2;) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "it never came to the lock";
        opened = 0;
        std::error_code error;
        for (const auto& fd : fs::directory_iterator(descriptors, error)) {
            struct stat status {};
            if (::stat(fd.path().c_str(), &status) == 0 && status.st_ino == target.st_ino &&
                status.st_dev == target.st_dev) {
                ++opened;
            }
        }
        std::this_thread::sleep_for(1ms);
    }
    job.signal(SIGTERM);
    const RenderRun run = job.wait();
    EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
    EXPECT_TRUE(readBytes(out) == oldBytes);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"other.wav", "out.wav"}));
    ::close(held);

    // Without the other's lock it goes through.
    EXPECT_EQ(runRender(tone(out, "2")).status, 0);
    EXPECT_TRUE(readBytes(folder.file("other.wav")) ==
                reference([](const std::string& path) { return tone(path, "2"); }));
}

// ---------------------------------------------------------------------------------------------
// Another user (uid 65534) flips the output's name in a shared sticky folder between a file of
// their own (mode 0666) and a link to the victim's notes. The victim (uid 65533) exports there
// again and again. The notes are written only where the kernel lets the link be followed, and
// then they hold the export with their own mode and owner, never the attacker's.

constexpr uid_t victim = 65533;
constexpr uid_t attacker = 65534;

// The kernel's own rule for links in sticky folders (fs.protected_symlinks), or -1.
int linkProtection() {
    std::ifstream setting("/proc/sys/fs/protected_symlinks");
    int value = -1;
    setting >> value;
    return value;
}

// Runs flip() over and over in a child process as `user`, until the object goes.
class Flipper {
  public:
    Flipper(uid_t user, const std::function<void()>& flip) {
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) {
                std::_Exit(1);
            }
            for (;;) {
                flip();
            }
        }
    }
    ~Flipper() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

  private:
    pid_t pid_ = -1;
};

void exportsIntoAStickyFolderKeepTheNotes(bool protectedLinks) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "two other users are needed, which only the superuser can become";
    }
    const int protection = linkProtection();
    if (protection < 0) {
        GTEST_SKIP() << "the kernel does not say whether it protects links";
    }
    if ((protection != 0) != protectedLinks) {
        // A machine-wide setting: changed only where the machine is this test's alone.
        if (!std::getenv("QUAVON_TEST_MAY_SET_PROTECTED_SYMLINKS")) {
            GTEST_SKIP() << "fs.protected_symlinks is " << protection
                         << " here; set QUAVON_TEST_MAY_SET_PROTECTED_SYMLINKS=1 to let the "
                            "test change it for its run";
        }
    }
    // Written only where it must change, and put back as it was.
    struct Setting {
        explicit Setting(bool on) : saved(linkProtection()), changed((saved != 0) != on) {
            if (changed) {
                set(on ? 1 : 0);
            }
        }
        ~Setting() {
            if (changed) {
                set(saved);
            }
        }
        static void set(int value) {
            std::ofstream("/proc/sys/fs/protected_symlinks") << value << '\n';
        }
        int saved;
        bool changed;
    } setting(protectedLinks);
    ASSERT_EQ(linkProtection() != 0, protectedLinks) << "the setting cannot be changed";

    TempFolder folder;
    fs::permissions(folder.path(), fs::perms(0755));
    const fs::path sticky = folder.path() / "sticky";
    const fs::path home = folder.path() / "victim";
    fs::create_directory(sticky);
    fs::permissions(sticky, fs::perms(01777));
    fs::create_directory(home);
    ASSERT_EQ(::chown(home.c_str(), victim, victim), 0);
    const std::string notes = (home / "notes.txt").string();
    const std::vector<uint8_t> notesBytes = bytesOf("the victim's own notes\n");
    writeBytes(notes, notesBytes);
    ASSERT_EQ(::chown(notes.c_str(), victim, victim), 0);
    ASSERT_EQ(::chmod(notes.c_str(), 0600), 0);
    const std::vector<uint8_t> exported =
        reference([](const std::string& path) { return tone(path, "1"); });

    const std::string out = (sticky / "out.wav").string();
    const std::string link = (sticky / ".link").string();
    const std::string own = (sticky / ".own").string();
    // As fast as it goes: a link made aside and renamed over the name, then a file of its own.
    const mode_t mask = ::umask(0);
    Flipper flipper(attacker, [&] {
        ::unlink(link.c_str());
        if (::symlink(notes.c_str(), link.c_str()) == 0) {
            ::rename(link.c_str(), out.c_str());
        }
        const int fd = ::open(own.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            ::rename(own.c_str(), out.c_str());
        }
    });
    ::umask(mask);

    int overwritten = 0;
    int runs = 0;
    for (int run = 0; run < 300; ++run) {
        ++runs;
        RenderProcess job(tone(out, "1"), {}, [] { return becomeUser(victim); });
        const RenderRun ran = job.wait();
        ASSERT_TRUE(ran.status == 0 || ran.status == 1) << ran.err;
        struct stat status {};
        ASSERT_EQ(::lstat(notes.c_str(), &status), 0);
        ASSERT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0600u) << "run " << run;
        EXPECT_EQ(status.st_uid, victim) << "run " << run;
        const std::vector<uint8_t> now = readBytes(notes);
        if (now != notesBytes) {
            ++overwritten;
            EXPECT_TRUE(now == exported) << "run " << run;
            writeBytes(notes, notesBytes); // the same inode, for the next run
        }
        if (testing::Test::HasFailure()) {
            break;
        }
    }
    if (protectedLinks) {
        EXPECT_EQ(overwritten, 0) << "the kernel's protection was bypassed";
    }
    std::cout << "notes written through the link in " << overwritten << " of " << runs
              << " exports\n";
}

TEST(RenderSticky, WithTheKernelsLinkProtectionTheNotesAreNeverWritten) {
    exportsIntoAStickyFolderKeepTheNotes(true);
}

TEST(RenderSticky, WithoutItTheNotesKeepTheirOwnModeAndOwner) {
    exportsIntoAStickyFolderKeepTheNotes(false);
}

// ---------------------------------------------------------------------------------------------
// A recording cut while the job reads it, or one whose reads the disk fails, is refused with the
// reason, and the old output stays whole with nothing beside it. The job is held at its third
// read of the input (see InjectedFaults.cpp) while the file is cut; the failing disk fails that
// read and every one after it.

TEST(RenderInputCutOrUnreadable, IsRefusedAndTheOldOutputStays) {
    TempFolder inputs;
    TempFolder outputs;
    TempFolder markers;
    const std::string in = inputs.file("take1.wav");
    const std::string out = outputs.file("out.wav");
    const std::vector<uint8_t> oldBytes(1000, 0x5A);
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        Environment environment;
    } jobs[] = {
        {"modulate", modulate(in, out), {}},
        {"analyze", {"analyze", in}, {}},
        {"play",
         {"play", "--wave", "sine", "--freq", "440", "--gate", "-30", "--mix", "50", in,
          "--seconds", "1"},
         {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", markers.file("card.raw")}}},
    };
    const struct {
        const char* name;
        const char* fault;
        bool cut; // the file is cut while the job is held, else the fault itself spoils it
        const char* reason;
    } spoilings[] = {
        {"cut", "read:3:pause", true, "the file became shorter while it was read"},
        {"read error", "read:3:EIO:after", false, "Input/output error"},
    };
    for (const auto& spoiling : spoilings) {
        for (const auto& job : jobs) {
            SCOPED_TRACE(std::string(job.name) + ", " + spoiling.name);
            writeWav(in, varietyOfSamples(441000));
            writeBytes(out, oldBytes);
            Environment environment =
                faultyDisk(inputs.path(), spoiling.fault, markers.file("fired"));
            environment.insert(environment.end(), job.environment.begin(), job.environment.end());
            const std::string paused = inputs.path().string() + ".paused";
            RenderProcess render(job.arguments, environment);
            if (spoiling.cut) {
                const auto deadline = std::chrono::steady_clock::now() + 20s;
                while (!fs::exists(paused)) {
                    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job never paused";
                    std::this_thread::sleep_for(1ms);
                }
                fs::resize_file(in, 44 + 2 * 3000);
                fs::remove(paused);
            }
            const RenderRun run = render.wait();
            EXPECT_TRUE(fs::exists(markers.file("fired"))) << "the fault never came";
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err.substr(run.err.find("quavon-render: ")),
                      "quavon-render: " + in + ": Error in opening file. (" + spoiling.reason +
                          ")\n");
            EXPECT_TRUE(readBytes(out) == oldBytes);
            EXPECT_EQ(outputs.names(), std::vector<std::string>{"out.wav"});
            fs::remove(markers.file("fired"));
        }
    }
    // The play jobs sounded nothing but the silence of an idle card.
    const std::vector<uint8_t> card = readBytes(markers.file("card.raw"));
    EXPECT_EQ(std::count(card.begin(), card.end(), 0), static_cast<ptrdiff_t>(card.size()));
}

} // namespace
