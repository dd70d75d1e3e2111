// SPDX-License-Identifier: MIT
#pragma once

#include <QFile>
#include <QString>
#include <string>

// A path as the system's calls take it: in the encoding of file names.
inline std::string fileSystemPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
