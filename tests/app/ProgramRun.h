// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

// The real program, run to its end in a world of the test's choosing: no display unless one is
// named (DISPLAY, or a Qt platform such as "offscreen"), and English unless a language is.
struct ProgramWorld {
    QString display = QString();
    QString platform = QString();
    QString language = QString(); // LANGUAGE
};

struct ProgramRun {
    int exitCode = -1;
    QString out, err;
};

inline ProgramRun runProgram(const QStringList& arguments, const ProgramWorld& world = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        environment.remove(name);
    environment.insert("LANG", "C.UTF-8");
    for (const auto& [name, value] :
         {std::pair{"DISPLAY", world.display}, std::pair{"QT_QPA_PLATFORM", world.platform},
          std::pair{"LANGUAGE", world.language}})
        if (!value.isEmpty())
            environment.insert(name, value);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QUAVON_BINARY, arguments);
    EXPECT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit); // no crash, no core dump
    return {program.exitCode(), QString::fromUtf8(program.readAllStandardOutput()),
            QString::fromUtf8(program.readAllStandardError())};
}
