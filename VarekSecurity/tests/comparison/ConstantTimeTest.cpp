/*
 * Checks the results of the constant-time comparison and selection on byte buffers and texts; it
 * does not measure time. Patterned buffers of chosen lengths are compared with copies that differ
 * in one bit, so that a position the loop skipped would show up. Selection is checked in both
 * directions and with an output of the wrong size.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "VarekSecurity/comparison/ConstantTime.h"

namespace {

using VarekSecurity::ConstantTime;

// Values wrap at 256: index 36 gives 253 and index 37 gives 260, stored as 4. As 7 is odd, no
// value repeats within 256 positions, so mixed-up positions cannot go unnoticed.
std::vector<std::uint8_t> counting(std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t index = 0; index < length; ++index)
        bytes[index] = static_cast<std::uint8_t>(index * 7 + 1);
    return bytes;
}

TEST(ConstantTimeTest, EmptyAndDifferentLengths) {
    const std::vector<std::uint8_t> empty;
    const std::vector<std::uint8_t> one{0};
    EXPECT_TRUE(ConstantTime::equal(empty, empty));
    // The extra byte is zero, so treating missing bytes as zero would wrongly report equality.
    EXPECT_FALSE(ConstantTime::equal(empty, one));
    EXPECT_FALSE(ConstantTime::equal(one, empty));
    // The shorter buffer is a prefix of the longer, so the length alone tells them apart.
    EXPECT_FALSE(ConstantTime::equal(counting(32), counting(33)));
}

// Lengths that end in each part of the loop: blocks, words and single bytes. A difference in
// any position (first, last, inside a block, a word or the tail) must be found.
TEST(ConstantTimeTest, FindsADifferenceAtEveryPositionOfEveryLoopPart) {
    // Lengths on and beside multiples of 4 and 32: 35 is 32 + 3, 36 is 32 + 4 and 100 is 3 * 32 +
    // 4.
    for (const std::size_t length : {1u, 3u, 4u, 31u, 32u, 33u, 35u, 36u, 64u, 100u}) {
        const auto first = counting(length);
        EXPECT_TRUE(ConstantTime::equal(first, counting(length))) << length;
        for (std::size_t position = 0; position < length; ++position) {
            auto second = first;
            // Flips one bit in a fresh copy, so exactly one position differs each time.
            second[position] ^= 0x80;
            EXPECT_FALSE(ConstantTime::equal(first, second)) << length << " at " << position;
        }
    }
}

TEST(ConstantTimeTest, TextsCompareByteByByte) {
    // The two accented forms look alike but are different bytes, two against three, and no Unicode
    // normalization may make them equal.
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"", "", true},
        {"abc", "abc", true},
        {"abc", "abd", false},
        {"abc", "abcd", false},
        {"\u00e9", "e\u0301", false},
        {std::string(64, 'f'), std::string(63, 'f') + "e", false},
    };
    for (const auto& [left, right, equal] : cases)
        EXPECT_EQ(ConstantTime::equal(std::string_view(left), std::string_view(right)), equal)
            << left;
}

TEST(ConstantTimeTest, SelectTakesOneWholeInput) {
    // The inputs differ at each position, so an output mixed from both would match neither.
    const std::vector<std::uint8_t> a{1, 2, 3, 0xff};
    const std::vector<std::uint8_t> b{0xf0, 0, 0x0f, 4};
    std::vector<std::uint8_t> output(4);
    ConstantTime::select(true, a, b, output);
    EXPECT_EQ(output, a);
    ConstantTime::select(false, a, b, output);
    EXPECT_EQ(output, b);
    std::vector<std::uint8_t> shortOutput(3);
    EXPECT_THROW(ConstantTime::select(true, a, b, shortOutput), std::invalid_argument);
}

}  // namespace
