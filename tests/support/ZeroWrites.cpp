// SPDX-License-Identifier: MIT
// Writes that take no bytes, as POSIX allows a write to return: while QUAVON_TEST_ZERO_WRITES is
// set, every pwrite() and every write() into a FIFO or pipe returns 0 and writes nothing. The
// descriptors 0 to 2 are left alone. Linked into a test program.

#include <cstdlib>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool zeroWrites() {
    return std::getenv("QUAVON_TEST_ZERO_WRITES") != nullptr;
}

template <typename Function> Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    struct stat status {};
    if (fd > 2 && zeroWrites() && ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode))
        return 0;
    return real(fd, data, size);
}

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (fd > 2 && zeroWrites())
        return 0;
    return real(fd, data, size, at);
}
