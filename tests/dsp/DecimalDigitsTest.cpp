// SPDX-License-Identifier: MIT
#include "DecimalDigits.h"
#include "DirectFormula.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace {

// Checks parseDecimalDigits against a table in which each row pairs a text with the value it must
// yield, or with nullopt where the text must be refused. One test body serves all the rows, so "0"
// giving 0 and "" giving nullopt are told apart by the same comparison.
struct DigitsCase {
    const char* name;
    const char* text;
    std::optional<uint64_t> value;
};

// Puts the text in quotes so that the blank in " 1" or "1 " can be seen in a failure message.
void PrintTo(const DigitsCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class DecimalDigits : public testing::TestWithParam<DigitsCase> {};

TEST_P(DecimalDigits, ReadsOnlyDigits) {
    EXPECT_EQ(parseDecimalDigits(GetParam().text), GetParam().value);
}

// 2^32, one past the largest 32-bit value: the result for a number too large, which stays distinct
// from 4294967295 and from a refusal.
constexpr uint64_t ceiling = uint64_t{1} << 32;

INSTANTIATE_TEST_SUITE_P(
    , DecimalDigits,
    testing::Values(DigitsCase{"Zero", "0", 0}, DigitsCase{"LeadingZeros", "007", 7},
                    DigitsCase{"Top32Bits", "4294967295", 4294967295u},
                    DigitsCase{"Past32BitsStops", "4294967296", ceiling},
                    // 2^64 + 5 would wrap round to 5 without the ceiling.
                    DigitsCase{"FarPastDoesNotWrap", "18446744073709551621", ceiling},
                    DigitsCase{"Empty", "", std::nullopt}, DigitsCase{"Plus", "+1", std::nullopt},
                    DigitsCase{"Minus", "-1", std::nullopt},
                    DigitsCase{"LeadingSpace", " 1", std::nullopt},
                    DigitsCase{"TrailingSpace", "1 ", std::nullopt},
                    DigitsCase{"Point", "1.0", std::nullopt},
                    DigitsCase{"Exponent", "1e3", std::nullopt},
                    // Arabic-Indic digit one, in UTF-8.
                    DigitsCase{"OtherScriptsDigit", "\xd9\xa1", std::nullopt}),
    rowName);

} // namespace
