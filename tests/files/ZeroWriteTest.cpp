// SPDX-License-Identifier: MIT
// A write that takes no bytes (see ZeroWrites.cpp) fails the job as a full disk would, rather
// than being tried again for ever.

#include "FileChecks.h"
#include "Oscillator.h"
#include "ScopedEnvironment.h"
#include "SoundFiles.h"
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(ZeroWrites, IntoAFifoFailTheExport) {
    TempFolder folder;
    const std::string fifo = folder.file("fifo.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader that never reads: the export finds one, and every write it makes takes nothing.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const ScopedEnvironment zero{{"QUAVON_TEST_ZERO_WRITES", "1"}};
    const FileError error = writeOscillatorFile(fifo, Sine, 440.0f, 1, {});
    ::close(reader);
    EXPECT_EQ(error.text(), "Error in writing to file.\nfifo.wav: No space left on device");
}

TEST(ZeroWrites, IntoAHardLinkedFileFailTheExport) {
    TempFolder folder;
    const std::string out = folder.file("out.wav");
    writeBytes(out, std::vector<uint8_t>(3000, 0x5A));
    std::filesystem::create_hard_link(out, folder.file("other.wav"));
    // The new file is written aside first; from then on every write takes nothing: the old
    // contents cannot be kept aside, so the linked file is not touched.
    const ScopedEnvironment zero{{"QUAVON_TEST_ZERO_WRITES", "1"}};
    const FileError error = writeOscillatorFile(out, Sine, 440.0f, 1, {});
    EXPECT_EQ(error.text(), "Error in writing to file.\nout.wav: No space left on device");
    EXPECT_EQ(readBytes(out), std::vector<uint8_t>(3000, 0x5A));
    EXPECT_EQ(readBytes(folder.file("other.wav")), std::vector<uint8_t>(3000, 0x5A));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"other.wav", "out.wav"}));
}

} // namespace
