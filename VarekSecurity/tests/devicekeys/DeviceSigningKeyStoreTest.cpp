// Device signing keys against a real keyring daemon, several creating processes, and signatures
// checked by an independent implementation (python cryptography).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "platform/keychain/KeychainStatus.h"
#include "platform/keychain/testing/TestKeyring.h"
#include "VarekSecurity/devicekeys/DeviceKeyError.h"
#include "VarekSecurity/devicekeys/DeviceSigningKeyStore.h"
#include "VarekSecurity/devicekeys/SecureEnclaveFactor.h"
#include "VarekSecurity/tests/keychain/KeychainFixture.h"
#include "VarekSecurity/tests/support/FailureOf.h"
#include "VarekSecurity/tests/support/Hex.h"
#include "VarekSecurity/tests/support/ScriptRun.h"

namespace VarekSecurity::Testing::Keychain {
namespace {

namespace Testing = OmbryKeychain::Testing;
using VarekSecurity::Testing::bytesOf;
using VarekSecurity::Testing::failureOf;
using VarekSecurity::Testing::toHex;
using KeyCase = DeviceKeyError::Case;

// Passed only to the processes that the concurrency test starts. Without it the child test skips
// itself, so a normal run does not create the shared key early.
constexpr const char* childSetting = "VAREK_DEVICE_KEY_TEST_CHILD";
constexpr int creators = 6;
// A fixed name, because the parent and its child processes all have to address the same item.
const KeychainItemKey sharedKey{"test.device-key.concurrent", "device-key", testGroup};

class DeviceSigningKeyStoreTest : public KeychainFixture {
  protected:
    // The defaults describe a software key with no gate. The accessibility is fixed because the
    // constructor refuses others that are not bound to the device.
    DeviceSigningKeyStore keyStore(const std::string& account,
                                   SecureEnclaveGate gate = SecureEnclaveGate::silent,
                                   bool preferSecureEnclave = false) {
        return DeviceSigningKeyStore(key(account), gate,
                                     KeychainAccessibility::whenUnlockedThisDeviceOnly, backend,
                                     preferSecureEnclave);
    }
};

// Hands back the DeviceKeyError that the operation threw, so tests compare the whole error and not
// just its type.
std::optional<DeviceKeyError> keyFailure(auto operation) {
    return failureOf<DeviceKeyError>(operation);
}

TEST_F(DeviceSigningKeyStoreTest, OnlyDeviceBoundAccessibilityMakesAStore) {
    for (const auto accessibility : allKeychainAccessibilities) {
        const auto make = [&] {
            // The store is built and dropped at once, since the constructor itself has to refuse
            // the accessibility.
            DeviceSigningKeyStore(key("a"), SecureEnclaveGate::silent, accessibility, backend,
                                  false);
        };
        if (isThisDeviceOnly(accessibility)) {
            EXPECT_NO_THROW(make());
        } else {
            expectKeychainError(make, KeychainError::invalidPolicy(
                                          "private keys are always ThisDeviceOnly"));
        }
    }
}

TEST_F(DeviceSigningKeyStoreTest, CreatesOnceAsASoftwareRecordAndThenReads) {
    // Asking for the secure enclave is a preference and not a demand: without one the store falls
    // back to a software key. Each round has its own account, because both must start without a
    // key.
    for (const bool prefer : {false, true}) {
        const auto store = keyStore(prefer ? "preferring" : "plain", SecureEnclaveGate::silent, prefer);
        EXPECT_EQ(store.existingKeyBlocking(), std::nullopt);
        const auto first = await(store.loadOrCreateKey());
        // The second call has to find the first key. A new one would have a different public key.
        const auto second = await(store.loadOrCreateKey());
        EXPECT_EQ(first.backing, DeviceSigningKey::Backing::software);
        EXPECT_EQ(first.publicKey, second.publicKey);
        // 0x04 marks an uncompressed curve point, which is followed by its two coordinates.
        EXPECT_EQ(first.publicKey[0], 0x04);
        const auto stored = blocking.read(store.key(), store.itemPolicy());
        ASSERT_TRUE(stored);
        const auto record = stored->data();
        // One tag byte and 32 bytes of private key.
        ASSERT_EQ(record.size(), 33u);
        EXPECT_EQ(record[0], DeviceSigningKey::softwareTag);
        EXPECT_EQ(store.itemPolicy(), KeychainPolicy::defaultPolicy());
    }
}

TEST_F(DeviceSigningKeyStoreTest, AGateTheKeyringCannotEnforceIsRefused) {
    const auto store = keyStore("gated", SecureEnclaveGate::userPresence);
    EXPECT_EQ(store.itemPolicy().protection(), KeychainProtection::userPresence);
    // A key stored without the gate it was asked for would be weaker than the caller believes, so
    // creation fails instead of dropping the gate.
    const auto failure = keyFailure([&] { store.loadOrCreateKeyBlocking(); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->failureCase(), KeyCase::keychain);
    // The refused attempt must not leave an item behind.
    EXPECT_EQ(store.existingKeyBlocking(), std::nullopt);
}

TEST_F(DeviceSigningKeyStoreTest, MalformedRecordsAreRefused) {
    // Covers an empty record, an unknown tag, a wrong length and a tag this machine cannot use.
    // All of them give the same malformedKey error.
    const std::vector<std::vector<std::uint8_t>> records{
        {},
        {0x03, 1, 2, 3},
        std::vector<std::uint8_t>(32, 0x02),  // tag and 31 key bytes
        [] {
            std::vector<std::uint8_t> zero(33, 0);
            zero[0] = 0x02;
            return zero;
        }(),
        std::vector<std::uint8_t>(33, 0x01),  // a hardware record: no secure enclave here
    };
    for (const auto& record : records) {
        const auto failure =
            keyFailure([&] { DeviceSigningKey::fromStoredRepresentation(record); });
        ASSERT_TRUE(failure) << toHex(record);
        EXPECT_EQ(*failure, DeviceKeyError(KeyCase::malformedKey)) << toHex(record);
    }
    // A malformed item in the keychain is refused the same way.
    const auto store = keyStore("malformed");
    // Written under the policy the store expects, so the failure comes from the content of the
    // item and not from its policy.
    blocking.write(Secret(std::span<const std::uint8_t>(records[1])), store.key(),
                   KeychainPolicy::defaultPolicy());
    // A damaged item must raise an error. Replacing it with a new key would silently change the
    // device's identity.
    EXPECT_EQ(keyFailure([&] { store.loadOrCreateKeyBlocking(); }),
              DeviceKeyError(KeyCase::malformedKey));
}

TEST_F(DeviceSigningKeyStoreTest, AnItemOfAnotherPolicyIsAMismatch) {
    const auto store = keyStore("mismatch");
    const auto record = DeviceSigningKey::makeSoftware().storedRepresentation();
    // The reverse of the malformed item: the record is good, but it is stored under another policy
    // than the store's own, and that alone must be refused.
    blocking.write(Secret(OmbryCrypto::SecretBytes(record)), store.key(),
                   KeychainPolicy::afterFirstUnlockDeviceOnly());
    EXPECT_EQ(keyFailure([&] { store.existingKeyBlocking(); }),
              DeviceKeyError::keychain(KeychainError(KeychainError::Case::policyMismatch)));
}

TEST_F(DeviceSigningKeyStoreTest, AnInvalidatedContextIsRefusedBeforeAnyUse) {
    const auto store = keyStore("context");
    auto context = std::make_shared<AuthContext>();
    const auto key = store.loadOrCreateKeyBlocking(context.get());
    // The context works before it is invalidated, so the failures below come from the
    // invalidation.
    EXPECT_NO_THROW(key.signature(bytesOf("message"), context.get()));
    context->invalidate();
    // Signing checks the context on each use. Having loaded the key while the context was valid
    // does not help.
    EXPECT_EQ(keyFailure([&] { key.signature(bytesOf("message"), context.get()); }),
              DeviceKeyError(KeyCase::keyUseFailed));
    EXPECT_EQ(keyFailure([&] {
                  DeviceSigningKey::fromStoredRepresentation(key.storedRepresentation(),
                                                             context.get());
              }),
              DeviceKeyError(KeyCase::keyUseFailed));
    // No key exists for this account, so this is the creating path. Here the refusal comes as a
    // keychain error, whereas using or decoding a key gives keyUseFailed.
    EXPECT_EQ(keyFailure([&] { keyStore("fresh").loadOrCreateKeyBlocking(context.get()); }),
              DeviceKeyError::keychain(KeychainError(KeychainError::Case::authenticationFailed)));
}

TEST_F(DeviceSigningKeyStoreTest, SignaturesVerifyWithPythonCryptography) {
    const auto key = keyStore("signer").loadOrCreateKeyBlocking();
    // An empty message, a short one and one of 10,000 bytes.
    const std::vector<std::vector<std::uint8_t>> messages{
        {}, bytesOf("ombry"), std::vector<std::uint8_t>(10'000, 0xa5)};
    // JSON cannot hold raw bytes, so keys, messages and signatures travel as hex text.
    nlohmann::json input{{"publicKey", toHex(key.publicKey)}, {"signatures", nlohmann::json::array()}};
    for (const auto& message : messages) {
        input["signatures"].push_back(
            {{"message", toHex(message)}, {"signature", toHex(key.signature(message))}});
    }
    // A signature of another message must not verify.
    input["signatures"].push_back({{"message", toHex(bytesOf("other"))},
                                   {"signature", toHex(key.signature(bytesOf("ombry")))}});
    const auto output = VarekSecurity::Testing::runScript(
        VAREK_PYTHON, std::string(VAREK_TEST_SCRIPTS_DIR) + "/p256_verify.py", input);
    ASSERT_TRUE(output);
    // The results stand in the order the signatures were added: three that match, then the
    // signature of "ombry" offered for "other". The last one shows that the script does reject
    // something.
    EXPECT_EQ((*output)["valid"], nlohmann::json({true, true, true, false}));
}

TEST_F(DeviceSigningKeyStoreTest, InChildCreator) {
    // This test is the body of a child process. In an ordinary run the setting is missing and it
    // does nothing.
    if (Testing::childSetting(childSetting).empty()) GTEST_SKIP() << "child run only";
    const DeviceSigningKeyStore store(sharedKey, SecureEnclaveGate::silent,
                                      KeychainAccessibility::whenUnlockedThisDeviceOnly, backend,
                                      true);
    // The parent looks for "key=" in the output and reads the hex digits right after it, so both
    // ends have to keep this format.
    std::printf("key=%s\n", toHex(store.loadOrCreateKeyBlocking().publicKey).c_str());
}

TEST_F(DeviceSigningKeyStoreTest, ConcurrentCreatorsInSeveralProcessesGetOneKey) {
    std::vector<Testing::StartedChild> children;
    // All children are started before the first is waited for, so that their attempts to create
    // the key can overlap.
    for (int index = 0; index < creators; ++index) {
        children.push_back(Testing::startSelf("DeviceSigningKeyStoreTest.InChildCreator",
                                              {{childSetting, "1"}}, true));
    }
    std::set<std::string> keys;
    for (auto& child : children) {
        const auto run = Testing::finish(child);
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        const auto at = run.output.find("key=");
        // A skipped test also exits with 0. The missing key line is what shows that a child never
        // created or loaded anything.
        ASSERT_NE(at, std::string::npos) << run.output;
        // Skips the four characters of "key=" and takes 130 hex digits, which are the 65 bytes of
        // the public key.
        keys.insert(run.output.substr(at + 4, 130));
    }
    // Equal keys fall together in the set, so one entry means that each process ended up with the
    // same key.
    EXPECT_EQ(keys.size(), 1u);
    const DeviceSigningKeyStore store(sharedKey, SecureEnclaveGate::silent,
                                      KeychainAccessibility::whenUnlockedThisDeviceOnly, backend,
                                      false);
    // The processes must agree with what is stored, not just with one another.
    EXPECT_EQ(toHex(store.existingKeyBlocking()->publicKey), *keys.begin());
    // A process that lost the race must not have left a second item behind.
    EXPECT_EQ(blocking.accounts(sharedKey.service, testGroup, KeychainSyncMatch::any).size(), 1u);
}

TEST(SecureEnclaveFactorTest, NoSecureEnclaveHere) {
    EXPECT_FALSE(SecureEnclaveSupport::isAvailable());
    EXPECT_FALSE(SecureEnclaveSupport::isUsable());
    EXPECT_EQ(keyFailure([] {
                  SecureEnclaveFactor::create(SecureEnclaveFactor::Presence::userPresence, "c");
              }),
              DeviceKeyError(KeyCase::secureEnclaveUnavailable));
    // The fields are the key representation, a 65-byte peer public key and the context text. The
    // values need not form a real key, because the derivation is refused.
    const SecureEnclaveFactor factor{{1, 2, 3}, std::vector<std::uint8_t>(65, 4), "context"};
    EXPECT_EQ(keyFailure([&] { factor.deriveKey(); }),
              DeviceKeyError(KeyCase::secureEnclaveUnavailable));
    AuthContext ended;
    ended.invalidate();
    // The ended context is reported ahead of the missing secure enclave: the same factor without a
    // context gives secureEnclaveUnavailable above.
    EXPECT_EQ(keyFailure([&] { factor.deriveKey(&ended); }), DeviceKeyError(KeyCase::keyUseFailed));
}

TEST(SecureEnclaveFactorTest, TheCodedFormRoundTripsAndRefusesDamage) {
    // The accented letter checks that text outside ASCII survives the round trip.
    const SecureEnclaveFactor factor{{0, 1, 2, 250}, std::vector<std::uint8_t>(65, 4), "ctx é"};
    const auto json = factor.toJson();
    // Standard base64 with padding: 00 01 02 gives AAEC, and the last byte, fa, gives +g==. The +
    // would be - in the URL form, so this pins the alphabet.
    EXPECT_EQ(json["keyRepresentation"], "AAEC+g==");
    EXPECT_EQ(SecureEnclaveFactor::fromJson(json), factor);
    auto damaged = json;
    // The blank and the exclamation mark are not base64. A value that cannot be decoded gives
    // invalid_argument, while a missing field below gives the JSON library's own exception.
    damaged["peerPublicKey"] = "not base64!";
    EXPECT_THROW(SecureEnclaveFactor::fromJson(damaged), std::invalid_argument);
    damaged = json;
    damaged.erase("context");
    EXPECT_THROW(SecureEnclaveFactor::fromJson(damaged), nlohmann::json::exception);
}

TEST(SecureEnclaveGateTest, AccessControlsCarryTheGatesFlags) {
    // Bit 30 is set for each of the three gates. userPresence adds bit 0 and biometryCurrentSet
    // adds bit 3, so the flags are combined and do not replace one another.
    EXPECT_EQ(SecureEnclaveAccessControl::of(SecureEnclaveGate::silent).flags, 1u << 30);
    EXPECT_EQ(SecureEnclaveAccessControl::of(SecureEnclaveGate::userPresence).flags,
              (1u << 30) | 1u);
    EXPECT_EQ(SecureEnclaveAccessControl::of(SecureEnclaveGate::biometryCurrentSet).flags,
              (1u << 30) | (1u << 3));
    for (const auto gate : allSecureEnclaveGates) {
        // Turning a gate into its raw value and back must give the same gate, which also means
        // that no two gates share a raw value.
        EXPECT_EQ(secureEnclaveGate(rawValue(gate)), gate);
        EXPECT_EQ(SecureEnclaveAccessControl::of(gate).accessibility,
                  KeychainAccessibility::whenUnlockedThisDeviceOnly);
    }
}

}  // namespace
}  // namespace VarekSecurity::Testing::Keychain
