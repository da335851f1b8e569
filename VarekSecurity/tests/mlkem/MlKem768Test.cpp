/*
 * Tests ML-KEM-768 in three ways: against fixture values computed elsewhere, with random keys, and
 * with malformed input. Fixed seeds make key generation and encapsulation repeatable, so their
 * results can be compared byte for byte with the fixture. Malformed keys and wrong lengths must be
 * thrown as a Failure with the matching case, while a ciphertext of the right length that was
 * changed must still produce a key, only a different one.
 */
#include <gtest/gtest.h>

#include "VarekSecurity/mlkem/MlKem768.h"
#include "VarekSecurity/tests/support/FailureOf.h"
#include "VarekSecurity/tests/support/Fixtures.h"

namespace {

using VarekSecurity::MlKem768;
using VarekSecurity::Testing::failureOf;
using VarekSecurity::Testing::field;
using VarekSecurity::Testing::fixtureCases;
using Bytes = std::vector<std::uint8_t>;

// Copies the secret into a plain vector so that it can be compared with fixture fields.
Bytes bytes(const OmbryCrypto::SecretBytes& secret) {
    return Bytes(secret.begin(), secret.end());
}

// The length is fixed and not checked here, so the vector must hold at least 32 bytes.
MlKem768::Seed seed(const Bytes& bytes) {
    return MlKem768::Seed(bytes.data(), 32);
}

// Key generation, encapsulation and decapsulation from fixed seeds, byte for byte against the
// fixture made by an independent implementation; a changed ciphertext gives its rejection key.
TEST(MlKem768Test, MatchesTheIndependentImplementationByteForByte) {
    for (const auto& fixture : fixtureCases("mlkem768.json")) {
        const auto d = field(fixture, "d");
        const auto z = field(fixture, "z");
        const auto m = field(fixture, "m");
        const auto keys = MlKem768::generateKeyPair(seed(d), seed(z));
        EXPECT_EQ(keys.encapsulationKey, field(fixture, "encapsulationKey"));
        EXPECT_EQ(bytes(keys.decapsulationKey), field(fixture, "decapsulationKey"));

        const auto encapsulation = MlKem768::encapsulate(keys.encapsulationKey, seed(m));
        EXPECT_EQ(encapsulation.ciphertext, field(fixture, "ciphertext"));
        EXPECT_EQ(bytes(encapsulation.sharedSecret), field(fixture, "sharedSecret"));
        EXPECT_EQ(bytes(MlKem768::decapsulate(keys.decapsulationKey, encapsulation.ciphertext)),
                  field(fixture, "sharedSecret"));

        // Decapsulation does not throw for a changed ciphertext. It returns a key derived from the
        // secret value z and the ciphertext, so the caller cannot tell from the result that the
        // ciphertext was rejected.
        const auto rejection =
            MlKem768::decapsulate(keys.decapsulationKey, field(fixture, "changedCiphertext"));
        EXPECT_EQ(bytes(rejection), field(fixture, "rejectionKey"));
        EXPECT_NE(bytes(rejection), field(fixture, "sharedSecret"));
    }
}

TEST(MlKem768Test, RandomKeysAgreeAndDiffer) {
    const auto first = MlKem768::generateKeyPair();
    const auto second = MlKem768::generateKeyPair();
    EXPECT_NE(first.encapsulationKey, second.encapsulationKey);
    const auto encapsulation = MlKem768::encapsulate(first.encapsulationKey);
    EXPECT_EQ(MlKem768::decapsulate(first.decapsulationKey, encapsulation.ciphertext),
              encapsulation.sharedSecret);
    // The wrong private key also yields a key without an error; the mismatch shows only when the
    // two secrets are compared.
    EXPECT_NE(MlKem768::decapsulate(second.decapsulationKey, encapsulation.ciphertext),
              encapsulation.sharedSecret);
}

TEST(MlKem768Test, RefusesKeysAndCiphertextsThatFailTheInputChecks) {
    const auto fixture = fixtureCases("mlkem768.json").at(0);
    const auto ek = field(fixture, "encapsulationKey");
    const auto dk = field(fixture, "decapsulationKey");
    const auto ct = field(fixture, "ciphertext");
    const auto m = field(fixture, "m");
    using Case = MlKem768::FailureCase;

    // A coefficient of q or more fails the modulus check, wherever it stands.
    const auto withCoefficient = [&](std::size_t index, unsigned value) {
        // Two 12-bit coefficients share three bytes, low bits first. Index 301 with value 3329
        // (0xD01) starts at byte 301 / 2 * 3 = 450 and is the odd one of its pair: the high half
        // of byte 451 becomes 1 and byte 452 becomes 0xD0. The neighbouring coefficient keeps its
        // bits.
        auto changed = ek;
        auto* triple = changed.data() + index / 2 * 3;
        if (index % 2 == 0) {
            triple[0] = static_cast<std::uint8_t>(value);
            triple[1] = static_cast<std::uint8_t>((triple[1] & 0xf0) | value >> 8);
        } else {
            triple[1] = static_cast<std::uint8_t>((triple[1] & 0x0f) | (value & 0x0f) << 4);
            triple[2] = static_cast<std::uint8_t>(value >> 4);
        }
        return changed;
    };
    // q is 3329, so 3328 is the largest coefficient accepted.
    EXPECT_NO_THROW(MlKem768::encapsulate(withCoefficient(301, 3328), seed(m)));
    // Covers an even index, an odd index and the last coefficient, which ends at byte 1151, right
    // before ρ.
    for (const auto& [index, value] :
         {std::pair{0u, 3329u}, std::pair{301u, 3329u}, std::pair{767u, 4095u}}) {
        const auto changed = withCoefficient(index, value);
        EXPECT_EQ(failureOf<MlKem768::Failure>([&] { MlKem768::encapsulate(changed, seed(m)); }),
                  MlKem768::Failure(Case::invalidEncapsulationKey))
            << index;
    }
    // A valid key has 768 * 12 / 8 + 32 = 1184 bytes, so these lengths are empty, one short and
    // one over.
    for (const auto length : {0u, 1'183u, 1'185u}) {
        // Zero coefficients pass the modulus check, so only the length can cause the refusal.
        const Bytes wrong(length, 0);
        EXPECT_EQ(failureOf<MlKem768::Failure>([&] { MlKem768::encapsulate(wrong, seed(m)); }),
                  MlKem768::Failure(Case::invalidEncapsulationKey));
    }
    // The last 32 bytes of ρ are not coefficients: changing them keeps the key valid.
    auto otherRho = ek;
    otherRho.back() ^= 0xff;
    EXPECT_NO_THROW(MlKem768::encapsulate(otherRho, seed(m)));

    auto wrongHash = dk;
    // The decapsulation key holds 1152 bytes of secret coefficients, the 1184-byte encapsulation
    // key, its 32-byte hash and the 32 bytes of z. Offset 2336 is the first byte of the hash.
    wrongHash[1152 + 1184] ^= 1;
    EXPECT_EQ(failureOf<MlKem768::Failure>([&] { MlKem768::decapsulate(wrongHash, ct); }),
              MlKem768::Failure(Case::invalidDecapsulationKey));
    auto changedKeyCopy = dk;
    // Here the hash is intact and the embedded key differs, so the same comparison fails from the
    // other side.
    changedKeyCopy[1152] ^= 1;
    EXPECT_EQ(failureOf<MlKem768::Failure>([&] { MlKem768::decapsulate(changedKeyCopy, ct); }),
              MlKem768::Failure(Case::invalidDecapsulationKey));
    EXPECT_EQ(failureOf<MlKem768::Failure>(
                  [&] { MlKem768::decapsulate(Bytes(dk.begin(), dk.end() - 1), ct); }),
              MlKem768::Failure(Case::invalidDecapsulationKey));
    EXPECT_EQ(failureOf<MlKem768::Failure>(
                  [&] { MlKem768::decapsulate(dk, Bytes(ct.begin(), ct.end() - 1)); }),
              MlKem768::Failure(Case::invalidCiphertext));
    auto longer = ct;
    longer.push_back(0);
    EXPECT_EQ(failureOf<MlKem768::Failure>([&] { MlKem768::decapsulate(dk, longer); }),
              MlKem768::Failure(Case::invalidCiphertext));
}

}  // namespace
