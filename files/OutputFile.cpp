// SPDX-License-Identifier: MIT
#include "OutputFile.h"

#include "FileReasons.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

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

bool pollWritable(int fd, const std::function<bool()>& stop) {
    pollfd ready{fd, POLLOUT, 0};
    ::poll(&ready, 1, 100);
    return !(stop && stop());
}

int stepHere(const std::function<int()>& step) {
    return step();
}

WriteWaits& writeWaits() {
    static WriteWaits waits{pollWritable, stepHere};
    return waits;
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
        if (errno != EINTR && errno != EAGAIN) {
            return false;
        }
        if (errno == EAGAIN && !writeWaits().writable(fd, stop)) {
            errno = EINTR;
            return false;
        }
    }
    return true;
}

} // namespace

bool syncData(int fd) {
    const int error = writeWaits().slowStep([fd] { return ::fdatasync(fd) == 0 ? 0 : errno; });
    errno = error;
    return error == 0;
}

void setWriteWaits(WriteWaits waits) {
    writeWaits().writable = waits.writable ? std::move(waits.writable) : pollWritable;
    writeWaits().slowStep = waits.slowStep ? std::move(waits.slowStep) : stepHere;
}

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
    stop_ = stopRequested;
    if (!replacement_.open(target)) {
        return fail(replacement_.reason());
    }
    if (replacement_.direct()) {
        return openDirect(replacement_.releaseDirect(), true, format, channels, sampleRate, frames,
                          std::move(stopRequested));
    }
    sound_ =
        SndfileHandle(replacement_.temporary(), false, SFM_WRITE, format, channels, sampleRate);
    if (sound_.rawHandle() == nullptr) {
        return fail(sf_strerror(nullptr));
    }
    return true;
}

bool OutputFile::openDirect(int fd, bool owned, int format, int channels, int sampleRate,
                            uint64_t frames, std::function<bool()> stopRequested) {
    fd_ = fd;
    ownsFd_ = owned;
    // Only a WAV header can be worked out before the first byte; FLAC and AIFF go back to it.
    const int container = format & SF_FORMAT_TYPEMASK;
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) {
        return fail(FileReason::onlyWavDirect);
    }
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
    if (direct_) {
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
    return finishTemporary() && (replacement_.commit(stop_) || fail(replacement_.reason()));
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
    return syncData(replacement_.temporary()) || failWithErrno();
}

void OutputFile::discard() {
    sound_ = SndfileHandle();
    if (fd_ >= 0 && ownsFd_) {
        ::close(fd_);
    }
    fd_ = -1;
}
