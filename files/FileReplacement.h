// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

// A file descriptor that closes itself.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1); // a failing close is not looked at

  private:
    int fd_ = -1;
};

// A new regular file that takes the place of what stands at a path once it is complete.
//
// The path is walked once, by the kernel as it opens it, so that the system's protections of
// links (fs.protected_symlinks) apply; every later step works on what that walk found, through
// descriptors and names relative to the folder's descriptor, never on the path again:
// - A regular file keeps its mode and, where the user may give them, its owner and group, taken
//   from the file that was opened. With one name it is replaced by a rename of the new file over
//   that name. With more names (hard links) the new file is copied into the opened file under a
//   lock, with the old contents kept aside first, so that a failed copy can be put back; where
//   they cannot be kept, the file is not touched.
// - A FIFO or a device is not replaced: it is handed back to be written directly.
// - A missing file, also the one a dangling link names, is created by giving the new file its
//   name in one step.
class FileReplacement {
  public:
    FileReplacement() = default;
    ~FileReplacement(); // discards what is not committed
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Opens what stands at path, and the new file in its folder. A FIFO without a reader is
    // refused at once.
    bool open(const std::string& path);
    // After open: a FIFO or a device, to be written directly; releaseDirect hands its descriptor
    // over.
    bool direct() const { return direct_; }
    int releaseDirect() { return target_.release(); }
    // After open, unless direct: the new file, to be written and synced by the caller.
    int temporary() const { return temporary_.get(); }

    // Puts the complete new file in place. stop, if set, is asked while the copy into a linked
    // file waits for another job's; true fails the commit.
    bool commit(const std::function<bool()>& stop);

    // Why the last step failed, and for a copy into a linked file what became of the old contents
    // where they could not stay whole.
    const std::string& reason() const { return reason_; }

  private:
    bool fail(const std::string& reason);
    bool failWithErrno();
    bool failWithErrno(int error);
    bool take(const std::string& path, Descriptor file);
    bool locate(const std::string& path, int fd);
    bool carryOverOwnerAndMode();
    bool makeTemporary(const char* suffix, Descriptor& file, std::string& hidden);
    bool linkHidden(int fd, const char* suffix, std::string& hidden);
    bool giveName();
    bool copyIntoTarget(const std::function<bool()>& stop);
    int openTargetToRead();
    std::string putBack(int out, int aside, off_t size, const std::string& hiddenAside,
                        const std::string& failure);
    void discard();

    bool direct_ = false;
    bool replacing_ = false; // a regular file stands at the target
    Descriptor target_;      // the regular file or the FIFO or device, as opened
    Descriptor folder_;      // O_PATH of the folder in which name_ is (or will be) the file's
    std::string name_;
    Descriptor temporary_;
    std::string hidden_; // the new file's name in folder_ while it has one of its own
    std::string reason_;
};
