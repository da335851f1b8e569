/*
 * Checks the SHA-3 functions and ShakeStream against known answers. The fixed digests are tried
 * with joined and single parts; the stream is read once in a single piece and once in several, and
 * both readings must agree.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/crypto/tests/CryptoTestHex.h"
#include "platform/crypto/Sha3.h"

namespace {

using OmbryCrypto::Sha3;
using OmbryCrypto::ShakeStream;
using OmbryCrypto::Testing::fromHex;

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// Known answers of FIPS 202 functions, checked with python's hashlib.
TEST(Sha3Test, MatchesKnownAnswersWithInputInParts) {
    const auto a = bytesOf("a");
    const auto bc = bytesOf("bc");
    const auto sha256 = Sha3::sha256({a, bc});
    EXPECT_EQ(std::vector<std::uint8_t>(sha256.begin(), sha256.end()),
              fromHex("3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"));
    const auto sha512 = Sha3::sha512({bytesOf("abc")});
    EXPECT_EQ(
        std::vector<std::uint8_t>(sha512.begin(), sha512.end()),
        fromHex("b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c9"
                "1a7ec57647e3934057340b4cf408d5a56592f8274eec53f0"));
    std::vector<std::uint8_t> shake(32);
    // The braces pass a list without parts, so this hashes an empty message; the output length
    // comes from the 32-byte vector.
    Sha3::shake256({}, shake);
    EXPECT_EQ(shake, fromHex("46b9dd2b0ba88d13233b3feb743eeb243fcd52ea62b81b82b50c27646ed5762f"));
}

// The stream's pieces, however cut and however far past the first blocks, join into the one
// long output.
TEST(Sha3Test, ShakeStreamPiecesJoinIntoTheWholeOutput) {
    ShakeStream empty(ShakeStream::Strength::shake128, {});
    std::vector<std::uint8_t> first(32);
    empty.squeeze(first);
    EXPECT_EQ(first, fromHex("7f9c2ba4e88f827d616045507605853ed73b8093f6efbc88eb1a6eacfa66ef26"));

    const auto input = bytesOf("matrix");
    ShakeStream whole(ShakeStream::Strength::shake128, {input});
    std::vector<std::uint8_t> expected(800);
    whole.squeeze(expected);
    // SHAKE128 yields 168 bytes per block, so the fourth block ends at byte 672 and this window
    // from 670 to 680 crosses into the fifth.
    EXPECT_EQ(std::vector<std::uint8_t>(expected.begin() + 670, expected.begin() + 680),
              fromHex("c820329c013f254e4f77"));

    ShakeStream pieces(ShakeStream::Strength::shake128, {input});
    std::vector<std::uint8_t> joined;
    // The lengths add up to 800. The first two take whole blocks, 3 and 1, and leave nothing
    // pending. The 1-byte read then produces a block and keeps 167 bytes, from which the next two
    // reads are served, leaving 67 and then 40.
    for (const std::size_t length : {504u, 168u, 1u, 100u, 27u}) {
        std::vector<std::uint8_t> piece(length);
        pieces.squeeze(piece);
        joined.insert(joined.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(joined, expected);
}

}  // namespace
