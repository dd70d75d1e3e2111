// SPDX-License-Identifier: MIT
// A disk that is slow to write, for the tests of what happens while a job runs: write() to a
// file in the folder that QUAVON_TEST_SLOW_WRITE names takes 20 ms longer, until the writes to
// it have been held up 3 s in all. The first such write creates "<folder>.writing", so that a
// test knows the job now runs. Preloaded (LD_PRELOAD) into the program.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);

constexpr int delayMs = 20;
constexpr int heldUpInAllMs = 3000;
std::atomic<int> heldUpMs{0};

bool inTheFolder(int fd, const char* folder) {
    char target[4096];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(self.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return false;
    // An unnamed temporary file reads as "<folder>/#<inode> (deleted)".
    const std::string prefix = std::string(folder) + '/';
    return std::string(target, static_cast<size_t>(length)).compare(0, prefix.size(), prefix) == 0;
}

void holdUpIfInTheFolder(int fd) {
    const char* folder = std::getenv("QUAVON_TEST_SLOW_WRITE");
    if (!folder || !*folder || heldUpMs.load() >= heldUpInAllMs || !inTheFolder(fd, folder))
        return;
    if (heldUpMs.load() == 0) {
        const int marker = ::open((std::string(folder) + ".writing").c_str(),
                                  O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (marker >= 0)
            ::close(marker);
    }
    heldUpMs += delayMs;
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
}

} // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    holdUpIfInTheFolder(fd);
    static const WriteFunction next = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
    return next(fd, data, size);
}
