/*
 * Checks the single-message HPKE contexts against fixtures and against a second use. A setup call
 * yields a context, which then seals or opens into a buffer that the caller has sized.
 */
#include <gtest/gtest.h>

#include "VarekSecurity/hpke/Hpke.h"
#include "VarekSecurity/tests/support/Fixtures.h"

namespace {

using VarekSecurity::Hpke;
using VarekSecurity::XWing;
using VarekSecurity::Testing::field;
using VarekSecurity::Testing::fixtureCases;
using Bytes = std::vector<std::uint8_t>;

// Single-shot seal from a fixed encapsulation seed, byte for byte against the independent
// implementation, and open of its ciphertexts.
TEST(HpkeTest, MatchesTheIndependentImplementationByteForByte) {
    for (const auto& fixture : fixtureCases("hpke.json")) {
        const XWing::PrivateKey privateKey(field(fixture, "privateKey"));
        const auto seed = field(fixture, "encapsulationSeed");
        const auto info = field(fixture, "info");
        const auto aad = field(fixture, "aad");
        const auto plaintext = field(fixture, "plaintext");
        // The fixed seed makes the encapsulation repeatable. The span has a fixed extent of 64, so
        // the fixture's seed must hold at least 64 bytes.
        auto sender = Hpke::setupBaseSender(privateKey.publicKey(), info,
                                            std::span<const std::uint8_t, 64>(seed.data(), 64));
        EXPECT_EQ(sender.encapsulatedKey, field(fixture, "encapsulatedKey"));
        Bytes ciphertext(plaintext.size() + Hpke::tagLength);
        sender.context.seal({aad}, plaintext, ciphertext);
        EXPECT_EQ(ciphertext, field(fixture, "ciphertext"));

        // Built from the fixture's key and not from the sender's result, so opening is tested
        // independently of sealing.
        auto recipient =
            Hpke::setupBaseRecipient(field(fixture, "encapsulatedKey"), privateKey, info);
        Bytes opened(plaintext.size());
        ASSERT_TRUE(recipient.open({aad}, field(fixture, "ciphertext"), opened));
        EXPECT_EQ(opened, plaintext);
    }
}

// The first seal has an empty plaintext, so the output is just the tag.
TEST(HpkeTest, AContextTakesOneMessageOnly) {
    const auto privateKey = XWing::generatePrivateKey();
    auto sender = Hpke::setupBaseSender(privateKey.publicKey(), {});
    Bytes output(Hpke::tagLength);
    sender.context.seal({}, {}, output);
    try {
        sender.context.seal({}, {}, output);
        // Reached only if the second seal returns; without it the test would pass when nothing is
        // thrown.
        ADD_FAILURE() << "sealed twice";
    } catch (const Hpke::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), Hpke::FailureCase::contextUsed);
    }
}

}  // namespace
