// SPDX-License-Identifier: MIT
// quavon-render on a real small disk, filled to every level around the size of a save: one that
// cannot reserve room (an ext4 file system without extents, as ext3 disks are, where fallocate
// is not supported), and one that can. A file with two names ends whole, holding the old
// contents or the new, never a new file cut short; one that keeps the old contents holds no more
// of the disk than before.
//
// The disk is a file of the test's own, mounted through a loop device in a mount namespace that
// a child process holds; the program runs in that namespace, and this process reaches the disk
// through /proc/CHILD/root. When the child ends, in whatever way the test ends, the mount goes
// with its namespace and the loop device with it.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RenderProcess.h"
#include "SoundFixtures.h"

namespace {

namespace fs = std::filesystem;

std::string programNamed(const std::string& name) {
    for (const char* folder : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        const fs::path path = fs::path(folder) / name;
        if (::access(path.c_str(), X_OK) == 0) {
            return path.string();
        }
    }
    return {};
}

// Runs a program to its end; true when it exits with 0.
bool runs(const std::vector<std::string>& command) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& argument : command) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

class SmallDisk {
  public:
    // Small blocks, for a fine grain.
    static constexpr int blockBytes = 1024;

    SmallDisk(const TempFolder& folder, size_t kilobytes, bool reserves) {
        if (::geteuid() != 0) {
            why_ = "mounting a disk needs the superuser";
            return;
        }
        const std::string mkfs = programNamed("mkfs.ext4");
        const std::string mount = programNamed("mount");
        if (mkfs.empty() || mount.empty()) {
            why_ = "mkfs.ext4 (e2fsprogs) or mount (util-linux) is missing";
            return;
        }
        const std::string image = folder.file("disk.img");
        const std::string point = folder.file("mnt");
        fs::create_directory(point);
        std::ofstream(image).close();
        fs::resize_file(image, kilobytes * 1024);
        // No blocks kept for the superuser, no journal; without extents no room can be reserved.
        const char* features = reserves ? "^64bit,^has_journal" : "^extent,^64bit,^has_journal";
        if (!runs({mkfs, "-q", "-F", "-O", features, "-b", std::to_string(blockBytes), "-m", "0",
                   "-N", "64", image})) {
            why_ = "mkfs.ext4 failed";
            return;
        }
        int ready[2];
        if (::pipe(ready) != 0) {
            why_ = "no pipe";
            return;
        }
        const pid_t parent = ::getpid();
        holder_ = ::fork();
        if (holder_ == 0) {
            ::close(ready[0]);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            char answer = '1';
            if (::getppid() != parent) {
                std::_Exit(1);
            }
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                answer = 'n';
            } else if (!runs({mount, "-o", "loop", image, point})) {
                answer = 'm';
            }
            (void)!::write(ready[1], &answer, 1);
            if (answer != '1') {
                std::_Exit(1);
            }
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        char answer = 0;
        if (holder_ < 0 || ::read(ready[0], &answer, 1) != 1) {
            answer = 'f';
        }
        ::close(ready[0]);
        if (answer == 'n') {
            why_ = "no mount namespace of its own can be made here";
        } else if (answer == 'm') {
            why_ = "the loop device cannot be mounted here";
        } else if (answer != '1') {
            why_ = "the process that holds the mount did not start";
        } else {
            inside_ = point;
            root_ = fs::path("/proc/" + std::to_string(holder_) + "/root") / point.substr(1);
        }
    }

    ~SmallDisk() {
        if (holder_ > 0) {
            ::kill(holder_, SIGKILL);
            ::waitpid(holder_, nullptr, 0);
        }
    }

    bool ready() const { return !root_.empty(); }
    const std::string& why() const { return why_; }
    // The file system's top folder, as this process reaches it.
    const fs::path& root() const { return root_; }
    // The same folder as a process in the disk's namespace reaches it.
    const fs::path& inside() const { return inside_; }

    // Moves the calling process (a new one) into the disk's namespace. Its folders of its own
    // first, should a thread of a sanitizer's run time share them.
    bool enter() const {
        const int space =
            ::open(("/proc/" + std::to_string(holder_) + "/ns/mnt").c_str(), O_RDONLY | O_CLOEXEC);
        return space >= 0 && ::unshare(CLONE_FS) == 0 && ::setns(space, CLONE_NEWNS) == 0;
    }

    uint64_t freeBytes() const {
        struct statvfs status {};
        ::statvfs(root_.c_str(), &status);
        return uint64_t{status.f_bavail} * status.f_frsize;
    }

  private:
    pid_t holder_ = -1;
    fs::path root_;
    fs::path inside_;
    std::string why_;
};

// Writes zeros until `bytes` are written or the disk is full.
void fill(const std::string& path, uint64_t bytes) {
    std::ofstream out(path, std::ios::binary);
    const std::vector<char> block(4096, 0);
    for (uint64_t left = bytes; left > 0 && out;) {
        const size_t part = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
        out.write(block.data(), static_cast<std::streamsize>(part));
        left -= part;
    }
}

struct DiskCase {
    const char* name;
    size_t oldBytes;
    bool reserves; // the disk can reserve room (fallocate)
};

void PrintTo(const DiskCase& row, std::ostream* out) {
    *out << row.name;
}

class FullSmallDisk : public testing::TestWithParam<DiskCase> {};

TEST_P(FullSmallDisk, ALinkedFileEndsWithTheOldContentsOrTheNewNeverCutShort) {
    TempFolder folder;
    SmallDisk disk(folder, 2048, GetParam().reserves);
    if (!disk.ready()) {
        GTEST_SKIP() << disk.why();
    }
    const fs::path root = disk.root();
    const std::string out = (root / "out.wav").string();
    const std::string other = (root / "other.wav").string();
    const std::string filler = (root / "filler").string();
    const std::string target = (disk.inside() / "out.wav").string();
    {
        // The point of this disk: whether it can reserve room.
        const std::string probe = (root / "probe").string();
        const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const int reserved = ::fallocate(fd, 0, 0, 4096);
        const int error = errno;
        ::close(fd);
        fs::remove(probe);
        if (GetParam().reserves) {
            ASSERT_EQ(reserved, 0) << "this disk cannot reserve room: " << std::strerror(error);
        } else {
            ASSERT_TRUE(reserved != 0 && error == EOPNOTSUPP) << "this disk can reserve room";
        }
    }
    const std::vector<std::string> arguments = {"tone",      "--wave", "sawtooth", "--freq", "330",
                                                "--seconds", "1",      "-o",       target};
    TempFolder scratch;
    std::vector<std::string> referenceArguments = arguments;
    referenceArguments.back() = scratch.file("reference.wav");
    ASSERT_EQ(runRender(referenceArguments).status, 0);
    const std::vector<uint8_t> newBytes = readBytes(scratch.file("reference.wav"));
    const std::vector<uint8_t> oldBytes(GetParam().oldBytes, 0x5A);

    // From a disk too full for the new file alone, through the levels where it fits but a copy
    // of the old contents does not, or where that fits but the grown file does not, to room
    // for everything.
    const uint64_t top = newBytes.size() + oldBytes.size() + newBytes.size() / 2 + 64 * 1024;
    int saved = 0;
    int refused = 0;
    for (uint64_t room = 0; room <= top; room += 2048) {
        fs::remove(out);
        fs::remove(other);
        fs::remove(filler);
        writeBytes(out, oldBytes);
        fs::create_hard_link(out, other);
        const uint64_t free = disk.freeBytes();
        fill(filler, free > room ? free - room : 0);
        const int64_t oldBlocks = allocationOf(out).blocks;
        const uint64_t left = disk.freeBytes();
        SCOPED_TRACE(testing::Message() << left << " bytes free");
        const RenderRun run = runRender(arguments, {}, [&] { return disk.enter(); });
        const std::vector<std::string> names = {"filler", "lost+found", "other.wav", "out.wav"};
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(root)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, names);
        if (run.status == 0) {
            ++saved;
            EXPECT_TRUE(readBytes(out) == newBytes);
            EXPECT_TRUE(readBytes(other) == newBytes);
        } else {
            ++refused;
            EXPECT_EQ(run.status, 1);
            // Told by the system, or by libsndfile where it wrote the new file.
            EXPECT_EQ(
                run.err.rfind("quavon-render: " + target + ": Error in writing to file. (", 0), 0u)
                << run.err;
            EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
            EXPECT_TRUE(readBytes(out) == oldBytes) << readBytes(out).size() << " bytes";
            EXPECT_TRUE(readBytes(other) == oldBytes);
            // Room reserved in many pieces gives the file's map of them a block of its own,
            // which stays with the file when they go again.
            const int64_t mapBlock = SmallDisk::blockBytes / 512;
            EXPECT_LE(allocationOf(out).blocks, oldBlocks + mapBlock)
                << "the room reserved for the new data is held";
        }
        if (testing::Test::HasFailure()) {
            break;
        }
    }
    // The levels spanned both outcomes.
    EXPECT_GT(saved, 0);
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(, FullSmallDisk,
                         testing::Values(DiskCase{"Growing", 40000, false},
                                         DiskCase{"Shrinking", 150000, false},
                                         DiskCase{"GrowingWhereRoomIsReserved", 40000, true},
                                         DiskCase{"ShrinkingWhereRoomIsReserved", 150000, true}),
                         [](const testing::TestParamInfo<DiskCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
