/*
 * Compares key derivation, encapsulation and decapsulation with stored fixtures, using the
 * overload that takes a seed so that the ciphertext is repeatable. Altered inputs must then give
 * another secret or the right failure case, and a last round trip covers the random paths that
 * fixtures cannot fix.
 */
#include <gtest/gtest.h>

#include "VarekSecurity/tests/support/FailureOf.h"
#include "VarekSecurity/tests/support/Fixtures.h"
#include "VarekSecurity/xwing/XWing.h"

namespace {

using VarekSecurity::XWing;
using VarekSecurity::Testing::failureOf;
using VarekSecurity::Testing::field;
using VarekSecurity::Testing::fixtureCases;
using Bytes = std::vector<std::uint8_t>;

// std::span has no equality operator, so the bytes are copied into a vector for the comparisons.
Bytes bytes(std::span<const std::uint8_t> span) {
    return Bytes(span.begin(), span.end());
}

TEST(XWingTest, MatchesTheIndependentImplementationByteForByte) {
    for (const auto& fixture : fixtureCases("xwing.json")) {
        const XWing::PrivateKey privateKey(field(fixture, "privateKey"));
        EXPECT_EQ(bytes(privateKey.publicKey().bytes()), field(fixture, "publicKey"));
        const auto seed = field(fixture, "encapsulationSeed");
        // The span has a fixed extent of 64 and does not check the vector, so each fixture's seed
        // must hold at least 64 bytes.
        const auto encapsulation = XWing::encapsulate(
            privateKey.publicKey(), std::span<const std::uint8_t, 64>(seed.data(), 64));
        EXPECT_EQ(encapsulation.ciphertext, field(fixture, "ciphertext"));
        EXPECT_EQ(bytes(encapsulation.sharedSecret), field(fixture, "sharedSecret"));
        // Decapsulation starts from the fixture's ciphertext, not the one just made, so it is
        // checked independently of encapsulate.
        EXPECT_EQ(bytes(XWing::decapsulate(privateKey, field(fixture, "ciphertext"))),
                  field(fixture, "sharedSecret"));
    }
}

TEST(XWingTest, ChangedCiphertextsGiveOtherSecretsAndBadInputsAreRefused) {
    const auto fixture = fixtureCases("xwing.json").at(0);
    const XWing::PrivateKey privateKey(field(fixture, "privateKey"));
    const auto ciphertext = field(fixture, "ciphertext");
    const auto secret = field(fixture, "sharedSecret");
    // One byte in the ML-KEM part (implicit rejection) and one in the X25519 part.
    for (const std::size_t position : {std::size_t{5}, std::size_t{1'100}}) {
        auto changed = ciphertext;
        changed[position] ^= 0x10;
        // Neither change raises a failure; the caller notices it only through a different secret.
        EXPECT_NE(bytes(XWing::decapsulate(privateKey, changed)), secret) << position;
    }
    using Case = XWing::FailureCase;
    EXPECT_EQ(failureOf<XWing::Failure>([&] {
                  XWing::decapsulate(privateKey, Bytes(ciphertext.begin(), ciphertext.end() - 1));
              }),
              XWing::Failure(Case::invalidCiphertext));
    // An X25519 ephemeral key of low order (zero) gives an all-zero secret: refused.
    auto lowOrder = ciphertext;
    std::fill(lowOrder.end() - 32, lowOrder.end(), 0);
    EXPECT_EQ(failureOf<XWing::Failure>([&] { XWing::decapsulate(privateKey, lowOrder); }),
              XWing::Failure(Case::invalidCiphertext));

    auto lowOrderKey = field(fixture, "publicKey");
    std::fill(lowOrderKey.end() - 32, lowOrderKey.end(), 0);
    // The PublicKey constructor checks the length alone, so the zero X25519 part is found only by
    // encapsulate.
    EXPECT_EQ(failureOf<XWing::Failure>([&] { XWing::encapsulate(XWing::PublicKey(lowOrderKey)); }),
              XWing::Failure(Case::invalidPublicKey));
    auto outOfRange = field(fixture, "publicKey");
    // The first coefficient is the 12 bits made of byte 0 and the low half of byte 1: 0xFFF, or
    // 4095, while ML-KEM coefficients must be below 3329.
    outOfRange[0] = 0xff;
    outOfRange[1] |= 0x0f;
    EXPECT_EQ(failureOf<XWing::Failure>([&] { XWing::encapsulate(XWing::PublicKey(outOfRange)); }),
              XWing::Failure(Case::invalidPublicKey));
    // One byte short of 1,184 + 32 = 1,216; the private key below is one short of 32.
    EXPECT_EQ(failureOf<XWing::Failure>([&] { XWing::PublicKey(Bytes(1'215)); }),
              XWing::Failure(Case::invalidPublicKey));
    EXPECT_EQ(failureOf<XWing::Failure>([&] { XWing::PrivateKey(Bytes(31)); }),
              XWing::Failure(Case::invalidPrivateKey));
}

TEST(XWingTest, RandomKeysAndEncapsulationsAgree) {
    const auto privateKey = XWing::generatePrivateKey();
    const auto encapsulation = XWing::encapsulate(privateKey.publicKey());
    EXPECT_EQ(XWing::decapsulate(privateKey, encapsulation.ciphertext), encapsulation.sharedSecret);
    // Each call draws a new seed, so the same recipient gets a different ciphertext.
    EXPECT_NE(XWing::encapsulate(privateKey.publicKey()).ciphertext, encapsulation.ciphertext);
}

}  // namespace
