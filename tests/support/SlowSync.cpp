// SPDX-License-Identifier: MIT
// A disk that is slow to sync, for the tests of what happens while a job completes its file:
// fsync() and fdatasync() of a file in the folder that QUAVON_TEST_SLOW_SYNC names take 1.5 s
// longer. The first such sync creates "<folder>.syncing" before it waits, so that a test knows
// the job now stands in its final sync. Preloaded (LD_PRELOAD) into the program.

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using SyncFunction = int (*)(int);

void stallIfInTheFolder(int fd) {
    const char* folder = std::getenv("QUAVON_TEST_SLOW_SYNC");
    if (!folder || !*folder)
        return;
    char target[4096];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(self.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return;
    // An unnamed temporary file reads as "<folder>/#<inode> (deleted)".
    const std::string prefix = std::string(folder) + '/';
    if (std::string(target, static_cast<size_t>(length)).compare(0, prefix.size(), prefix) != 0)
        return;
    const int marker =
        ::open((std::string(folder) + ".syncing").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (marker >= 0)
        ::close(marker);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
}

SyncFunction next(const char* name) {
    return reinterpret_cast<SyncFunction>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd) {
    stallIfInTheFolder(fd);
    static const SyncFunction sync = next("fsync");
    return sync(fd);
}

extern "C" int fdatasync(int fd) {
    stallIfInTheFolder(fd);
    static const SyncFunction sync = next("fdatasync");
    return sync(fd);
}
