/*
 * Checks key derivation and keyed fingerprints against fixed expected values, and checks the
 * limits on the output length. The expected values come from a published test case and an
 * independent implementation, so an error shared by both sides of a round trip cannot hide. A
 * change to the derivation or its label breaks these values, and with them whatever was derived or
 * fingerprinted before.
 */
#include <gtest/gtest.h>

#include "VarekSecurity/derivation/KeyDerivation.h"
#include "VarekSecurity/tests/support/Hex.h"

namespace {

using VarekSecurity::KeyDerivation;
using VarekSecurity::SymmetricKey;
using VarekSecurity::Testing::bytesOf;
using VarekSecurity::Testing::fromHex;
using VarekSecurity::Testing::toHex;

// The 32 bytes 00 to 1f. The fingerprint test later uses a copy whose last byte is 1e, one bit
// away.
const SymmetricKey fingerprintKey(
    fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"));

TEST(KeyDerivationTest, DerivesTheRfc5869KeyWithTheInfoTextAlone) {
    // RFC 5869 case 3 (empty salt and info), then a text info whose expected key comes from an
    // independent implementation (python cryptography).
    const SymmetricKey inputKey(fromHex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b"));
    const auto derived = KeyDerivation::deriveKey(inputKey, "", {}, 42);
    EXPECT_EQ(
        toHex(derived.bytes()),
        "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
    const auto salt = fromHex("000102030405060708090a0b0c");
    // 16 bytes are asked for, hence the 128 bits below.
    const auto withInfo = KeyDerivation::deriveKey(inputKey, "history key", salt, 16);
    EXPECT_EQ(withInfo.bitCount(), 128u);
    EXPECT_EQ(toHex(withInfo.bytes()), "4750f56b78b1359045942b48d78e0180");
}

TEST(KeyDerivationTest, RefusesOutputLengthsHkdfCannotGive) {
    const SymmetricKey key(fromHex("00112233"));
    // The longest output HKDF allows with a 32-byte hash: 255 * 32 = 8160. The count 8161 below is
    // the first one too many.
    EXPECT_EQ(KeyDerivation::deriveKey(key, "x", {}, 8'160).byteCount(), 8'160u);
    // The counts are signed, so a negative one reaches the check as it is and does not wrap to a
    // huge size.
    for (const std::int64_t count : {std::int64_t{0}, std::int64_t{-3}, std::int64_t{8'161}}) {
        // Caught by hand, because the failure must also carry the rejected count, which a check of
        // the type alone would miss.
        try {
            (void)KeyDerivation::deriveKey(key, "x", {}, count);
            ADD_FAILURE() << "accepted " << count;
        } catch (const KeyDerivation::Failure& failure) {
            EXPECT_EQ(failure, KeyDerivation::Failure::invalidOutputByteCount(count));
        }
    }
}

TEST(KeyDerivationTest, FingerprintIsStableLowercaseHexAndChangesWithEveryInput) {
    const auto bytes = bytesOf("git@example.org:project.git");
    const auto fingerprint = KeyDerivation::fingerprint(bytes, fingerprintKey, "remote");
    // Computed by an independent implementation (python cryptography) from the fixed label.
    EXPECT_EQ(fingerprint, "87181c385ca05069dd4cedff0048e0c896e66d309aabd391a349f9268976d227");
    EXPECT_EQ(fingerprint, KeyDerivation::fingerprint(bytes, fingerprintKey, "remote"));
    // Empty data, an empty label and even an empty key are accepted and still give 32 bytes,
    // written as 64 digits.
    for (const auto& text :
         {fingerprint, KeyDerivation::fingerprint({}, fingerprintKey, ""),
          KeyDerivation::fingerprint({}, SymmetricKey(std::vector<std::uint8_t>{}), "")}) {
        EXPECT_EQ(text.size(), 64u);
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
    }
    auto changedBytes = bytes;
    // One bit of the last byte changes, turning the final "t" into "u". Data, key and label are
    // then varied one at a time, so each must affect the result by itself.
    changedBytes.back() ^= 1;
    auto changedKeyBytes =
        fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1e");
    EXPECT_NE(KeyDerivation::fingerprint(changedBytes, fingerprintKey, "remote"), fingerprint);
    EXPECT_NE(KeyDerivation::fingerprint(bytes, SymmetricKey(changedKeyBytes), "remote"),
              fingerprint);
    EXPECT_NE(KeyDerivation::fingerprint(bytes, fingerprintKey, "remotf"), fingerprint);
}

}  // namespace
