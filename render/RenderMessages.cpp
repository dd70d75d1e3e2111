// SPDX-License-Identifier: MIT
#include "RenderMessages.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the UTF-8 sequence of a printable character at the start of text, or 0 for a
// control character (C0, DEL, C1) or bytes that are not UTF-8.
size_t printableLength(std::string_view text) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    if (lead < 0x80) {
        return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    }
    size_t length = 0;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = code << 6 | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates, beyond Unicode, and the C1 controls, which a terminal may obey.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF ||
        (code >= 0x80 && code <= 0x9F)) {
        return 0;
    }
    return length;
}

} // namespace

std::string failureLine(std::string_view message, std::string_view file, std::string_view reason) {
    std::string line = "quavon-render: ";
    if (!file.empty()) {
        line.append(printable(file)).append(": ");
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

std::string printable(std::string_view text, std::string_view plainQuotes) {
    bool plain = true;
    for (size_t at = 0; plain && at < text.size();) {
        const size_t length = printableLength(text.substr(at));
        plain = length > 0;
        at += length;
    }
    if (plain) {
        return std::string(plainQuotes).append(text).append(plainQuotes);
    }
    std::string quoted = "'";
    for (size_t at = 0; at < text.size();) {
        const size_t length = printableLength(text.substr(at));
        if (length > 0) {
            const char c = text[at];
            if (c == '\'' || c == '\\') {
                quoted += '\\';
            }
            quoted.append(text.substr(at, length));
            at += length;
            continue;
        }
        const auto byte = static_cast<uint8_t>(text[at++]);
        static constexpr std::string_view letters = "abtnvfr"; // \a = 7 ... \r = 13
        if (byte >= 7 && byte <= 13) {
            quoted.append(1, '\\').append(1, letters[byte - 7]);
        } else {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            quoted += octal;
        }
    }
    return quoted + "'";
}
