// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include "TestSupport.h"

// The settings profile of the test process, read and written behind the program's back.

inline QString profileFile() {
    return testFolder() + "/config/Quavon/quavon.ini";
}

inline void writeProfileText(const QString& text) {
    QDir().mkpath(QFileInfo(profileFile()).path());
    QFile file(profileFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// What the profile holds under a key of "Zeb Info".
inline QString stored(const QString& key) {
    QSettings ini(profileFile(), QSettings::IniFormat);
    return ini.value("Zeb Info/" + key).toString();
}
