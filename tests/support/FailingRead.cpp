// SPDX-License-Identifier: MIT
// A file that cannot be read past a point, as on a disk going bad or a stick pulled out: reads
// of the file that QUAVON_TEST_FAILING_READ names fail with EIO once they reach the byte offset
// QUAVON_TEST_FAILING_READ_FROM; with QUAVON_TEST_FAILING_READ_AS=end they find the file's end
// there instead, as when another program has cut it. Preloaded (LD_PRELOAD) into the program,
// or linked into a test program.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);

bool failsHere(int fd, size_t count) {
    const char* file = std::getenv("QUAVON_TEST_FAILING_READ");
    const char* from = std::getenv("QUAVON_TEST_FAILING_READ_FROM");
    if (!file || !from)
        return false;
    char target[4096];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(self.c_str(), target, sizeof target - 1);
    if (length <= 0 || std::string(target, static_cast<size_t>(length)) != file)
        return false;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    return at >= 0 &&
           static_cast<unsigned long long>(at) + count > std::strtoull(from, nullptr, 10);
}

} // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    static const auto next = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    if (failsHere(fd, count)) {
        const char* as = std::getenv("QUAVON_TEST_FAILING_READ_AS");
        if (as && std::strcmp(as, "end") == 0)
            return 0;
        errno = EIO;
        return -1;
    }
    return next(fd, buffer, count);
}
