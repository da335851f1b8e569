/*
 * Checks HmacSha256 codes against RFC 4231 vectors and the validation of a received code. The
 * first test compares computed codes with published ones; the second takes a code the class has
 * just computed and alters it, so it tests isValid rather than the HMAC arithmetic.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/crypto/tests/CryptoTestHex.h"
#include "platform/crypto/HmacSha256.h"

namespace {

using OmbryCrypto::HmacSha256;
using OmbryCrypto::Testing::fromHex;

TEST(HmacSha256Test, MatchesTheRfc4231Vectors) {
    // Held as named strings because the table below builds its byte vectors from their iterators.
    const std::string jefe = "Jefe";
    const std::string question = "what do ya want for nothing?";
    struct Case {
        std::vector<std::uint8_t> key;
        std::vector<std::uint8_t> message;
        const char* code;
    } cases[] = {
        {std::vector<std::uint8_t>(20, 0x0b),
         {'H', 'i', ' ', 'T', 'h', 'e', 'r', 'e'},
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {{jefe.begin(), jefe.end()},
         {question.begin(), question.end()},
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    };
    for (const auto& vector : cases) {
        const auto code = HmacSha256::code(vector.key, vector.message);
        EXPECT_EQ(std::vector<std::uint8_t>(code.begin(), code.end()), fromHex(vector.code));
    }
}

TEST(HmacSha256Test, ValidatesOnlyTheWholeCode) {
    const std::vector<std::uint8_t> key(32, 0x42);
    const std::vector<std::uint8_t> message{'m', 's', 'g'};
    const auto code = HmacSha256::code(key, message);
    std::vector<std::uint8_t> tag(code.begin(), code.end());
    EXPECT_TRUE(HmacSha256::isValid(key, message, tag));
    std::vector<std::uint8_t> flipped = tag;
    // Changes the last of the 32 bytes, so a comparison that ended early would accept it.
    flipped[31] ^= 1;
    EXPECT_FALSE(HmacSha256::isValid(key, message, flipped));
    // A 31-byte prefix and a 33-byte extension both agree with the code over their shared bytes,
    // so just the length check can reject them.
    std::vector<std::uint8_t> shorter(tag.begin(), tag.end() - 1);
    std::vector<std::uint8_t> longer = tag;
    longer.push_back(0);
    EXPECT_FALSE(HmacSha256::isValid(key, message, shorter));
    EXPECT_FALSE(HmacSha256::isValid(key, message, longer));
    EXPECT_FALSE(HmacSha256::isValid(key, message, {}));
}

}  // namespace
