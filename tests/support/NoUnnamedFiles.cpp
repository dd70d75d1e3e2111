// SPDX-License-Identifier: MIT
// A file system without unnamed temporary files, for the tests of the named fallback: while
// QUAVON_TEST_NO_UNNAMED_FILES is set, open() and openat() with O_TMPFILE fail with EOPNOTSUPP,
// as they do on such a file system. Linked into a test program, or preloaded (LD_PRELOAD) into
// another.

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

#include <dlfcn.h>
#include <fcntl.h>

namespace {

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);

bool refused(int flags) {
    if ((flags & O_TMPFILE) == O_TMPFILE && std::getenv("QUAVON_TEST_NO_UNNAMED_FILES")) {
        errno = EOPNOTSUPP;
        return true;
    }
    return false;
}

int forward(const char* name, const char* path, int flags, mode_t mode) {
    if (refused(flags)) {
        return -1;
    }
    static OpenFunction open = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, name));
    return open(path, flags, mode);
}

int forwardAt(const char* name, int folder, const char* path, int flags, mode_t mode) {
    if (refused(flags)) {
        return -1;
    }
    static OpenAtFunction openat = reinterpret_cast<OpenAtFunction>(dlsym(RTLD_NEXT, name));
    return openat(folder, path, flags, mode);
}

mode_t modeArgument(int flags, va_list arguments) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return forward("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return forward("open64", path, flags, mode);
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return forwardAt("openat", folder, path, flags, mode);
}

extern "C" int openat64(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return forwardAt("openat64", folder, path, flags, mode);
}
