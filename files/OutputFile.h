// SPDX-License-Identifier: MIT
#pragma once

#include "FileReplacement.h"

#include <sndfile.hh>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

// A sound file being written to a target path, so that a failure never costs what was there:
//
// - A missing target or a regular file is written into an unnamed file in the target's folder
//   (O_TMPFILE), which gets its name only when complete, in one step; where the file system
//   has no unnamed files, a hidden named one takes its place and is removed on failure. A
//   replaced file's mode, and its owner and group where permitted, carry over. A target the
//   user may not write is refused.
// - A regular file with more than one name (hard links) keeps its inode: the new file is written
//   completely aside first, and only then copied over the old contents, which are kept aside
//   until the copy is through (FileReplacement.h).
// - Anything else (a FIFO, a character device, standard output) is written directly, with a
//   header that is right from the first byte, since the number of frames is known beforehand.
// - A symbolic link is followed, by the kernel, also when it dangles: the file it names is
//   created.
class OutputFile {
  public:
    OutputFile();
    ~OutputFile(); // discards what is not committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // A file of `frames` frames of `format`, `channels` and `sampleRate` at target; fd >= 0
    // writes to that open descriptor directly instead (standard output). stopRequested, if set,
    // is asked whenever a write would wait; true fails the write.
    bool open(const std::string& target, int format, int channels, int sampleRate, uint64_t frames,
              std::function<bool()> stopRequested = {}, int fd = -1);
    bool write(std::span<const int16_t> samples);
    // Completes the file and puts it in place of the target.
    bool commit();

    // Why the last step failed, as the system or libsndfile put it.
    const std::string& reason() const { return reason_; }

  private:
    struct Direct;

    bool fail(const std::string& reason);
    bool failWithErrno();
    bool failWithErrno(int error);
    bool openDirect(int fd, bool owned, int format, int channels, int sampleRate, uint64_t frames,
                    std::function<bool()> stopRequested);
    bool finishTemporary();
    void discard();

    FileReplacement replacement_; // unless written directly
    std::function<bool()> stop_;
    int fd_ = -1;         // the direct target
    bool ownsFd_ = true;  // false for a descriptor handed in
    SndfileHandle sound_; // libsndfile over the new file or the direct target
    std::unique_ptr<Direct> direct_;
    std::string reason_;
};
