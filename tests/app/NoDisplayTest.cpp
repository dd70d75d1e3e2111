// SPDX-License-Identifier: MIT
#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(NoDisplay, TheProgramSaysSoInOneLineAndEnds) {
    for (const char* display : {"", ":987"}) {
        SCOPED_TRACE(display);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
            environment.remove(name);
        if (*display)
            environment.insert("DISPLAY", display);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QUAVON_BINARY, {});
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit); // no crash, no core dump
        EXPECT_EQ(program.exitCode(), 1);
        EXPECT_EQ(QString(program.readAllStandardError()),
                  "quavon: no display could be reached, so Quavon cannot open its window.\n");
    }
}

} // namespace
