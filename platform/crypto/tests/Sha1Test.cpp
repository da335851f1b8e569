/*
 * Checks Sha1Hasher against published digests with the input split in two, and checks that a
 * finished hasher cannot be finished again. Each case uses a hasher of its own, since finish
 * spends it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/crypto/CryptoFailure.h"
#include "platform/crypto/Sha1.h"
#include "platform/crypto/tests/CryptoTestHex.h"

namespace {

using OmbryCrypto::Sha1Hasher;
using OmbryCrypto::Testing::fromHex;

// FIPS 180 examples, fed in two pieces; a finished hasher refuses more.
TEST(Sha1Test, MatchesTheStandardVectorsFedInPieces) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const auto& [input, expected] : cases) {
        Sha1Hasher hasher;
        // Rounds down, and the second update takes the remainder: "abc" is fed as 1 and 2 bytes,
        // the 56-byte input as 28 and 28.
        const auto half = input.size() / 2;
        hasher.update({reinterpret_cast<const std::uint8_t*>(input.data()), half});
        hasher.update(
            {reinterpret_cast<const std::uint8_t*>(input.data()) + half, input.size() - half});
        const auto digest = hasher.finish();
        EXPECT_EQ(std::vector<std::uint8_t>(digest.begin(), digest.end()), fromHex(expected))
            << input;
        // The first finish marked the hasher as finished, so this call must throw rather than
        // return another digest.
        EXPECT_THROW(hasher.finish(), OmbryCrypto::CryptoFailure);
    }
}

}  // namespace
