// SPDX-License-Identifier: MIT
#include "RenderMessages.h"

#include <cstdio>

std::string failureLine(std::string_view message, std::string_view file, std::string_view reason) {
    std::string line = "quavon-render: ";
    if (!file.empty()) {
        line.append(file).append(": ");
    }
    // The window's boxes break their lines where the box is narrow; a terminal has no such need.
    while (message.ends_with('\n')) {
        message.remove_suffix(1);
    }
    for (const char c : message) {
        line += c == '\n' ? ' ' : c;
    }
    if (!reason.empty()) {
        line.append(" (").append(reason).append(")");
    }
    return line;
}

void reportFailure(std::string_view message, std::string_view file, std::string_view reason) {
    std::fprintf(stderr, "%s\n", failureLine(message, file, reason).c_str());
}

void reportFailure(const FileError& error) {
    reportFailure(error.message, error.file, error.reason);
}
