#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CryptoTestHex.h"
#include "Sha256.h"

namespace {

using OmbryCrypto::Sha256;
using OmbryCryptoTest::fromHex;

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
    const std::string a = "a", empty, bc = "bc";
    const auto joined = Sha256::digest({bytes(a), bytes(empty), bytes(bc)});
    EXPECT_EQ(joined, Sha256::digest({bytes("abc")}));
}

}  // namespace
