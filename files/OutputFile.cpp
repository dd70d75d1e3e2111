// SPDX-License-Identifier: MIT
#include "OutputFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Keeps hidden names well below the 255-byte limit of a name, whatever the target is called.
std::string stemOf(const std::string& path) {
    return std::filesystem::path(path).filename().string().substr(0, 64);
}

// Where a chain of symbolic links ends, also when that end does not exist (yet).
bool followLinks(std::string& path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return true;
        }
        std::array<char, 4096> text{};
        const ssize_t length = ::readlink(path.c_str(), text.data(), text.size() - 1);
        if (length < 0) {
            return false;
        }
        const std::string next(text.data(), static_cast<size_t>(length));
        path = next.front() == '/' ? next : folderOf(path) + "/" + next;
    }
    errno = ELOOP;
    return false;
}

mode_t currentUmask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr) {
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        }
        std::fclose(status);
        if (found) {
            return static_cast<mode_t>(mask);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

std::string randomSuffix() {
    std::random_device random;
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", random(), random());
    return text;
}

int bytesPerSample(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
        return 4;
    default:
        return 0;
    }
}

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t get32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= uint32_t{bytes[at + static_cast<size_t>(i)]} << (8 * i);
    }
    return value;
}

// A file in memory for libsndfile's virtual I/O.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;

    static sf_count_t length(void* self) {
        return static_cast<sf_count_t>(static_cast<MemoryFile*>(self)->bytes.size());
    }
    static sf_count_t seek(sf_count_t offset, int whence, void* self) {
        auto& file = *static_cast<MemoryFile*>(self);
        const sf_count_t base = whence == SEEK_SET   ? 0
                                : whence == SEEK_CUR ? file.position
                                                     : length(self);
        file.position = std::max<sf_count_t>(base + offset, 0);
        return file.position;
    }
    static sf_count_t read(void*, sf_count_t, void*) { return 0; }
    static sf_count_t write(const void* data, sf_count_t count, void* self) {
        auto& file = *static_cast<MemoryFile*>(self);
        const auto end = static_cast<size_t>(file.position + count);
        file.bytes.resize(std::max(file.bytes.size(), end));
        std::memcpy(file.bytes.data() + file.position, data, static_cast<size_t>(count));
        file.position += count;
        return count;
    }
    static sf_count_t tell(void* self) { return static_cast<MemoryFile*>(self)->position; }
};

// The header libsndfile writes for a file of `frames` frames, worked out before the first byte:
// its header for no frames with the lengths filled in. Empty if the lengths do not fit.
std::vector<uint8_t> headerFor(int format, int channels, int sampleRate, uint64_t frames) {
    SF_VIRTUAL_IO io{MemoryFile::length, MemoryFile::seek, MemoryFile::read, MemoryFile::write,
                     MemoryFile::tell};
    MemoryFile memory;
    {
        SndfileHandle empty(io, &memory, SFM_WRITE, format, channels, sampleRate);
        if (empty.rawHandle() == nullptr) {
            return {};
        }
    }
    std::vector<uint8_t>& header = memory.bytes;
    const uint64_t dataBytes =
        frames * static_cast<uint64_t>(channels) * static_cast<uint64_t>(bytesPerSample(format));
    // An odd data chunk is followed by a pad byte.
    const uint64_t riffLength = header.size() - 8 + dataBytes + (dataBytes & 1);
    if (header.size() < 20 || std::memcmp(header.data(), "RIFF", 4) != 0 ||
        riffLength > std::numeric_limits<uint32_t>::max() || frames > UINT32_MAX) {
        return {};
    }
    put32(header, 4, static_cast<uint32_t>(riffLength));
    bool data = false;
    for (size_t at = 12; at + 8 <= header.size();) {
        const uint32_t size = get32(header, at + 4);
        if (std::memcmp(&header[at], "fact", 4) == 0 && size >= 4) {
            put32(header, at + 8, static_cast<uint32_t>(frames));
        }
        if (std::memcmp(&header[at], "data", 4) == 0) {
            // The samples follow this chunk's head directly: it must be the header's last.
            data = at + 8 == header.size() && size == 0;
            put32(header, at + 4, static_cast<uint32_t>(dataBytes));
            break;
        }
        at += 8 + size + (size & 1);
    }
    return data ? header : std::vector<uint8_t>{};
}

// Writes all of data, waiting for a slow reader as long as nobody asks to stop.
bool writeAll(int fd, const uint8_t* data, size_t size, const std::function<bool()>& stop) {
    while (size > 0) {
        // Asked before every write: a signal can also cut a write short without failing it.
        if (stop && stop()) {
            errno = EINTR;
            return false;
        }
        const ssize_t done = ::write(fd, data, size);
        if (done > 0) {
            data += done;
            size -= static_cast<size_t>(done);
            continue;
        }
        if (done == 0) {
            errno = ENOSPC; // nothing taken, and nothing says it ever will be
            return false;
        }
        if (done < 0 && errno != EINTR && errno != EAGAIN) {
            return false;
        }
        if (done < 0 && errno == EAGAIN) {
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, 100);
        }
    }
    return true;
}

} // namespace

// libsndfile writing straight into a descriptor that cannot seek. The header went out first,
// whole; libsndfile's own header writes (at the start, and again when it closes) are dropped,
// and everything after the header is passed on in order.
struct OutputFile::Direct {
    int fd = -1;
    sf_count_t headerBytes = 0;
    sf_count_t expectedBytes = 0; // the whole file
    sf_count_t position = 0;      // where libsndfile believes it is
    sf_count_t length = 0;
    sf_count_t passedOn = 0; // bytes of the file that went out, the header included
    std::function<bool()> stop;
    int error = 0;

    static Direct& of(void* self) { return *static_cast<Direct*>(self); }
    static sf_count_t fileLength(void* self) { return of(self).length; }
    static sf_count_t seek(sf_count_t offset, int whence, void* self) {
        Direct& d = of(self);
        const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? d.position : d.length;
        d.position = std::max<sf_count_t>(base + offset, 0);
        return d.position;
    }
    static sf_count_t read(void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* self) { return of(self).position; }
    static sf_count_t write(const void* data, sf_count_t count, void* self) {
        Direct& d = of(self);
        const sf_count_t skip = std::clamp<sf_count_t>(d.headerBytes - d.position, 0, count);
        const sf_count_t from = d.position + skip;
        if (skip < count) {
            // A jump back into what is already out cannot be honoured.
            if (from != d.passedOn || !writeAll(d.fd, static_cast<const uint8_t*>(data) + skip,
                                                static_cast<size_t>(count - skip), d.stop)) {
                d.error = from != d.passedOn ? ESPIPE : errno;
                return 0;
            }
            d.passedOn += count - skip;
        }
        d.position += count;
        d.length = std::max(d.length, d.position);
        return count;
    }
};

OutputFile::OutputFile() = default;

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::fail(const std::string& reason) {
    reason_ = reason;
    return false;
}

bool OutputFile::failWithErrno() {
    return failWithErrno(errno);
}

bool OutputFile::failWithErrno(int error) {
    return fail(std::strerror(error));
}

bool OutputFile::open(const std::string& target, int format, int channels, int sampleRate,
                      uint64_t frames, std::function<bool()> stopRequested, int fd) {
    if (fd >= 0) {
        return openDirect(fd, false, format, channels, sampleRate, frames,
                          std::move(stopRequested));
    }
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            return failWithErrno(EISDIR);
        }
        if (!S_ISREG(status.st_mode)) {
            // A FIFO without a reader refuses at once instead of waiting for one.
            const int direct = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (direct < 0) {
                return failWithErrno();
            }
            return openDirect(direct, true, format, channels, sampleRate, frames,
                              std::move(stopRequested));
        }
        char* resolved = ::realpath(target.c_str(), nullptr);
        if (resolved == nullptr) {
            return failWithErrno();
        }
        target_ = resolved;
        std::free(resolved);
        // Renaming needs only the folder's permission; the file's own must be asked for.
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
            return failWithErrno();
        }
        way_ = status.st_nlink > 1 ? Way::intoLinkedFile : Way::replace;
    } else if (errno == ENOENT) {
        target_ = target;
        if (!followLinks(target_)) {
            return failWithErrno();
        }
        way_ = Way::replace;
    } else {
        return failWithErrno();
    }
    folder_ = folderOf(target_);
    if (!openTemporary(folder_, stemOf(target_))) {
        return false;
    }
    if (way_ == Way::replace && S_ISREG(status.st_mode)) {
        // Owner and group only where the user may give them; the mode in any case, after the
        // owner, since a change of owner clears the set-id bits.
        if (::fchown(fd_, status.st_uid, status.st_gid) != 0 &&
            ::fchown(fd_, static_cast<uid_t>(-1), status.st_gid) != 0) {
            // Neither is the user's to give: the file stays theirs, as a new one would.
        }
        if (::fchmod(fd_, status.st_mode & 07777) != 0) {
            return failWithErrno();
        }
    }
    sound_ = SndfileHandle(fd_, false, SFM_WRITE, format, channels, sampleRate);
    if (sound_.rawHandle() == nullptr) {
        return fail(sf_strerror(nullptr));
    }
    return true;
}

bool OutputFile::openTemporary(const std::string& folder, const std::string& name) {
    // The unnamed file gets its name through /proc/self/fd, so it needs /proc.
    if (::access("/proc/self/fd", X_OK) == 0) {
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            return true;
        }
        // Kernels and file systems without unnamed files answer with one of these.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return failWithErrno();
        }
    }
    std::string hidden = folder + "/." + name + ".XXXXXX.tmp";
    fd_ = ::mkostemps(hidden.data(), 4, O_CLOEXEC);
    if (fd_ < 0) {
        return failWithErrno();
    }
    named_ = hidden;
    // mkostemps makes the file private; a new file gets what any new file would.
    if (::fchmod(fd_, 0666 & ~currentUmask()) != 0) {
        return failWithErrno();
    }
    return true;
}

bool OutputFile::openDirect(int fd, bool owned, int format, int channels, int sampleRate,
                            uint64_t frames, std::function<bool()> stopRequested) {
    way_ = Way::direct;
    fd_ = fd;
    ownsFd_ = owned;
    const std::vector<uint8_t> header = headerFor(format, channels, sampleRate, frames);
    if (header.empty()) {
        return failWithErrno(EFBIG);
    }
    direct_ = std::make_unique<Direct>();
    direct_->fd = fd;
    direct_->stop = std::move(stopRequested);
    direct_->headerBytes = static_cast<sf_count_t>(header.size());
    direct_->expectedBytes = static_cast<sf_count_t>(8 + get32(header, 4));
    if (!writeAll(fd, header.data(), header.size(), direct_->stop)) {
        return failWithErrno();
    }
    direct_->passedOn = direct_->headerBytes;
    static SF_VIRTUAL_IO io{Direct::fileLength, Direct::seek, Direct::read, Direct::write,
                            Direct::tell};
    sound_ = SndfileHandle(io, direct_.get(), SFM_WRITE, format, channels, sampleRate);
    if (sound_.rawHandle() == nullptr) {
        return fail(sf_strerror(nullptr));
    }
    return true;
}

bool OutputFile::write(std::span<const int16_t> samples) {
    if (sound_.rawHandle() == nullptr) {
        return false;
    }
    const auto count = static_cast<sf_count_t>(samples.size());
    errno = 0;
    // A full disk shows only here, as a short count.
    if (sound_.write(samples.data(), count) != count) {
        if (direct_ && direct_->error != 0) {
            return failWithErrno(direct_->error);
        }
        return errno != 0 ? failWithErrno() : fail(sound_.strError());
    }
    return true;
}

bool OutputFile::commit() {
    if (sound_.rawHandle() == nullptr) {
        return false;
    }
    if (way_ == Way::direct) {
        sound_ = SndfileHandle(); // closing writes the pad byte after odd data
        if (direct_->error != 0) {
            return failWithErrno(direct_->error);
        }
        if (direct_->passedOn != direct_->expectedBytes) {
            return failWithErrno(EIO);
        }
        const int fd = fd_;
        fd_ = -1;
        return !ownsFd_ || ::close(fd) == 0 || failWithErrno();
    }
    if (!finishTemporary()) {
        return false;
    }
    return way_ == Way::replace ? nameTemporary() : copyIntoTarget();
}

bool OutputFile::finishTemporary() {
    // The header as it will stay, while a failure to write it can still be seen.
    sound_.command(SFC_UPDATE_HEADER_NOW, nullptr, 0);
    if (sound_.error() != SF_ERR_NO_ERROR) {
        return fail(sound_.strError());
    }
    sound_ = SndfileHandle();
    // On the disk before it gets the target's name, so that a crash cannot leave that name on
    // a file whose data never arrived.
    return ::fdatasync(fd_) == 0 || failWithErrno();
}

bool OutputFile::nameTemporary() {
    if (named_.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno != EEXIST) {
            return failWithErrno();
        }
        // A link cannot take the place of an existing name: the file gets a hidden name first
        // and is renamed over the target from there.
        for (int attempt = 0; attempt < 100 && named_.empty(); ++attempt) {
            const std::string hidden =
                folder_ + "/." + stemOf(target_) + "." + randomSuffix() + ".tmp";
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                named_ = hidden;
            } else if (errno != EEXIST) {
                return failWithErrno();
            }
        }
        if (named_.empty()) {
            return failWithErrno(EEXIST);
        }
    }
    if (::rename(named_.c_str(), target_.c_str()) != 0) {
        return failWithErrno();
    }
    named_.clear();
    return true;
}

bool OutputFile::copyIntoTarget() {
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        return failWithErrno();
    }
    const int out = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (out < 0) {
        return failWithErrno();
    }
    auto failed = [&] {
        const int error = errno;
        ::close(out);
        return failWithErrno(error);
    };
    // Room for all of it before the first old byte is overwritten, where the file system can
    // promise it; a full disk then stops the copy before it starts.
    if (::fallocate(out, 0, 0, status.st_size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
        return failed();
    }
    std::vector<uint8_t> block(1 << 20);
    for (off_t at = 0; at < status.st_size;) {
        const ssize_t got = ::pread(fd_, block.data(), block.size(), at);
        if (got <= 0) {
            errno = got == 0 ? EIO : errno;
            return failed();
        }
        for (ssize_t put = 0; put < got;) {
            const ssize_t done =
                ::pwrite(out, block.data() + put, static_cast<size_t>(got - put), at + put);
            if (done == 0) {
                errno = ENOSPC;
            }
            if ((done < 0 && errno != EINTR) || done == 0) {
                return failed();
            }
            put += std::max<ssize_t>(done, 0);
        }
        at += got;
    }
    if (::ftruncate(out, status.st_size) != 0 || ::fdatasync(out) != 0) {
        return failed();
    }
    return ::close(out) == 0 || failWithErrno();
}

void OutputFile::discard() {
    sound_ = SndfileHandle();
    if (fd_ >= 0 && ownsFd_) {
        ::close(fd_);
    }
    fd_ = -1;
    if (!named_.empty()) {
        ::unlink(named_.c_str());
        named_.clear();
    }
}
