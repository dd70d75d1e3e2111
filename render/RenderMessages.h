// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "SoundFiles.h"

// What quavon-render says when it cannot do what it was asked: one line on stderr that names
// the program, then the file when there is one, the window's message with its line breaks
// joined, and the reason the system gave in brackets, e.g.
//   quavon-render: take1.wav: Error in opening file. (No such file or directory)
std::string failureLine(std::string_view message, std::string_view file = {},
                        std::string_view reason = {});

// Writes a failureLine and a line end to stderr.
void reportFailure(std::string_view message, std::string_view file = {},
                   std::string_view reason = {});

// A file command's failure: its message, its file and the system's reason.
void reportFailure(const FileError& error);

// Text from the command line or the file system as a terminal can show it safely, on one line.
// Text whose every character is printable comes back between two `plainQuotes` (none by
// default). Any other is quoted as coreutils quotes a file name: in single quotes, each control
// character and each byte that is not UTF-8 as a C escape, and the quote and the backslash
// escaped too: "no<ESC>[2Jpe.wav" gives 'no\033[2Jpe.wav'.
std::string printable(std::string_view text, std::string_view plainQuotes = {});
