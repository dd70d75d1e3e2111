// SPDX-License-Identifier: MIT
#include <QProcess>
#include <gtest/gtest.h>

namespace {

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
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            environment.remove(name);
        environment.insert("LANG", "C.UTF-8");
        if (*c.display)
            environment.insert("DISPLAY", c.display);
        if (*c.language)
            environment.insert("LANGUAGE", c.language);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QUAVON_BINARY, {});
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit); // no crash, no core dump
        EXPECT_EQ(program.exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()), QString::fromUtf8(c.line));
    }
}

} // namespace
