/*
 * Checks X25519 against the RFC 7748 key exchange, seen from one side: a public key is derived
 * from its private key, then a secret is agreed with the other side's public key.
 */
#include <gtest/gtest.h>

#include "platform/crypto/tests/CryptoTestHex.h"
#include "platform/crypto/X25519.h"

namespace {

using OmbryCrypto::X25519;
using OmbryCrypto::Testing::fromHex;
using Key = std::span<const std::uint8_t, X25519::keyLength>;

// RFC 7748, section 6.1.
TEST(X25519Test, MatchesTheRfc7748ExchangeAndRefusesLowOrderPeers) {
    const auto alice = fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const auto bobPublic =
        fromHex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    // The functions take spans of fixed extent, so the vector is wrapped explicitly; fromHex must
    // have produced at least 32 bytes.
    const auto alicePublic = X25519::publicKey(Key(alice.data(), 32));
    EXPECT_EQ(std::vector<std::uint8_t>(alicePublic.begin(), alicePublic.end()),
              fromHex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"));
    const auto shared = X25519::sharedSecret(Key(alice.data(), 32), Key(bobPublic.data(), 32));
    // Stops the test here if no secret came back, since the next line dereferences the optional.
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(std::vector<std::uint8_t>(shared->begin(), shared->end()),
              fromHex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"));
    const std::vector<std::uint8_t> zero(32, 0);
    // The refusal must arrive as an empty optional; an exception would fail the test as well.
    EXPECT_FALSE(X25519::sharedSecret(Key(alice.data(), 32), Key(zero.data(), 32)).has_value());
}

}  // namespace
