/*
 * Checks HkdfSha256 against the RFC 5869 vectors and at the edges of its accepted lengths. Each
 * vector goes through extract followed by expand, and again through derive, so the two routes are
 * held to the same output. The refusal test covers output lengths just outside the range and a
 * pseudorandom key that is too short.
 */
#include <gtest/gtest.h>

#include "platform/crypto/CryptoFailure.h"
#include "platform/crypto/tests/CryptoTestHex.h"
#include "platform/crypto/HkdfSha256.h"

namespace {

using OmbryCrypto::CryptoFailure;
using OmbryCrypto::HkdfSha256;
using OmbryCrypto::Testing::fromHex;

// One vector, with its byte strings written in hex and decoded by the test.
struct Rfc5869Case {
    const char* name;
    const char* inputKey;
    const char* salt;
    const char* info;
    // Counted in output bytes, not hex digits: 42 goes with 84 digits of output. HKDF builds
    // output from 32-byte blocks, so 42 takes one full block and 10 bytes of a second, and 82
    // takes two full blocks and 18 bytes of a third.
    std::size_t length;
    const char* pseudorandomKey;
    const char* output;
};

// RFC 5869, appendix A, the SHA-256 cases 1 to 3.
const Rfc5869Case rfc5869Cases[] = {
    {"basic", "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "000102030405060708090a0b0c",
     "f0f1f2f3f4f5f6f7f8f9", 42, "077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5",
     "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
    {"long inputs",
     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2"
     "e"
     "2f303132333435363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f",
     "606162636465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f808182838485868788898a8b8c8d8"
     "e"
     "8f909192939495969798999a9b9c9d9e9fa0a1a2a3a4a5a6a7a8a9aaabacadaeaf",
     "b0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcddd"
     "edf"
     "e0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
     82, "06a6b88c5853361a06104c9ceb35b45cef760014904671014a193f40c15fc244",
     "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590"
     "e"
     "09da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
    {"empty salt and info", "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "", "", 42,
     "19ef24a32c717b167f33a91d6f648bdf96596776afdb6377ac434c1c293ccb04",
     "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
};

TEST(HkdfSha256Test, MatchesTheRfc5869VectorsInOneStepAndInTwo) {
    for (const auto& vector : rfc5869Cases) {
        // Names the vector in failure messages, which would otherwise point to the same line for
        // all cases.
        SCOPED_TRACE(vector.name);
        const auto inputKey = fromHex(vector.inputKey);
        const auto salt = fromHex(vector.salt);
        const auto info = fromHex(vector.info);
        const auto expected = fromHex(vector.output);
        // The intermediate key is compared on its own, so a failure shows whether extract or
        // expand is at fault.
        const auto prk = HkdfSha256::extract(salt, inputKey);
        EXPECT_EQ(std::vector<std::uint8_t>(prk.begin(), prk.end()),
                  fromHex(vector.pseudorandomKey));
        const auto expanded = HkdfSha256::expand(prk, info, vector.length);
        EXPECT_EQ(std::vector<std::uint8_t>(expanded.begin(), expanded.end()), expected);
        // The argument order differs from extract: derive takes the input key before the salt.
        const auto derived = HkdfSha256::derive(inputKey, salt, info, vector.length);
        EXPECT_EQ(std::vector<std::uint8_t>(derived.begin(), derived.end()), expected);
    }
}

TEST(HkdfSha256Test, RefusesOutputLengthsOutsideTheHkdfRangeAndShortPseudorandomKeys) {
    const std::vector<std::uint8_t> key(32, 7);
    // HKDF numbers its blocks with one byte starting at 1, which allows 255 blocks of 32 bytes:
    // 255 * 32 = 8160.
    EXPECT_EQ(HkdfSha256::derive(key, {}, {}, HkdfSha256::maxOutputLength).size(), 8'160u);
    // The nearest lengths outside the range on either side, 0 and 8161.
    for (const std::size_t length : {std::size_t{0}, HkdfSha256::maxOutputLength + 1}) {
        try {
            (void)HkdfSha256::derive(key, {}, {}, length);
            // Reached when derive did not throw. ADD_FAILURE records the problem and carries on,
            // so the other length is still tried.
            ADD_FAILURE() << "accepted " << length;
        } catch (const CryptoFailure& failure) {
            // EXPECT_THROW would check just the exception's type; catching it by hand lets the
            // test check the reported case as well.
            EXPECT_EQ(failure.failureCase(), CryptoFailure::Case::invalidLength);
        }
    }
    // A pseudorandom key must be at least as long as a SHA-256 digest, so 31 bytes is one too few.
    EXPECT_THROW((void)HkdfSha256::expand(std::vector<std::uint8_t>(31, 1), {}, 32), CryptoFailure);
}

}  // namespace
