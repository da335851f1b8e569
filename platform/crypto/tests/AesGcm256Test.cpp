/*
 * Checks AesGcm256 against one published vector in both directions, then checks what it refuses.
 * The vector's pieces are file-wide constants shared by the tests, so a change to one of them
 * affects several expectations at once. Tampered input must make open return false, while wrong
 * key or buffer lengths must make seal throw.
 */
#include <gtest/gtest.h>

#include "platform/crypto/AesGcm256.h"
#include "platform/crypto/CryptoFailure.h"
#include "platform/crypto/tests/CryptoTestHex.h"

namespace {

using OmbryCrypto::AesGcm256;
using OmbryCrypto::CryptoFailure;
using OmbryCrypto::Testing::fromHex;

// Test case 16 of the original GCM submission (AES-256, 60-byte plaintext, 20-byte AAD).
const auto key = fromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
const auto nonceBytes = fromHex("cafebabefacedbaddecaf888");
const auto plaintext = fromHex(
    "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b5"
    "25b16aedf5aa0de657ba637b39");
const auto aad = fromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
const auto ciphertext = fromHex(
    "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b10568288"
    "38"
    "c5f61e6393ba7a0abcc9f662");
const auto tag = fromHex("76fc6ece0f4e1768cddf8853bb2d551b");

// The AES-GCM calls take a span of fixed extent, which a vector does not convert to implicitly, so
// it is built from the pointer and the 12 bytes that nonceBytes holds.
std::span<const std::uint8_t, AesGcm256::nonceLength> nonce() {
    return std::span<const std::uint8_t, AesGcm256::nonceLength>(nonceBytes.data(), 12);
}

TEST(AesGcm256Test, SealsTheKnownAnswerWithAssociatedDataGivenInParts) {
    std::vector<std::uint8_t> output(plaintext.size());
    std::array<std::uint8_t, 16> outputTag{};
    // Splits the 20 bytes of associated data into 7 and 13. The tag must equal the one for the
    // undivided data, which shows that part boundaries do not enter the authentication.
    const std::span<const std::uint8_t> whole(aad);
    AesGcm256::seal(key, nonce(), {whole.first(7), whole.subspan(7)}, plaintext, output, outputTag);
    EXPECT_EQ(output, ciphertext);
    EXPECT_EQ(std::vector<std::uint8_t>(outputTag.begin(), outputTag.end()), tag);
}

TEST(AesGcm256Test, OpensTheKnownAnswerAndRefusesAnyChangeWithoutReleasingPlaintext) {
    std::vector<std::uint8_t> output(ciphertext.size());
    std::array<std::uint8_t, 16> tagBytes{};
    std::copy(tag.begin(), tag.end(), tagBytes.begin());
    // An ASSERT, since the later checks depend on output holding the real plaintext at this point.
    ASSERT_TRUE(AesGcm256::open(key, nonce(), {aad}, ciphertext, tagBytes, output));
    EXPECT_EQ(output, plaintext);

    auto changed = ciphertext;
    // One flipped ciphertext bit must fail the tag check. The buffer still holds the plaintext of
    // the successful call, so finding zeros in it proves that open cleared it.
    changed[10] ^= 0x01;
    EXPECT_FALSE(AesGcm256::open(key, nonce(), {aad}, changed, tagBytes, output));
    EXPECT_EQ(output, std::vector<std::uint8_t>(output.size(), 0));
    // Here the ciphertext is intact and just the top bit of the last tag byte differs, so a
    // comparison that stopped short of byte 15 would be caught.
    tagBytes[15] ^= 0x80;
    EXPECT_FALSE(AesGcm256::open(key, nonce(), {aad}, ciphertext, tagBytes, output));
}

TEST(AesGcm256Test, RefusesKeysAndBuffersOfTheWrongLength) {
    std::vector<std::uint8_t> output(plaintext.size());
    std::array<std::uint8_t, 16> outputTag{};
    const std::vector<std::uint8_t> shortKey(16, 1);
    EXPECT_THROW(AesGcm256::seal(shortKey, nonce(), {}, plaintext, output, outputTag),
                 CryptoFailure);
    // One byte less than the plaintext, 59 instead of 60, to pin the exact boundary.
    std::vector<std::uint8_t> shortOutput(plaintext.size() - 1);
    EXPECT_THROW(AesGcm256::seal(key, nonce(), {}, plaintext, shortOutput, outputTag),
                 CryptoFailure);
}

}  // namespace
