// SPDX-License-Identifier: MIT
// The layout files' language: what a line says reaches the layout whole, and a line that would
// lose some of it is refused rather than read in part.
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

#include "DialogLayout.h"
#include "ResourceIds.h"

namespace {

// The dialog line is picked by its number, 7, which is also the second argument. The comment and
// the empty line between entries add nothing to the layout.
TEST(DialogLayout, ALineReachesTheLayoutWhole) {
    const DialogLayout layout =
        parseLayout(QStringLiteral("# a comment\n"
                                   "dialog 7 \"Box \\\"one\\\"\" 0 0 120 60 sysmenu centred\n"
                                   "\n"
                                   "font - \"Liberation Sans\" 9 0 0 0\n"
                                   "text 1014 \"two\\nlines \\\\ here\" 1 2 30 8 nowrap\n"
                                   "button - \"\" 4 5 6 7 tabstop\n"),
                    7);
    EXPECT_EQ(layout.caption, "Box \"one\"");
    EXPECT_EQ(layout.units, QSize(120, 60));
    EXPECT_EQ(layout.flags, (QStringList{"sysmenu", "centred"}));
    EXPECT_EQ(layout.fontFamily, "Liberation Sans");
    EXPECT_EQ(layout.fontPoints, 9);
    ASSERT_EQ(layout.controls.size(), 2u);
    EXPECT_EQ(layout.controls[0].kind, "text");
    EXPECT_EQ(layout.controls[0].id, 1014);
    // The C++ literal's \\n is a backslash and an n in the layout text, which the reader turns
    // into a line feed; its four backslashes are two in the text and one in the result.
    EXPECT_EQ(layout.controls[0].text, "two\nlines \\ here");
    EXPECT_EQ(layout.controls[0].units, QRect(1, 2, 30, 8));
    EXPECT_EQ(layout.controls[0].flags, QStringList{"nowrap"});
    // A dash in the number's place reads as -1. The empty quoted text still counts as a word, so
    // the four numbers after it keep their places.
    EXPECT_EQ(layout.controls[1].id, -1);
    EXPECT_EQ(layout.controls[1].text, "");
}

struct LosingLine {
    const char* name;
    const char* line;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LosingLine; without it a failure prints the struct's raw bytes.
void PrintTo(const LosingLine& c, std::ostream* out) {
    *out << c.name;
}

class DialogLayoutLine : public testing::TestWithParam<LosingLine> {};

TEST_P(DialogLayoutLine, ThatWouldLoseSomethingIsRefused) {
    // The valid button in front takes number 1, which is what makes the ANumberGivenTwice line a
    // duplicate.
    const QString text =
        QStringLiteral("button 1 \"OK\" 0 0 10 10 tabstop\n") + QString::fromUtf8(GetParam().line);
    EXPECT_THROW(parseLayout(text, 5), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(
    , DialogLayoutLine,
    testing::Values(LosingLine{"QuoteLeftOpen", "button 3 \"OK\" 0 0 10 10 \"tabstop"},
                    LosingLine{"UnknownEscape", "text - \"C:\\temp\" 1 1 10 10"},
                    LosingLine{"BackslashAtTheEnd", "button 3 \"OK\" 0 0 10 10 \"tab\\"},
                    LosingLine{"MisspeltFlag", "edit 1017 \"\" 140 53 33 12 border tabstp"},
                    LosingLine{"ANumberGivenTwice", "button 1 \"Again\" 0 20 10 10"},
                    LosingLine{"TooFewWords", "button 2 \"Short\" 0 20 10"},
                    LosingLine{"NotANumber", "button 2 \"Wide\" 0 20 ten 10"}),
    [](const auto& info) { return std::string(info.param.name); });

// Layouts are read at run time, so a mistake in a built-in one would otherwise show only when its
// window opens.
TEST(DialogLayout, EveryBuiltInLayoutReads) {
    for (int id : {Res::aboutLayout, Res::mainLayout, Res::progressLayout}) {
        SCOPED_TRACE(id);
        EXPECT_NO_THROW(loadLayout(id));
    }
}

} // namespace
