// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How much memory a new block can have before the system runs out. Linux promises far more than
// it has, and a block that is only touched later (a preview's buffer, filled while it sounds) is
// then paid for by the out-of-memory killer instead of a refusal; so a large block is measured
// against this first.
//
// The room is the smallest of: what the kernel says is available (MemAvailable, which counts
// what it can reclaim, plus free swap), and the room left under the memory limit of the
// program's control group and of each group above it (cgroup v2's memory.max, v1's
// memory.limit_in_bytes). nullopt when none of them can be read.
std::optional<uint64_t> memoryRoom();

// The parts, from the texts of the files they are read from.

// MemAvailable plus SwapFree of /proc/meminfo, in bytes; nullopt without MemAvailable.
std::optional<uint64_t> availableMemory(std::string_view meminfo);

// A group's limit less its use, 0 when over; nullopt when it has no limit ("max", or v1's
// near-2^63 figure) or a text is not a number.
std::optional<uint64_t> roomUnderLimit(std::string_view limit, std::string_view usage);

// Where the program's memory groups are, from /proc/self/cgroup: the v2 group ("0::/a/b") and
// the v1 memory group ("4:memory:/a/b"), as paths below their hierarchy's root, each from the
// group itself up to the root's child. Empty where the line is missing.
struct MemoryGroups {
    std::vector<std::string> unified; // "/a/b", "/a"
    std::vector<std::string> memory;
};
MemoryGroups memoryGroups(std::string_view procSelfCgroup);
