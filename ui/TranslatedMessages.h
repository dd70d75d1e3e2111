// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <string>

struct FileError;

// The texts of the code below the window, which marks them with TRANSLATABLE_TEXT, as the
// window shows them: in the user's language.

// One of the messages of FileMessage or SoundMessage.
QString translatedMessage(const char* message);

// A reason of a failure in the user's language: one of FileReason or SoundReason translated,
// with the values it was made with (a system's reason, a name, a number) filled in as they are;
// any other reason, such as the system's or SDL's own, as it is.
std::string translatedReason(const std::string& reason);

// A file command's failure as its box shows it: the message, and for the file errors the
// file's name and the reason on a second line.
QString fileErrorText(const FileError& error);

// A sound output failure as its box shows it: the message with SDL's reason as its last line.
QString soundErrorText(const char* message, const std::string& reason);
