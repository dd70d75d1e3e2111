// SPDX-License-Identifier: MIT
#include "SoundFiles.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* name;
    FileError error;
    std::string text;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

class FileErrorText : public testing::TestWithParam<TextCase> {};

TEST_P(FileErrorText, KeepsTheMessageFirst) {
    EXPECT_EQ(GetParam().error.text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    , FileErrorText,
    testing::Values(TextCase{"opening",
                             {FileMessage::openFailed, "/home/me/take1.wav", "Permission denied"},
                             "Error in opening file.\ntake1.wav: Permission denied"},
                    TextCase{"writing",
                             {FileMessage::writeFailed, "tone.wav", "No space left on device"},
                             "Error in writing to file.\ntone.wav: No space left on device"},
                    TextCase{"saving",
                             {FileMessage::saveFailed, "a/b/out.wav", "Is a directory"},
                             "Error in saving file.\nout.wav: Is a directory"},
                    // Only the three file errors name a file; the others stay as they are.
                    TextCase{"not a WAV file",
                             {FileMessage::notWav, "x.wav", "whatever"},
                             "Error : Input file is not a valid WAV file.\n"},
                    TextCase{"same file",
                             {FileMessage::sameFile, "x.wav", {}},
                             "Error : Input and output filenames are the same.\n\n"},
                    TextCase{"no reason known",
                             {FileMessage::openFailed, "x.wav", {}},
                             "Error in opening file."},
                    TextCase{"no file name",
                             {FileMessage::openFailed, "/", "Is a directory"},
                             "Error in opening file.\nIs a directory"},
                    TextCase{"success", {}, ""}),
    [](const testing::TestParamInfo<TextCase>& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

} // namespace
