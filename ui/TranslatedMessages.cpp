// SPDX-License-Identifier: MIT
#include "TranslatedMessages.h"

#include <QCoreApplication>

#include "SoundFiles.h"
#include "SoundOutput.h"

QString translatedMessage(const char* message) {
    return QCoreApplication::translate("Message", message);
}

QString fileErrorText(const FileError& error) {
    // The file's name and the system's reason stay as they are.
    return QString::fromStdString(
        error.text([](const char* text) { return translatedMessage(text).toStdString(); }));
}

QString soundErrorText(const char* message, const std::string& reason) {
    return QString::fromStdString(
        withReason(translatedMessage(message).toUtf8().toStdString(), reason));
}
