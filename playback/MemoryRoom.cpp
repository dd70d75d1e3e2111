// SPDX-License-Identifier: MIT
#include "MemoryRoom.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace {

// Works out how many bytes a new block may take from the kernel's text files under /proc and
// /sys/fs/cgroup, keeping the smallest figure found. memoryRoom reads /proc/meminfo and
// /proc/self/cgroup, the parsers turn their text into byte counts and group paths, and groupRoom
// then reads a limit and a use for each group. An empty optional means unknown, not zero: smaller
// passes over it, so a file that cannot be read or parsed leaves the other figures standing.
// Nothing is kept between calls.
std::optional<uint64_t> number(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: from_chars would take the 12 of "12 kB" and stop there, and
    // the check of end refuses that.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The figure in kB of `key` in /proc/meminfo, in bytes.
std::optional<uint64_t> meminfoBytes(std::string_view meminfo, std::string_view key) {
    for (size_t at = 0; at < meminfo.size();) {
        // Without a final newline find gives npos, which min turns into the end of the text; at
        // then lands one past it and the loop ends.
        const size_t end = std::min(meminfo.find('\n', at), meminfo.size());
        std::string_view line = meminfo.substr(at, end - at);
        at = end + 1;
        // The colon must follow at once, so that a longer name beginning with key is not taken for
        // it.
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ':')
            continue;
        // "MemAvailable:   2048 kB" is cut down to "2048" and comes back as 2097152.
        line.remove_prefix(key.size() + 1);
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        if (line.ends_with(" kB"))
            line.remove_suffix(3);
        const std::optional<uint64_t> kilobytes = number(line);
        if (!kilobytes)
            return std::nullopt;
        return *kilobytes * 1024;
    }
    return std::nullopt;
}

std::optional<std::string> readText(const std::string& path) {
    std::ifstream file(path);
    if (!file)
        return std::nullopt;
    // An empty file gives an empty text rather than nullopt; number refuses it later.
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The folders of a group and those above it, below the root.
std::vector<std::string> upToTheRoot(std::string path) {
    std::vector<std::string> folders;
    while (path.size() > 1) {
        folders.push_back(path);
        // "/a/b" is cut to "/a", and "/a" to "/", whose single character ends the loop. The path
        // has to begin with a slash.
        path.erase(path.rfind('/') == 0 ? 1 : path.rfind('/'));
    }
    return folders;
}

std::optional<uint64_t> smaller(std::optional<uint64_t> a, std::optional<uint64_t> b) {
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}

// The least room of the groups, each read from `limit` and `usage` below `root`; the root
// itself counts too (where a container's own group is mounted).
std::optional<uint64_t> groupRoom(const std::string& root, std::vector<std::string> groups,
                                  const char* limit, const char* usage) {
    // The empty name reads the limit directly below root, even when no groups were found.
    groups.push_back("");
    std::optional<uint64_t> room;
    for (const std::string& group : groups) {
        const std::optional<std::string> max = readText(root + group + "/" + limit);
        const std::optional<std::string> current = readText(root + group + "/" + usage);
        if (max && current)
            room = smaller(room, roomUnderLimit(*max, *current));
    }
    return room;
}

} // namespace

std::optional<uint64_t> availableMemory(std::string_view meminfo) {
    const std::optional<uint64_t> available = meminfoBytes(meminfo, "MemAvailable");
    if (!available)
        return std::nullopt;
    // Missing swap counts as none, while a missing MemAvailable leaves the whole figure unknown.
    return *available + meminfoBytes(meminfo, "SwapFree").value_or(0);
}

std::optional<uint64_t> roomUnderLimit(std::string_view limit, std::string_view usage) {
    const std::optional<uint64_t> max = number(limit);
    const std::optional<uint64_t> used = number(usage);
    // cgroup v1 writes "no limit" as the largest page-aligned signed 64-bit number.
    if (!max || !used || *max >= (uint64_t(1) << 62))
        return std::nullopt;
    // The numbers are unsigned: a use of 120 under a limit of 100 would wrap to a huge room if
    // simply subtracted.
    return *max > *used ? *max - *used : 0;
}

MemoryGroups memoryGroups(std::string_view procSelfCgroup) {
    MemoryGroups groups;
    for (size_t at = 0; at < procSelfCgroup.size();) {
        const size_t end = std::min(procSelfCgroup.find('\n', at), procSelfCgroup.size());
        const std::string_view line = procSelfCgroup.substr(at, end - at);
        at = end + 1;
        const size_t first = line.find(':');
        // Only the first two colons divide the line, so a group's path may hold colons itself. The
        // test for npos matters because npos + 1 is 0 and would start the search over.
        const size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos)
            continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string path(line.substr(second + 1));
        // The v2 line has number 0 and no controllers; a v1 line may list several, as in
        // "cpu,memory".
        if (line.substr(0, first) == "0" && controllers.empty())
            groups.unified = upToTheRoot(path);
        else if (controllers == "memory" || controllers.find("memory,") == 0 ||
                 controllers.find(",memory") != std::string_view::npos)
            groups.memory = upToTheRoot(path);
    }
    return groups;
}

std::optional<uint64_t> memoryRoom() {
    std::optional<uint64_t> room;
    if (const std::optional<std::string> meminfo = readText("/proc/meminfo"))
        room = availableMemory(*meminfo);
    if (const std::optional<std::string> cgroup = readText("/proc/self/cgroup")) {
        const MemoryGroups groups = memoryGroups(*cgroup);
        // Both hierarchies are asked; one that is not mounted has no files to read and changes
        // nothing.
        room = smaller(room,
                       groupRoom("/sys/fs/cgroup", groups.unified, "memory.max", "memory.current"));
        room = smaller(room, groupRoom("/sys/fs/cgroup/memory", groups.memory,
                                       "memory.limit_in_bytes", "memory.usage_in_bytes"));
    }
    return room;
}
