// SPDX-License-Identifier: MIT
// The memory a new buffer may have, from the texts of /proc and the control groups.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "MemoryRoom.h"

namespace {

constexpr uint64_t MiB = uint64_t(1) << 20;

struct MeminfoCase {
    const char* name;
    const char* text;
    std::optional<uint64_t> available;
};

void PrintTo(const MeminfoCase& row, std::ostream* out) {
    *out << row.name;
}

class Meminfo : public ::testing::TestWithParam<MeminfoCase> {};

TEST_P(Meminfo, GivesWhatIsAvailablePlusFreeSwap) {
    EXPECT_EQ(availableMemory(GetParam().text), GetParam().available);
}

INSTANTIATE_TEST_SUITE_P(
    , Meminfo,
    ::testing::Values(
        MeminfoCase{"WithSwap",
                    "MemTotal:       16000000 kB\nMemFree:          500000 kB\n"
                    "MemAvailable:    2048000 kB\nSwapTotal:       1048576 kB\n"
                    "SwapFree:        1024000 kB\n",
                    (2048000 + 1024000) * uint64_t(1024)},
        // MemFree is far less than what the kernel can reclaim: it does not count.
        MeminfoCase{"WithoutSwap", "MemFree: 100 kB\nMemAvailable: 4096 kB\nSwapFree: 0 kB\n",
                    4096 * uint64_t(1024)},
        MeminfoCase{"NoSwapLine", "MemAvailable:  1024 kB\n", 1024 * uint64_t(1024)},
        // Before Linux 3.14 there was no MemAvailable; MemFree alone would refuse too much.
        MeminfoCase{"NoMemAvailable", "MemTotal: 1000 kB\nMemFree: 10 kB\n", std::nullopt},
        MeminfoCase{"KeyOnlyAsAPrefix", "MemAvailableX: 5 kB\n", std::nullopt},
        MeminfoCase{"NotANumber", "MemAvailable: lots kB\n", std::nullopt},
        MeminfoCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct LimitCase {
    const char* name;
    const char* limit;
    const char* usage;
    std::optional<uint64_t> room;
};

void PrintTo(const LimitCase& row, std::ostream* out) {
    *out << row.name;
}

class GroupLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(GroupLimit, LeavesTheLimitLessTheUse) {
    EXPECT_EQ(roomUnderLimit(GetParam().limit, GetParam().usage), GetParam().room);
}

INSTANTIATE_TEST_SUITE_P(
    , GroupLimit,
    ::testing::Values(LimitCase{"Room", "1073741824\n", "268435456\n", 768 * MiB},
                      LimitCase{"Full", "1048576\n", "1048576\n", 0},
                      // Use can run past a limit for a moment (memory.high, kernel memory).
                      LimitCase{"OverTheLimit", "1048576\n", "2097152\n", 0},
                      // cgroup v2 writes "max" for no limit, v1 the largest page-aligned number.
                      LimitCase{"V2NoLimit", "max\n", "5000\n", std::nullopt},
                      LimitCase{"V1NoLimit", "9223372036854771712\n", "5000\n", std::nullopt},
                      LimitCase{"Garbled", "12x\n", "5\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryGroups, AreFoundForBothHierarchiesFromTheGroupUpToTheRoot) {
    const MemoryGroups both = memoryGroups("12:pids:/user.slice\n"
                                           "4:memory:/box/one\n"
                                           "1:name=systemd:/user.slice/session-2.scope\n"
                                           "0::/user.slice/user-1000.slice/app.scope\n");
    EXPECT_EQ(both.unified,
              (std::vector<std::string>{"/user.slice/user-1000.slice/app.scope",
                                        "/user.slice/user-1000.slice", "/user.slice"}));
    EXPECT_EQ(both.memory, (std::vector<std::string>{"/box/one", "/box"}));

    // The memory controller may share its hierarchy with others.
    EXPECT_EQ(memoryGroups("3:cpu,memory:/a\n").memory, std::vector<std::string>{"/a"});
    EXPECT_EQ(memoryGroups("3:memory,cpu:/a\n").memory, std::vector<std::string>{"/a"});
    // At the root there is no group above to look at; a missing line gives none.
    EXPECT_TRUE(memoryGroups("0::/\n").unified.empty());
    EXPECT_TRUE(memoryGroups("2:cpuset:/\n").memory.empty());
    EXPECT_TRUE(memoryGroups("").unified.empty());
}

TEST(MemoryRoom, IsNoMoreThanTheSystemHas) {
    const std::optional<uint64_t> room = memoryRoom();
    ASSERT_TRUE(room.has_value());
    EXPECT_GT(*room, 0u);
    std::ifstream file("/proc/meminfo");
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    const std::optional<uint64_t> system = availableMemory(text);
    ASSERT_TRUE(system.has_value());
    // Measured a moment apart: allow for what others did meanwhile.
    EXPECT_LE(*room, *system + 256 * MiB);
}

} // namespace
