/*
 * Checks SHA-256 through both of its routes, the one-shot digest over a list of parts and the
 * running hasher. Published vectors anchor the one-shot route, which then serves as the reference
 * for a long input fed in uneven chunks. The end of the file pins the state rules of a finished
 * hasher.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/crypto/tests/CryptoTestHex.h"
#include "platform/crypto/CryptoFailure.h"
#include "platform/crypto/Sha256.h"

namespace {

using OmbryCrypto::Sha256;
using OmbryCrypto::Testing::fromHex;

// The result is a view into the string and copies nothing, so the string must outlive its use. A
// temporary, as in bytes("abc") below, lasts until the end of the full expression that hashes it.
std::span<const std::uint8_t> bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// FIPS 180-4 examples; the parts of one input are hashed as if joined.
TEST(Sha256Test, MatchesTheStandardVectors) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& [input, expected] : cases) {
        const auto digest = Sha256::digest({bytes(input)});
        EXPECT_EQ(std::vector<std::uint8_t>(digest.begin(), digest.end()), fromHex(expected)) << input;
    }
    // The empty part in the middle must leave the digest the same as for "abc".
    const std::string a = "a", empty, bc = "bc";
    const auto joined = Sha256::digest({bytes(a), bytes(empty), bytes(bc)});
    EXPECT_EQ(joined, Sha256::digest({bytes("abc")}));
}

// A running hasher fed in uneven chunks, empty ones included, gives the one-shot digest.
TEST(Sha256Test, RunningHasherMatchesTheOneShotDigest) {
    std::string input;
    for (int index = 0; index < 200000; ++index) input.push_back(static_cast<char>(index * 7 + index / 13));
    Sha256::Hasher hasher;
    std::size_t offset = 0;
    // Chunk sizes run 0, 17, 544, 16881, 33321 and so on, so the first update is empty and later
    // ones cross block boundaries unevenly. The eighth, 68612, is cut to the 64715 bytes that
    // remain.
    for (std::size_t chunk = 0; offset < input.size(); chunk = (chunk * 31 + 17) % 70001) {
        const std::size_t length = std::min(chunk, input.size() - offset);
        hasher.update(bytes(input).subspan(offset, length));
        offset += length;
    }
    EXPECT_EQ(hasher.finish(), Sha256::digest({bytes(input)}));

    // Finishing without an update must give the digest of no bytes; the same hasher then shows
    // that both finish and update throw once it is spent.
    Sha256::Hasher nothing;
    const auto emptyDigest = nothing.finish();
    EXPECT_EQ(std::vector<std::uint8_t>(emptyDigest.begin(), emptyDigest.end()),
              fromHex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_THROW(nothing.finish(), OmbryCrypto::CryptoFailure);
    EXPECT_THROW(nothing.update(bytes(input)), OmbryCrypto::CryptoFailure);
}

}  // namespace
