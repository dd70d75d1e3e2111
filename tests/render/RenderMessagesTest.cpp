// SPDX-License-Identifier: MIT
#include "RenderMessages.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// The texts are std::string because one of them contains a NUL byte, which a plain C string would
// end at.
struct Shown {
    const char* name;
    std::string text;
    std::string shown;
};

} // namespace

TEST(Printable, EscapesWhatATerminalWouldObeyAndKeepsTheRest) {
    // Quotes and backslashes alone leave a text as it is. Once any byte needs an escape, the whole
    // text goes into single quotes, and then its own quotes and backslashes are escaped too, so
    // that "\n" can only mean a line break.
    const Shown cases[] = {
        {"plain", "take1.wav", "take1.wav"},
        {"empty", "", ""},
        {"spaces and quotes", "my take's \"best\".wav", "my take's \"best\".wav"},
        {"backslash alone", "a\\b.wav", "a\\b.wav"},
        {"UTF-8 letters", "Überlegung – ダンス 🎵.wav", "Überlegung – ダンス 🎵.wav"},
        {"escape sequence", "no\033[2Jpe.wav", "'no\\033[2Jpe.wav'"},
        {"line break", "two\nlines.wav", "'two\\nlines.wav'"},
        {"letter escapes", "\a\b\t\n\v\f\r", "'\\a\\b\\t\\n\\v\\f\\r'"},
        {"first and last C0", std::string("\0x\037", 3), "'\\000x\\037'"},
        {"DEL", "a\177b", "'a\\177b'"},
        {"quote and backslash once quoted", "it's\\\n", "'it\\'s\\\\\\n'"},
        {"C1 CSI as UTF-8", "a\302\233b", "'a\\302\\233b'"},
        {"lone C1 byte", "a\233b", "'a\\233b'"},
        {"cut UTF-8", "ab\303", "'ab\\303'"},
        {"overlong slash", "\300\257", "'\\300\\257'"},
        {"surrogate", "\355\240\200", "'\\355\\240\\200'"},
        {"beyond Unicode", "\364\220\200\200", "'\\364\\220\\200\\200'"},
        {"letters kept beside an escape", "é\033", "'é\\033'"},
    };
    for (const Shown& c : cases) {
        EXPECT_EQ(printable(c.text), c.shown) << c.name;
    }
    // The second argument is the quote to use when nothing needs escaping.
    EXPECT_EQ(printable("440.5", "\""), "\"440.5\"");
    // An escape overrides the requested quote with single ones. Octal escapes have three digits,
    // so the 0 after ESC stays a separate character.
    EXPECT_EQ(printable("4\0330", "\""), "'4\\0330'");
}

// Whether a sequence counts as printable, against the C library's UTF-8 decoder: every
// sequence of one to three bytes, and four-byte ones for every lead and second byte.
TEST(Printable, AgreesWithTheCLibraryOnWhatIsUtf8) {
    // mbrtowc decodes by the process's locale. Without this one the comparison would mean nothing,
    // so the test stops.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    auto expectedPlain = [](const std::string& bytes) {
        // A fresh state for each call, or an incomplete sequence would carry over into the next.
        std::mbstate_t state{};
        wchar_t wide = 0;
        // Invalid and incomplete input return huge values that never equal the size, so both count
        // as not printable.
        const size_t length = std::mbrtowc(&wide, bytes.data(), bytes.size(), &state);
        const auto code = static_cast<uint32_t>(wide);
        // glibc decodes four-byte forms past U+10FFFF, which Unicode does not have.
        return length == bytes.size() && !(code < 0x20 || (code >= 0x7F && code <= 0x9F)) &&
               code <= 0x10FFFF;
    };
    size_t disagreements = 0;
    auto check = [&](const std::string& bytes) {
        // The counter goes up only on a disagreement. The first ten are printed and the rest just
        // counted.
        if ((printable(bytes) == bytes) != expectedPlain(bytes) && ++disagreements <= 10) {
            ADD_FAILURE() << "bytes " << testing::PrintToString(bytes);
        }
    };
    for (uint32_t a = 1; a < 0x100; ++a) {
        check(std::string(1, static_cast<char>(a)));
        // Starts at 0x80 because the decoder reads one character: two ASCII bytes would come back
        // as length 1 and wrongly look unprintable.
        for (uint32_t b = 0x80; b < 0x100; ++b) {
            check({static_cast<char>(a), static_cast<char>(b)});
        }
    }
    // Includes the overlong forms after 0xE0 and the surrogates after 0xED.
    for (uint32_t a = 0xE0; a < 0xF0; ++a) {
        for (uint32_t b = 0x80; b < 0xC0; ++b) {
            for (uint32_t c = 0x80; c < 0xC0; ++c) {
                check({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
            }
        }
    }
    for (uint32_t a = 0xF0; a < 0xF8; ++a) {
        for (uint32_t b = 0x80; b < 0xC0; ++b) {
            // The third byte is tried only at the ends of its range, which keeps this to 8 * 64 *
            // 2 = 1024 sequences.
            for (const uint32_t c : {0x80u, 0xBFu}) {
                check({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), '\x80'});
            }
        }
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(disagreements, 0u);
}

TEST(FailureLine, ShowsTheFileAsATerminalCanShowIt) {
    EXPECT_EQ(failureLine("Error in opening file.", "no\033[2Jpe.wav", "No such file or directory"),
              "quavon-render: 'no\\033[2Jpe.wav': Error in opening file. (No such file or "
              "directory)");
    // A line break inside the message becomes a space, to keep the failure on one line. The result
    // has no line end of its own.
    EXPECT_EQ(failureLine("Error : Input file must be a\n44100 Hz, 16-bit, mono file.", "take1.wav",
                          "48000 Hz, 16-bit, 2 channels"),
              "quavon-render: take1.wav: Error : Input file must be a 44100 Hz, 16-bit, mono "
              "file. (48000 Hz, 16-bit, 2 channels)");
}
