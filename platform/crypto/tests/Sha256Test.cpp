#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CryptoTestHex.h"
#include "Sha256.h"

namespace {

using OmbryCrypto::Sha256;
using OmbryCryptoTest::fromHex;

std::vector<std::uint8_t> digestOf(const std::string& text) {
    const auto digest = Sha256::digest(
        {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    return {digest.begin(), digest.end()};
}

// Known answers of FIPS 180-4's examples, and the empty message.
TEST(Sha256Test, MatchesKnownAnswers) {
    EXPECT_EQ(digestOf("abc"),
              fromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(digestOf(""),
              fromHex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(digestOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              fromHex("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"));
}

}  // namespace
