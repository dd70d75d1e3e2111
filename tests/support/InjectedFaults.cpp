// SPDX-License-Identifier: MIT
// A disk that fails on command, for the tests of what a failure at each step of a save leaves
// behind. Preloaded (LD_PRELOAD) into the program. Only calls on files in the folder that
// QUAVON_TEST_FAULT_FOLDER names count (unnamed files in it too); QUAVON_TEST_FAULT says which
// calls fail and how, as a list of faults separated by commas:
//
//   CALL:N:ERROR        the N-th such call fails with ERROR (EIO, ENOSPC, EDQUOT, EOPNOTSUPP)
//   CALL:N:ERROR:after  so does every later one
//   CALL:N:pause        the N-th call waits, before it runs, while "<folder>.paused" exists
//                       (made when the wait begins), so that a test can act meanwhile
//   CALL:N:slow[:after] the N-th call (and every later one) takes 20 ms longer, as on a slow disk
//
// CALL is read, write, pwrite, fdatasync, fsync, ftruncate, fallocate or close. Of the reads only
// those of 4096 bytes or more count, the samples rather than the small reads of a header. A
// failing close closes the descriptor all the same, as Linux does. The first time the list's last
// fault strikes, the file that QUAVON_TEST_FAULT_FIRED names is made, so that a test can tell a
// fault that never came.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Call { read, write, pwrite, fdatasync, fsync, ftruncate, fallocate, close, count };

constexpr const char* callNames[] = {"read",  "write",     "pwrite",    "fdatasync",
                                     "fsync", "ftruncate", "fallocate", "close"};

constexpr int pause = 0;
constexpr int slow = -1;

struct Fault {
    Call call = Call::count;
    long nth = 0;
    int error = pause; // an errno, pause or slow
    bool after = false;
};

int errorNamed(std::string_view name) {
    if (name == "EIO")
        return EIO;
    if (name == "ENOSPC")
        return ENOSPC;
    if (name == "EDQUOT")
        return EDQUOT;
    if (name == "EOPNOTSUPP")
        return EOPNOTSUPP;
    return -2;
}

Fault parse(std::string_view rest) {
    Fault fault;
    auto field = [&] {
        const size_t colon = rest.find(':');
        const std::string_view part = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        return part;
    };
    const std::string_view call = field();
    const std::string nth(field());
    const std::string_view action = field();
    fault.after = field() == "after";
    fault.nth = std::atol(nth.c_str());
    fault.error = action == "pause" ? pause : action == "slow" ? slow : errorNamed(action);
    for (int i = 0; i < static_cast<int>(Call::count); ++i)
        if (call == callNames[i])
            fault.call = static_cast<Call>(i);
    if (fault.error < slow || fault.nth < 1)
        fault.call = Call::count;
    return fault;
}

constexpr size_t maxFaults = 4;

struct Faults {
    Fault list[maxFaults];
    size_t count = 0;
};

const Faults& faults() {
    static const Faults parsed = [] {
        Faults all;
        const char* text = std::getenv("QUAVON_TEST_FAULT");
        for (std::string_view rest = text ? text : ""; !rest.empty() && all.count < maxFaults;) {
            const size_t comma = rest.find(',');
            all.list[all.count++] = parse(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        return all;
    }();
    return parsed;
}

std::atomic<long> calls[static_cast<int>(Call::count)];

template <typename Function> Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool inTheFolder(int fd) {
    const char* folder = std::getenv("QUAVON_TEST_FAULT_FOLDER");
    if (!folder || !*folder || fd < 0)
        return false;
    char target[4096];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(self.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return false;
    // An unnamed file reads as "<folder>/#<inode> (deleted)".
    const std::string prefix = std::string(folder) + '/';
    return std::string_view(target, static_cast<size_t>(length)).starts_with(prefix);
}

void markFired() {
    static std::atomic<bool> fired{false};
    const char* marker = std::getenv("QUAVON_TEST_FAULT_FIRED");
    if (marker && !fired.exchange(true)) {
        using Open = int (*)(const char*, int, ...);
        using Close = int (*)(int);
        static const Open open = next<Open>("open");
        static const Close close = next<Close>("close");
        const int fd = open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
            close(fd);
    }
}

void waitWhilePaused() {
    const std::string marker = std::string(std::getenv("QUAVON_TEST_FAULT_FOLDER")) + ".paused";
    using Open = int (*)(const char*, int, ...);
    using Close = int (*)(int);
    static const Open open = next<Open>("open");
    static const Close close = next<Close>("close");
    const int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        close(fd);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    struct stat status {};
    while (::stat(marker.c_str(), &status) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The error this call on fd is to fail with, or 0 to let it run.
int strikes(Call call, int fd) {
    const Faults& all = faults();
    bool counted = false;
    long n = 0;
    for (size_t i = 0; i < all.count; ++i) {
        const Fault& f = all.list[i];
        if (f.call != call)
            continue;
        if (!counted) {
            if (!inTheFolder(fd))
                return 0;
            n = ++calls[static_cast<int>(call)];
            counted = true;
        }
        if (n != f.nth && !(f.after && n > f.nth))
            continue;
        if (i + 1 == all.count)
            markFired();
        if (f.error == pause) {
            waitWhilePaused();
            return 0;
        }
        if (f.error == slow) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return 0;
        }
        return f.error;
    }
    return 0;
}

} // namespace

extern "C" ssize_t read(int fd, void* data, size_t size) {
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    if (const int error = size >= 4096 ? strikes(Call::read, fd) : 0) {
        errno = error;
        return -1;
    }
    return real(fd, data, size);
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (const int error = strikes(Call::write, fd)) {
        errno = error;
        return -1;
    }
    return real(fd, data, size);
}

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (const int error = strikes(Call::pwrite, fd)) {
        errno = error;
        return -1;
    }
    return real(fd, data, size, at);
}

extern "C" ssize_t pwrite64(int fd, const void* data, size_t size, off_t at) {
    return pwrite(fd, data, size, at);
}

extern "C" int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    if (const int error = strikes(Call::fdatasync, fd)) {
        errno = error;
        return -1;
    }
    return real(fd);
}

extern "C" int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    if (const int error = strikes(Call::fsync, fd)) {
        errno = error;
        return -1;
    }
    return real(fd);
}

extern "C" int ftruncate(int fd, off_t length) {
    static const auto real = next<int (*)(int, off_t)>("ftruncate");
    if (const int error = strikes(Call::ftruncate, fd)) {
        errno = error;
        return -1;
    }
    return real(fd, length);
}

extern "C" int ftruncate64(int fd, off_t length) {
    return ftruncate(fd, length);
}

extern "C" int fallocate(int fd, int mode, off_t at, off_t length) {
    static const auto real = next<int (*)(int, int, off_t, off_t)>("fallocate");
    if (const int error = strikes(Call::fallocate, fd)) {
        errno = error;
        return -1;
    }
    return real(fd, mode, at, length);
}

extern "C" int fallocate64(int fd, int mode, off_t at, off_t length) {
    return fallocate(fd, mode, at, length);
}

extern "C" int close(int fd) {
    static const auto real = next<int (*)(int)>("close");
    const int error = strikes(Call::close, fd);
    const int result = real(fd);
    if (error) {
        errno = error;
        return -1;
    }
    return result;
}
