// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

// A whole number written in decimal digits only: at least one of '0' to '9' and nothing else, no
// sign and no space. The length box, the stored settings and the command line all read their
// numbers through this. Values past 2^32 all read as 2^32, which every 32-bit range refuses, so
// that a long text cannot wrap round into range.
inline std::optional<uint64_t> parseDecimalDigits(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    constexpr uint64_t ceiling = uint64_t{1} << 32;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = std::min(value * 10 + static_cast<uint64_t>(c - '0'), ceiling);
    }
    return value;
}
