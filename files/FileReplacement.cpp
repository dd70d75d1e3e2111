// SPDX-License-Identifier: MIT
#include "FileReplacement.h"

#include "FileReasons.h"
#include "OutputFile.h" // syncData

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool haveProc() {
    return ::access("/proc/self/fd", X_OK) == 0;
}

// The name through which the kernel reaches an open file itself, whatever its names now are.
std::string procPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

struct FolderAndName {
    std::string folder;
    std::string name;
};

FolderAndName split(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Keeps hidden names well below the 255-byte limit of a name, whatever the target is called.
std::string stemOf(const std::string& name) {
    return name.substr(0, 64);
}

std::string randomLetters() {
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string text(6, ' ');
    for (char& c : text) {
        c = letters[random() % (sizeof letters - 1)];
    }
    return text;
}

bool sameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The empty file that open(O_CREAT) with mode 0 has just made at the end of a link.
bool isPlaceholder(const struct stat& status) {
    return S_ISREG(status.st_mode) && status.st_size == 0 && (status.st_mode & 07777) == 0 &&
           status.st_nlink == 1 && status.st_uid == ::geteuid();
}

// Copies size bytes from the start of one file to the start of another; false with errno set.
bool copyRange(int from, int to, off_t size) {
    std::vector<char> block(static_cast<size_t>(std::clamp<off_t>(size, 1, 1 << 20)));
    for (off_t at = 0; at < size;) {
        const size_t want = static_cast<size_t>(std::min<off_t>(size - at, block.size()));
        const ssize_t got = ::pread(from, block.data(), want, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            errno = got == 0 ? EIO : errno; // shorter than it said
            return false;
        }
        for (ssize_t put = 0; put < got;) {
            const ssize_t done =
                ::pwrite(to, block.data() + put, static_cast<size_t>(got - put), at + put);
            if (done < 0 && errno == EINTR) {
                continue;
            }
            if (done <= 0) {
                errno = done == 0 ? ENOSPC : errno; // a write that takes nothing: a full disk
                return false;
            }
            put += done;
        }
        at += got;
    }
    return true;
}

} // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        reset(other.release());
    }
    return *this;
}

int Descriptor::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Descriptor::reset(int fd) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

FileReplacement::~FileReplacement() {
    discard();
}

bool FileReplacement::fail(const std::string& reason) {
    reason_ = reason;
    return false;
}

bool FileReplacement::failWithErrno() {
    return failWithErrno(errno);
}

bool FileReplacement::failWithErrno(int error) {
    fail(std::strerror(error));
    errno = error; // for a caller that weighs it
    return false;
}

bool FileReplacement::open(const std::string& path) {
    // Each pass looks once; another only when something appeared at the path between two looks.
    for (int pass = 0; pass < 4; ++pass) {
        // Opening for writing asks the file's own permission, which a rename would not need. A
        // FIFO without a reader refuses at once instead of waiting for one.
        Descriptor file(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (file) {
            return take(path, std::move(file));
        }
        if (errno != ENOENT) {
            return failWithErrno();
        }
        // Nothing there, or a link to nothing.
        const FolderAndName at = split(path);
        if (at.name.empty()) {
            return failWithErrno(ENOENT);
        }
        Descriptor folder(::open(at.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder) {
            return failWithErrno();
        }
        struct stat entry {};
        if (::fstatat(folder.get(), at.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                return failWithErrno();
            }
            folder_ = std::move(folder);
            name_ = at.name;
            return makeTemporary(".tmp", temporary_, hidden_);
        }
        if (S_ISLNK(entry.st_mode)) {
            // A dangling link: the kernel follows it to where the file goes, making an empty
            // file there, which goes again at once; the new file takes its name when complete.
            Descriptor made(::openat(folder.get(), at.name.c_str(),
                                     O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
            if (!made) {
                return failWithErrno();
            }
            struct stat status {};
            if (::fstat(made.get(), &status) != 0) {
                return failWithErrno();
            }
            if (!isPlaceholder(status)) {
                return take(path, std::move(made)); // the link's file appeared meanwhile
            }
            if (!locate(path, made.get())) {
                return false;
            }
            if (::unlinkat(folder_.get(), name_.c_str(), 0) != 0) {
                return failWithErrno();
            }
            return makeTemporary(".tmp", temporary_, hidden_);
        }
    }
    return failWithErrno(EAGAIN);
}

bool FileReplacement::take(const std::string& path, Descriptor file) {
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        return failWithErrno();
    }
    target_ = std::move(file);
    if (!S_ISREG(status.st_mode)) {
        direct_ = true;
        return true;
    }
    replacing_ = true;
    return locate(path, target_.get()) && makeTemporary(".tmp", temporary_, hidden_) &&
           carryOverOwnerAndMode();
}

// Finds the folder and the name in it of the open file fd: where the path says, or where the
// kernel says the file is when the path ends in a link. Either must name fd's own inode.
bool FileReplacement::locate(const std::string& path, int fd) {
    struct stat file {};
    if (::fstat(fd, &file) != 0) {
        return failWithErrno();
    }
    auto namesTheFile = [&](const std::string& candidate) {
        const FolderAndName at = split(candidate);
        Descriptor folder(::open(at.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat entry {};
        if (!folder || at.name.empty() ||
            ::fstatat(folder.get(), at.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameInode(entry, file)) {
            return false;
        }
        folder_ = std::move(folder);
        name_ = at.name;
        return true;
    };
    if (namesTheFile(path)) {
        return true;
    }
    std::string resolved;
    if (haveProc()) {
        std::array<char, 4096> text{};
        const ssize_t length = ::readlink(procPath(fd).c_str(), text.data(), text.size() - 1);
        if (length > 0) {
            resolved.assign(text.data(), static_cast<size_t>(length));
        }
    } else if (char* real = ::realpath(path.c_str(), nullptr)) {
        resolved = real;
        std::free(real);
    }
    if (!resolved.empty() && namesTheFile(resolved)) {
        return true;
    }
    return fail(FileReason::replacedWhileOpened);
}

bool FileReplacement::carryOverOwnerAndMode() {
    struct stat status {};
    if (::fstat(target_.get(), &status) != 0) {
        return failWithErrno();
    }
    // Owner and group only where the user may give them; the mode in any case, after the owner,
    // since a change of owner clears the set-id bits.
    if (::fchown(temporary_.get(), status.st_uid, status.st_gid) != 0 &&
        ::fchown(temporary_.get(), static_cast<uid_t>(-1), status.st_gid) != 0) {
        // Neither is the user's to give: the file stays theirs, as a new one would.
    }
    return ::fchmod(temporary_.get(), status.st_mode & 07777) == 0 || failWithErrno();
}

bool FileReplacement::makeTemporary(const char* suffix, Descriptor& file, std::string& hidden) {
    // An unnamed file gets its name through /proc/self/fd, so it needs /proc. It gets the mode of
    // any new file, as the named one does.
    if (haveProc()) {
        file.reset(::openat(folder_.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
        if (file) {
            return true;
        }
        // Kernels and file systems without unnamed files answer with one of these.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return failWithErrno();
        }
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = "." + stemOf(name_) + "." + randomLetters() + suffix;
        file.reset(
            ::openat(folder_.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (file) {
            hidden = name;
            return true;
        }
        if (errno != EEXIST) {
            return failWithErrno();
        }
    }
    return failWithErrno(EEXIST);
}

// Gives the unnamed file fd a hidden name of its own in the folder.
bool FileReplacement::linkHidden(int fd, const char* suffix, std::string& hidden) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = "." + stemOf(name_) + "." + randomLetters() + suffix;
        if (::linkat(AT_FDCWD, procPath(fd).c_str(), folder_.get(), name.c_str(),
                     AT_SYMLINK_FOLLOW) == 0) {
            hidden = name;
            return true;
        }
        if (errno != EEXIST) {
            return failWithErrno();
        }
    }
    return failWithErrno(EEXIST);
}

bool FileReplacement::commit(const std::function<bool()>& stop) {
    if (replacing_) {
        struct stat status {};
        if (::fstat(target_.get(), &status) != 0) {
            return failWithErrno();
        }
        // Counted now: a name may have been added or taken away while the new file was written.
        if (status.st_nlink > 1) {
            return copyIntoTarget(stop);
        }
    }
    return giveName();
}

bool FileReplacement::giveName() {
    if (hidden_.empty()) {
        if (!replacing_) {
            if (::linkat(AT_FDCWD, procPath(temporary_.get()).c_str(), folder_.get(), name_.c_str(),
                         AT_SYMLINK_FOLLOW) == 0) {
                return true;
            }
            if (errno != EEXIST) {
                return failWithErrno();
            }
        }
        // A link cannot take the place of an existing name: the file gets a hidden name first
        // and is renamed over the target from there.
        if (!linkHidden(temporary_.get(), ".tmp", hidden_)) {
            return false;
        }
    }
    if (::renameat(folder_.get(), hidden_.c_str(), folder_.get(), name_.c_str()) != 0) {
        return failWithErrno();
    }
    hidden_.clear();
    return true;
}

// The copy into a file with more names: every name sees the new data, and the inode stays.
bool FileReplacement::copyIntoTarget(const std::function<bool()>& stop) {
    // The very file that was opened, once more, now for reading too, so that its old contents
    // can be kept aside.
    Descriptor out(openTargetToRead());
    if (!out) {
        return false;
    }
    // Another job copying into the same file finishes first, so that the file ends as one job's
    // output. A file system without locks copies without one.
    while (::flock(out.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS) {
                break;
            }
            return failWithErrno();
        }
        if (stop && stop()) {
            return failWithErrno(EINTR);
        }
        ::poll(nullptr, 0, 5);
    }
    struct stat fresh {};
    struct stat old {};
    if (::fstat(temporary_.get(), &fresh) != 0 || ::fstat(out.get(), &old) != 0) {
        return failWithErrno();
    }
    const off_t newSize = fresh.st_size;
    const off_t oldSize = old.st_size;

    // Room for all of it, where the file system can promise it: a full disk then stops the copy
    // before it starts.
    int reserve = 0;
    do {
        reserve = newSize > 0 ? ::fallocate(out.get(), FALLOC_FL_KEEP_SIZE, 0, newSize) : 0;
    } while (reserve != 0 && errno == EINTR);
    // Every way out that leaves the old contents in place gives the room back: a cut to the old
    // length, also where the length does not change, frees what was reserved beyond the end.
    auto giveBackRoom = [&] {
        const int error = errno;
        (void)!::ftruncate(out.get(), oldSize);
        errno = error;
    };
    if (reserve != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
        giveBackRoom(); // a reservation that failed half way may hold some
        return failWithErrno();
    }

    // The old contents aside, in an unnamed file beside the target, synced so that they stay
    // readable, before the first old byte is overwritten: a failure half way is undone from
    // them. Where they cannot be kept (no room for them), nothing is overwritten.
    Descriptor aside;
    std::string hiddenAside;
    if (!makeTemporary(".old", aside, hiddenAside)) {
        giveBackRoom();
        return false;
    }
    auto dropAside = [&] {
        if (!hiddenAside.empty()) {
            ::unlinkat(folder_.get(), hiddenAside.c_str(), 0);
        }
    };
    if (!copyRange(out.get(), aside.get(), oldSize) || !syncData(aside.get())) {
        const int error = errno;
        dropAside();
        giveBackRoom();
        return failWithErrno(error);
    }

    // Shorter first, so that a failure of that step changes nothing, and the new data is never
    // followed by the old tail.
    std::string failure;
    if (newSize < oldSize && ::ftruncate(out.get(), newSize) != 0) {
        failure = std::strerror(errno);
    } else if (!copyRange(temporary_.get(), out.get(), newSize) || !syncData(out.get())) {
        failure = std::strerror(errno);
    }
    if (failure.empty()) {
        dropAside();
        return true; // synced: a failing close after this changes nothing on the disk
    }
    return fail(putBack(out.get(), aside.get(), oldSize, hiddenAside, failure));
}

// The opened target once more, for reading and writing: through /proc, or where there is none
// by its name in its folder, which must still be the same file.
int FileReplacement::openTargetToRead() {
    if (haveProc()) {
        const int fd = ::open(procPath(target_.get()).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            failWithErrno();
        }
        return fd;
    }
    Descriptor fd(
        ::openat(folder_.get(), name_.c_str(), O_RDWR | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    struct stat now {};
    if (!fd || ::fstat(fd.get(), &now) != 0 || ::fstat(target_.get(), &opened) != 0) {
        failWithErrno();
        return -1;
    }
    if (!sameInode(now, opened)) {
        fail(FileReason::replacedWhileWritten);
        return -1;
    }
    return fd.release();
}

// Writes the old contents back after a copy that failed for `failure`, and gives the reason of
// the whole: `failure`, and where the old contents cannot be written back either, what became of
// them: they are given a name beside the file then, so that they are not lost with the program.
std::string FileReplacement::putBack(int out, int aside, off_t size, const std::string& hiddenAside,
                                     const std::string& failure) {
    if (copyRange(aside, out, size) && ::ftruncate(out, size) == 0 && syncData(out)) {
        if (!hiddenAside.empty()) {
            ::unlinkat(folder_.get(), hiddenAside.c_str(), 0);
        }
        return failure;
    }
    const std::string why = std::strerror(errno);
    std::string kept;
    for (int n = 0; n < 100 && kept.empty(); ++n) {
        const std::string name = name_ + ".old" + (n == 0 ? "" : "." + std::to_string(n));
        const bool named = hiddenAside.empty()
                               ? ::linkat(AT_FDCWD, procPath(aside).c_str(), folder_.get(),
                                          name.c_str(), AT_SYMLINK_FOLLOW) == 0
                               : ::renameat2(folder_.get(), hiddenAside.c_str(), folder_.get(),
                                             name.c_str(), RENAME_NOREPLACE) == 0;
        if (named) {
            kept = name;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (kept.empty()) {
        if (!hiddenAside.empty()) {
            kept = hiddenAside;
        } else {
            return filledIn(FileReason::oldContentsLost, {failure, why});
        }
    }
    return filledIn(FileReason::oldContentsKept, {failure, why, kept});
}

void FileReplacement::discard() {
    temporary_.reset();
    if (!hidden_.empty()) {
        ::unlinkat(folder_.get(), hidden_.c_str(), 0);
        hidden_.clear();
    }
}
