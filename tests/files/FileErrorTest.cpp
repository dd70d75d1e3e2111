// SPDX-License-Identifier: MIT
#include "SoundFiles.h"

#include <gtest/gtest.h>

#include <map>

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
                    // The wrong shape names the file and what it is.
                    TextCase{"wrong shape",
                             {FileMessage::wrongShape,
                              "/home/me/take1.wav",
                              "48000 Hz, 16-bit, 2 channels",
                              {48000, 16, 2}},
                             "Error : Input file must be a\n44100 Hz, 16-bit, mono file.\n"
                             "take1.wav: 48000 Hz, 16-bit, 2 channels"},
                    TextCase{"wrong shape of one channel",
                             {FileMessage::wrongShape, "take1.wav", {}, {22050, 8, 1}},
                             "Error : Input file must be a\n44100 Hz, 16-bit, mono file.\n"
                             "take1.wav: 22050 Hz, 8-bit, 1 channel"},
                    TextCase{"success", {}, ""}),
    [](const testing::TestParamInfo<TextCase>& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

// A translation takes the message and the words of a shape; the numbers, the file's name and
// the system's reasons stay as they are.
TEST(TranslatedFileErrorText, TakesOurWordsOnly) {
    const std::map<std::string, std::string> german{
        {FileMessage::wrongShape, "Falsche Form."},
        {FileMessage::shapeChannels, "%1 Hz, %2 Bit, %3 Kanäle"},
        {FileMessage::shapeOneChannel, "%1 Hz, %2 Bit, 1 Kanal"},
        {FileMessage::openFailed, "Fehler beim Öffnen."}};
    const FileError::Translate translate = [&](const char* text) { return german.at(text); };
    EXPECT_EQ(
        (FileError{FileMessage::wrongShape, "a/take1.wav", {}, {96000, 24, 6}}).text(translate),
        "Falsche Form.\ntake1.wav: 96000 Hz, 24 Bit, 6 Kanäle");
    EXPECT_EQ((FileError{FileMessage::wrongShape, "take1.wav", {}, {48000, 16, 1}}).text(translate),
              "Falsche Form.\ntake1.wav: 48000 Hz, 16 Bit, 1 Kanal");
    EXPECT_EQ(
        (FileError{FileMessage::openFailed, "take1.wav", "Permission denied"}).text(translate),
        "Fehler beim Öffnen.\ntake1.wav: Permission denied");
}

} // namespace
