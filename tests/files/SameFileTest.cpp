// SPDX-License-Identifier: MIT
#include "SoundFiles.h"
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Works in another folder while it lives.
class InFolder {
  public:
    // The old folder is stored before the change. If the change throws, the destructor does not
    // run, and the working folder is still the old one.
    explicit InFolder(const std::filesystem::path& folder)
        : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(saved_); }

  private:
    // An absolute path, so the way back does not depend on where the process is by then.
    std::filesystem::path saved_;
};

} // namespace

TEST(SameFile, EveryFormOfThePathNamesTheInput) {
    TempFolder folder;
    const std::string input = folder.file("in.wav");
    writeWav(input, {1, 2, 3});
    std::filesystem::create_directory(folder.path() / "sub");
    std::filesystem::create_symlink(input, folder.file("link.wav"));
    std::filesystem::create_symlink(folder.path(), folder.file("folder-link"));
    std::filesystem::create_hard_link(input, folder.file("hard.wav"));
    std::filesystem::copy_file(input, folder.file("copy.wav"));

    struct Case {
        std::string other;
        bool same;
    };
    const std::string top = folder.path().string();
    // The links and the hard link lead to the input's own data. The copy has equal bytes but is a
    // file of its own, so it must not match.
    const Case cases[] = {
        {input, true},
        {top + "/sub/../in.wav", true},
        {top + "//in.wav", true},
        {top + "/./in.wav", true},
        {top + "/link.wav", true},
        {top + "/folder-link/in.wav", true},
        {top + "/hard.wav", true},
        {top + "/copy.wav", false},
        {top + "/missing.wav", false},
        {top + "/sub", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        EXPECT_EQ(sameFile(input, c.other), c.same);
        // Asked both ways round, as the answer must not depend on which path comes first.
        EXPECT_EQ(sameFile(c.other, input), c.same);
    }
}

TEST(SameFile, RelativeFormsFromTheWorkingFolder) {
    TempFolder folder;
    const std::string input = folder.file("in.wav");
    writeWav(input, {1, 2, 3});
    std::filesystem::create_directory(folder.path() / "sub");
    // Declared after the temporary folder, so the process leaves it before it is removed.
    InFolder here(folder.path() / "sub");
    EXPECT_TRUE(sameFile(input, "../in.wav"));
    EXPECT_TRUE(sameFile(input, "./../in.wav"));
    // From here the name means sub/in.wav, which does not exist. Once the working folder is the
    // one above, the same string names the input.
    EXPECT_FALSE(sameFile(input, "in.wav"));
    InFolder there(folder.path());
    EXPECT_TRUE(sameFile(input, "in.wav"));
    EXPECT_TRUE(sameFile("./in.wav", input));
}

TEST(SameFile, IdenticalStringsAlwaysMatch) {
    // Even when they name nothing that exists: the string test comes first.
    EXPECT_TRUE(sameFile("/no/such/folder/x.wav", "/no/such/folder/x.wav"));
    // Neither file exists, so with different strings nothing is left that could make them the
    // same.
    EXPECT_FALSE(sameFile("/no/such/folder/x.wav", "/no/such/folder/y.wav"));
}
