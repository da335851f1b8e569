// What the kit seals and encapsulates must open and decapsulate in the independent
// implementations the fixtures come from, run by node from the build folder where the build
// installed the fixtures' packages.
#include <gtest/gtest.h>

#include <filesystem>

#include "VarekSecurity/hybrid/HybridEnvelope.h"
#include "VarekSecurity/mlkem/MlKem768.h"
#include "VarekSecurity/random/SecureRandom.h"
#include "VarekSecurity/tests/support/Fixtures.h"
#include "VarekSecurity/tests/support/ScriptRun.h"

namespace {

using VarekSecurity::HybridEnvelope;
using VarekSecurity::MlKem768;
using VarekSecurity::SecureRandom;
using VarekSecurity::XWing;
using VarekSecurity::Testing::bytesOf;
using VarekSecurity::Testing::toHex;
using Bytes = std::vector<std::uint8_t>;

// Copies the random bytes into the vector type that the rest of the test uses.
Bytes randomBytes(std::int64_t count) {
    const auto bytes = SecureRandom::bytes(count);
    return Bytes(bytes.begin(), bytes.end());
}

TEST(HybridInteropTest, OurEnvelopesAndCiphertextsOpenInTheIndependentImplementations) {
    // The build installs the packages beside a copy of the scripts (npm ci of tests/fixtures).
    const std::string node = VAREK_NODE;
    const std::string packages = VAREK_FIXTURE_PACKAGES_DIR;
    ASSERT_FALSE(node.empty()) << "node is missing (scripts/install-deps installs it)";
    // These assertions end the test before the script is started, so a broken setup is reported as
    // such and not as a cryptographic mismatch.
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(packages) / "node_modules/@hpke/core"))
        << "the fixture packages are missing in " << packages
        << ": the build's npm ci of VarekSecurity/tests/fixtures failed (its log says why)";
    // The inputs of one envelope; the key is missing here because the loop below makes a new one
    // for each.
    struct Sealed {
        Bytes plaintext;
        std::string context;
        Bytes associatedData;
    };
    const std::vector<Sealed> envelopes{
        {{}, "archive", {}},
        {bytesOf("ls -la"), "draft:\xc3\xa9t\xc3\xa9", bytesOf("row")},
        {randomBytes(3'000), "x", randomBytes(40)},
    };
    nlohmann::json input{{"hybrid", nlohmann::json::array()},
                         {"mlkem", nlohmann::json::array()},
                         {"xwing", nlohmann::json::array()}};
    for (const auto& envelope : envelopes) {
        const auto key = XWing::generatePrivateKey();
        // The private key is sent as its seed, from which the other side rebuilds the whole key.
        // The public key is not sent.
        input["hybrid"].push_back(
            {{"privateKey", toHex(key.seed())},
             {"context", envelope.context},
             {"associatedData", toHex(envelope.associatedData)},
             {"sealed", toHex(HybridEnvelope::seal(envelope.plaintext, key.publicKey(),
                                                   envelope.context, envelope.associatedData))}});
    }
    // A changed envelope must be refused there too, or the check proves nothing.
    auto changed = input["hybrid"][1];
    auto changedBytes = VarekSecurity::Testing::fromHex(changed["sealed"].get<std::string>());
    // The encapsulated key fills bytes 4 to 1,123, so byte 600 damages the key and not the
    // ciphertext. The script must still end in a refusal, although the framing is intact.
    changedBytes[600] ^= 0x01;
    changed["sealed"] = toHex(changedBytes);
    input["hybrid"].push_back(changed);

    // The shared secrets are kept here and not sent, so the script can only return them by
    // decapsulating correctly.
    std::vector<Bytes> mlKemSecrets;
    // Each pass uses a new key pair, and its position in the list is its position in the script's
    // answer.
    for (int index = 0; index < 2; ++index) {
        const auto keys = MlKem768::generateKeyPair();
        const auto encapsulation = MlKem768::encapsulate(keys.encapsulationKey);
        mlKemSecrets.emplace_back(encapsulation.sharedSecret.begin(),
                                  encapsulation.sharedSecret.end());
        input["mlkem"].push_back({{"decapsulationKey", toHex(keys.decapsulationKey)},
                                  {"ciphertext", toHex(encapsulation.ciphertext)}});
    }
    const auto xWingKey = XWing::generatePrivateKey();
    const auto xWing = XWing::encapsulate(xWingKey.publicKey());
    input["xwing"].push_back(
        {{"privateKey", toHex(xWingKey.seed())}, {"ciphertext", toHex(xWing.ciphertext)}});

    // The script is started from the packages folder because node looks for imported packages in
    // node_modules beside the importing file and in the folders above it.
    const auto output = VarekSecurity::Testing::runScript(
        node, packages + "/check.mjs", input);
    ASSERT_TRUE(output.has_value()) << "the node check script failed";
    for (std::size_t index = 0; index < envelopes.size(); ++index) {
        EXPECT_EQ((*output)["hybridOpened"][index], toHex(envelopes[index].plaintext)) << index;
    }
    // The changed envelope follows the three intact ones, so its answer is at index 3, where null
    // stands for a refusal.
    EXPECT_TRUE((*output)["hybridOpened"][envelopes.size()].is_null());
    for (std::size_t index = 0; index < mlKemSecrets.size(); ++index) {
        EXPECT_EQ((*output)["mlKemSecrets"][index], toHex(mlKemSecrets[index]));
    }
    // Only the seed and the ciphertext were sent, so equal secrets show that both sides derive the
    // same key and combine the parts alike.
    EXPECT_EQ((*output)["xWingSecrets"][0], toHex(xWing.sharedSecret));
}

}  // namespace
