/*
 * Checks a secret value's three promises: equality covers length and content, printing shows only
 * a fixed placeholder, and text comes back only when the bytes are well-formed UTF-8.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "VarekSecurity/keychain/Secret.h"

namespace {

using VarekSecurity::Secret;

TEST(SecretTest, ComparesByLengthThenEveryByte) {
    EXPECT_EQ(Secret(std::string_view("")).byteCount(), 0u);
    EXPECT_EQ(Secret(std::string_view("")), Secret(std::string_view("")));
    EXPECT_NE(Secret(std::string_view("abc")), Secret(std::string_view("abcd")));
    EXPECT_NE(Secret(std::string_view("abc")), Secret(std::string_view("abd")));
    const std::vector<std::uint8_t> bytes = {0, 1, 2};
    EXPECT_EQ(Secret(std::span<const std::uint8_t>(bytes)).data(), bytes);
    const auto key = Secret(std::span<const std::uint8_t>(bytes)).symmetricKey();
    EXPECT_EQ(std::vector<std::uint8_t>(key.bytes().begin(), key.bytes().end()), bytes);
}

TEST(SecretTest, NeverPrintsItsBytes) {
    const Secret secret(std::string_view("hunter2"));
    std::ostringstream printed;
    printed << secret;
    EXPECT_EQ(printed.str(), "Secret(<redacted>)");
    EXPECT_STREQ(secret.description(), "Secret(<redacted>)");
    // GoogleTest prints compared values in failure messages, so its own printer must not show the
    // bytes either.
    EXPECT_EQ(::testing::PrintToString(secret).find("hunter2"), std::string::npos);
}

TEST(SecretTest, TextOnlyOfValidUtf8) {
    const std::vector<std::pair<std::vector<std::uint8_t>, bool>> cases = {
        {{0xFF, 0xFE}, false},
        {{0xC3, 0xA9}, true},
        {{0xC3}, false},                    // cut short
        {{0xC0, 0xAF}, false},              // overlong
        {{0xED, 0xA0, 0x80}, false},        // surrogate
        {{0xF4, 0x90, 0x80, 0x80}, false},  // above U+10FFFF
        {{0xF0, 0x9F, 0x98, 0x80}, true},
        {{}, true},
    };
    // The refused sequences sit just past a rule: C0 AF would spell U+002F in two bytes, ED A0 80
    // is U+D800, and F4 90 80 80 is U+110000. Empty input counts as valid text and gives an empty
    // string, not a missing one.
    for (const auto& [bytes, valid] : cases) {
        EXPECT_EQ(Secret(std::span<const std::uint8_t>(bytes)).string().has_value(), valid);
    }
    EXPECT_EQ(Secret(std::string_view("caf\xc3\xa9")).string(), "caf\xc3\xa9");
}

}  // namespace
