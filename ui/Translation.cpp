// SPDX-License-Identifier: MIT
#include "Translation.h"

#include <QCoreApplication>
#include <cstring>

#include "SoundFiles.h"
#include "SoundOutput.h"

QString translatedMessage(const char* message) {
    return QCoreApplication::translate("Message", message);
}

QString fileErrorText(const FileError& error) {
    // The whole text begins with the message; what follows it (the file and the reason) is the
    // system's, not ours to translate.
    const std::string whole = error.text();
    const size_t messageLength = error.message ? std::strlen(error.message) : 0;
    return (error.message ? translatedMessage(error.message) : QString()) +
           QString::fromStdString(whole.substr(std::min(messageLength, whole.size())));
}

QString soundErrorText(const char* message, const std::string& reason) {
    return QString::fromStdString(
        withReason(translatedMessage(message).toUtf8().toStdString(), reason));
}
