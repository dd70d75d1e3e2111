// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "ProgramRun.h"

namespace {

// Runs the real program where no display answers, and expects exit code 1 and exactly one line on
// standard error, in the language asked for.
TEST(NoDisplay, TheProgramSaysSoInOneLineAndEnds) {
    const struct {
        const char* display;
        const char* language;
        const char* line;
    } cases[] = {
        {"", "", "quavon: no display could be reached, so Quavon cannot open its window.\n"},
        {":987", "", "quavon: no display could be reached, so Quavon cannot open its window.\n"},
        {"", "de",
         "quavon: kein Display erreichbar, daher kann Quavon sein Fenster nicht öffnen.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.display) + " " + c.language);
        // An empty value is left out of the environment, so "" means no DISPLAY at all, while
        // ":987" names one.
        const ProgramRun run = runProgram({}, {.display = c.display, .language = c.language});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, QString::fromUtf8(c.line));
    }
}

} // namespace
