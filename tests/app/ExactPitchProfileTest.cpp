// SPDX-License-Identifier: MIT
// The exact-pitch choice in the profile: "zebExactPitch" in "Zeb Info", 0 or 1.
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

#include "MainDialog.h"
#include "ProfileFile.h"
#include "ToneApp.h"

namespace {

// Takes one yes-or-no setting through loading and saving, by a dialog and an ini file, with no
// window run. The fixture deletes the profile first, so a test begins with no key at all. The
// tests then follow one rule: a missing key stays missing while the choice is off, and once
// present it is rewritten as 0 or 1.
class ExactPitchProfile : public ::testing::Test {
  protected:
    void SetUp() override { QFile::remove(profileFile()); }
};

TEST_F(ExactPitchProfile, IsOffUnlessStoredAsOneAndIsWrittenOnceKnownAsZeroOrOne) {
    // Only an integer text of exactly 1, spaces aside, counts as on. 4294967297 is 2^32 + 1, which
    // would become 1 if cut to 32 bits.
    const struct {
        const char* stored; // nullptr: no such key
        bool loaded;
    } cases[] = {{nullptr, false}, {"0", false},         {"1", true},    {" 1 ", true},
                 {"2", false},     {"-1", false},        {"abc", false}, {"", false},
                 {"1.0", false},   {"4294967297", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        writeProfileText(c.stored ? QString("[Zeb Info]\nzebExactPitch=%1\n").arg(c.stored)
                                  : QString("[Zeb Info]\nzebFreq=440\n"));
        MainDialog dialog;
        loadSettings(dialog);
        EXPECT_EQ(dialog.exactPitch, c.loaded);
        // The other settings keep their defaults.
        EXPECT_EQ(dialog.frequencyHz, 440.0f);
        saveSettings(dialog);
        // A missing key reads as "", so the first case checks that saving did not add it; "2" and
        // "abc" come back as "0".
        EXPECT_EQ(stored("zebExactPitch"), c.stored ? (c.loaded ? "1" : "0") : "");
    }
}

TEST_F(ExactPitchProfile, AProfileThatNeverHadItGetsItWhenTheBoxIsTicked) {
    MainDialog dialog;
    loadSettings(dialog);
    saveSettings(dialog);
    EXPECT_FALSE(QSettings(profileFile(), QSettings::IniFormat).contains("Zeb Info/zebExactPitch"));
    dialog.exactPitch = true;
    saveSettings(dialog);
    EXPECT_EQ(stored("zebExactPitch"), "1");
    // Cleared again, it stays in the profile as 0.
    dialog.exactPitch = false;
    saveSettings(dialog);
    EXPECT_EQ(stored("zebExactPitch"), "0");
}

} // namespace
