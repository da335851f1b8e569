// Envelopes and fingerprints made here must open and verify in an independent implementation
// (python cryptography), and the reverse.
#include <gtest/gtest.h>

#include "VarekSecurity/derivation/KeyDerivation.h"
#include "VarekSecurity/envelope/Envelope.h"
#include "VarekSecurity/random/SecureRandom.h"
#include "VarekSecurity/tests/support/Hex.h"
#include "VarekSecurity/tests/support/ScriptRun.h"

namespace {

using VarekSecurity::Envelope;
using VarekSecurity::KeyDerivation;
using VarekSecurity::SecureRandom;
using VarekSecurity::SymmetricKey;
using VarekSecurity::Testing::bytesOf;
using VarekSecurity::Testing::fromHex;
using VarekSecurity::Testing::toHex;

// The inputs of one exchange. They stay on this side so that the script's answers can be compared
// with the originals.
struct Case {
    std::vector<std::uint8_t> key;
    std::string context;
    std::vector<std::uint8_t> associatedData;
    std::vector<std::uint8_t> plaintext;
};

// Covers empty plaintext and associated data, non-ASCII text, and binary data of some length. The
// context travels as a JSON string and must therefore be valid UTF-8; the byte fields may hold
// anything because they are sent as hex.
std::vector<Case> cases() {
    const auto randomBytes = [](std::int64_t count) {
        const auto bytes = SecureRandom::bytes(count);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
    return {
        {randomBytes(32), "history.row.v1:1", {}, {}},
        {randomBytes(32), "editor.draft.v1:\xc3\xa9t\xc3\xa9", bytesOf("draft"),
         bytesOf("caf\xc3\xa9")},
        {randomBytes(32), "archive", randomBytes(100), randomBytes(5'000)},
    };
}

TEST(EnvelopeInteropTest, OpensAndVerifiesBothWaysWithPythonCryptography) {
    const auto all = cases();
    // The three arrays are filled in step, so index i means the same case in each of them and in
    // the script's output.
    nlohmann::json input{{"envelopes", nlohmann::json::array()},
                         {"fingerprints", nlohmann::json::array()},
                         {"requests", nlohmann::json::array()}};
    std::vector<std::string> fingerprints;
    for (const auto& test : all) {
        const SymmetricKey key(test.key);
        const auto envelope =
            Envelope::seal(test.plaintext, key, test.context, test.associatedData);
        fingerprints.push_back(KeyDerivation::fingerprint(test.plaintext, key, test.context));
        const nlohmann::json common{{"key", toHex(test.key)},
                                    {"context", test.context},
                                    {"associatedData", toHex(test.associatedData)},
                                    {"plaintext", toHex(test.plaintext)}};
        auto sealed = common;
        sealed["envelope"] = toHex(envelope);
        input["envelopes"].push_back(sealed);
        input["fingerprints"].push_back({{"key", toHex(test.key)},
                                         {"context", test.context},
                                         {"bytes", toHex(test.plaintext)},
                                         {"fingerprint", fingerprints.back()}});
        // Sent without an envelope: the script seals these itself, and its results are opened here
        // further down.
        input["requests"].push_back(common);
    }
    // A changed envelope must be refused there as well, or the check above proves nothing.
    auto changed = input["envelopes"][2];
    auto changedEnvelope = fromHex(changed["envelope"].get<std::string>());
    // Byte 50 is past the 46 bytes of header, salt and nonce, so it falls in the ciphertext of the
    // 5,000-byte case. The change is made on a copy, and the intact entry stays in the input.
    changedEnvelope[50] ^= 0x04;
    changed["envelope"] = toHex(changedEnvelope);
    input["envelopes"].push_back(changed);

    const auto output = VarekSecurity::Testing::runScript(
        VAREK_PYTHON, std::string(VAREK_TEST_SCRIPTS_DIR) + "/envelope_interop.py", input);
    ASSERT_TRUE(output.has_value()) << "python3 with the cryptography package must be installed";

    // Envelopes differ on each sealing, so they are opened rather than compared. Fingerprints are
    // compared directly, since the same key, context and bytes must give the same text on both
    // sides.
    for (std::size_t index = 0; index < all.size(); ++index) {
        SCOPED_TRACE(all[index].context);
        const auto& test = all[index];
        EXPECT_EQ((*output)["opened"][index], toHex(test.plaintext));
        EXPECT_TRUE((*output)["fingerprintsMatch"][index].get<bool>());
        EXPECT_EQ((*output)["fingerprints"][index], fingerprints[index]);
        const auto theirs = fromHex((*output)["envelopes"][index].get<std::string>());
        EXPECT_EQ(Envelope::open(theirs, SymmetricKey(test.key), test.context, test.associatedData),
                  test.plaintext);
    }
    // The changed envelope was added last, at index 3 after the three cases; null is the script's
    // answer for a refusal.
    EXPECT_TRUE((*output)["opened"][all.size()].is_null());
}

}  // namespace
