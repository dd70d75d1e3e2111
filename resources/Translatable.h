// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

// Marks a text that the user reads, in code below the window that has no Qt: the translation
// tools collect it under `context` (as they collect QT_TRANSLATE_NOOP), and the window looks it
// up there before it shows it. The text itself stays as it is.
#define TRANSLATABLE_TEXT(context, text) text

// `pattern` with values[n - 1] in place of each %n (n from 1 to 9), in one pass, so that a value
// that holds a % sign of its own stays as it is. A % without a value of its number stays too.
template <typename Values> std::string filledIn(std::string_view pattern, const Values& values) {
    std::string text;
    text.reserve(pattern.size());
    for (size_t at = 0; at < pattern.size(); ++at) {
        const size_t n = at + 1 < pattern.size() ? static_cast<size_t>(pattern[at + 1] - '0') : 0;
        if (pattern[at] == '%' && n >= 1 && n <= 9 && n <= std::size(values)) {
            text += std::data(values)[n - 1];
            ++at;
        } else {
            text += pattern[at];
        }
    }
    return text;
}

inline std::string filledIn(std::string_view pattern,
                            std::initializer_list<std::string_view> values) {
    return filledIn<std::initializer_list<std::string_view>>(pattern, values);
}
