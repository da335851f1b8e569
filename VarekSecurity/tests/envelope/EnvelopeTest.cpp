/*
 * Checks sealing and opening of a symmetric envelope laid out as version byte, suite byte, 32-byte
 * salt, 12-byte nonce, ciphertext and 16-byte tag. The tests share two keys, a context, associated
 * data and one stored envelope, and they change only copies of it, so they do not depend on each
 * other's order. A refusal is captured by failureOf as a value to compare. Together the tests fix
 * the order of checks: key size, context, framing, then authentication.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "VarekSecurity/envelope/Envelope.h"
#include "VarekSecurity/tests/support/FailureOf.h"
#include "VarekSecurity/tests/support/Hex.h"

namespace {

using VarekSecurity::Envelope;
using VarekSecurity::SymmetricKey;
using VarekSecurity::Testing::bytesOf;
using VarekSecurity::Testing::failureOf;
using VarekSecurity::Testing::fromHex;
using Failure = Envelope::Failure;

const SymmetricKey masterKey(
    fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"));
// Differs from masterKey in the first byte only, so a refusal shows that even a nearly equal key
// does not open the envelope.
const SymmetricKey otherKey(
    fromHex("100102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"));
const auto associatedData = bytesOf("row-42");
constexpr std::string_view context = "history.row.v1:42";

// Sealed once by an independent implementation (python cryptography) with salt 5a.., nonce a5..:
// a stored format-version-1 envelope must open for good.
const auto storedEnvelope = fromHex(
    "01015a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5aa5a5a5a5a5a5a5a5a5a5a5a59"
    "48f2009524e0e4256f189a704681d0d3b787cc3b4c5280439a57a01bdbfc1b91e");

// The expected text is 17 bytes, so the stored envelope is 62 + 17 = 79 bytes. A change to the
// layout, the key derivation or the default suite's byte breaks this test even when seal and open
// still agree with each other.
TEST(EnvelopeTest, OpensAStoredFormatVersionOneEnvelope) {
    EXPECT_EQ(Envelope::open(storedEnvelope, masterKey, context, associatedData),
              bytesOf("ls -la ~/projects"));
}

TEST(EnvelopeTest, SealsToTheFormatAndOpensWhatItSealed) {
    // Empty input, a single byte, both sides of a 16-byte boundary, and a longer input whose byte
    // pattern wraps at 256.
    for (const std::size_t length : {0u, 1u, 15u, 16u, 17u, 4'096u}) {
        std::vector<std::uint8_t> plaintext(length);
        for (std::size_t index = 0; index < length; ++index)
            plaintext[index] = static_cast<std::uint8_t>(index);
        const auto sealed = Envelope::seal(plaintext, masterKey, context, associatedData);
        // 1 + 1 + 32 + 12 bytes before the ciphertext and 16 of tag after it make 62; the
        // ciphertext is as long as the plaintext. The assertion stops the test before the header
        // bytes are read from a result of the wrong size.
        ASSERT_EQ(sealed.size(), 62 + length);
        EXPECT_EQ(sealed[0], 0x01);
        EXPECT_EQ(sealed[1], 0x01);
        EXPECT_EQ(Envelope::open(sealed, masterKey, context, associatedData), plaintext);
    }
}

TEST(EnvelopeTest, SealsInPlaceWhatOpensLikeASealedEnvelope) {
    for (const std::size_t length : {0u, 1u, 4'096u}) {
        // The caller of sealInPlace provides the room: the plaintext starts at plaintextOffset,
        // with space for the header before it and for the tag behind it.
        std::vector<std::uint8_t> buffer(Envelope::overhead + length);
        for (std::size_t index = 0; index < length; ++index)
            buffer[Envelope::plaintextOffset + index] = static_cast<std::uint8_t>(index * 3);
        // Copied before sealing, because sealInPlace overwrites these bytes and the comparisons
        // below need the original.
        const std::vector<std::uint8_t> plaintext(
            buffer.begin() + Envelope::plaintextOffset,
            buffer.begin() + std::ptrdiff_t(Envelope::plaintextOffset + length));
        Envelope::sealInPlace(buffer, masterKey, context, associatedData);
        EXPECT_EQ(buffer[0], 1);
        EXPECT_EQ(buffer[1], 1);
        // Encrypted in place: a byte or a few may equal the plaintext by chance (one byte in
        // 256 runs), so only a long one is compared.
        if (length >= 16) {
            EXPECT_NE(std::vector<std::uint8_t>(buffer.begin() + Envelope::plaintextOffset,
                                                buffer.end() - Envelope::tagLength),
                      plaintext);
        }
        EXPECT_EQ(Envelope::open(buffer, masterKey, context, associatedData), plaintext);
    }
    // One byte less than an empty plaintext needs is refused as malformed. The next buffer has
    // exactly the needed size, so there the empty context is the only thing left to refuse.
    std::vector<std::uint8_t> tooShort(Envelope::overhead - 1);
    EXPECT_EQ(failureOf<Failure>([&] { Envelope::sealInPlace(tooShort, masterKey, context); }),
              Failure::malformed());
    std::vector<std::uint8_t> fits(Envelope::overhead);
    EXPECT_EQ(failureOf<Failure>([&] { Envelope::sealInPlace(fits, masterKey, ""); }),
              Failure::emptyContext());
}

TEST(EnvelopeTest, SealingTwiceGivesDifferentSaltsAndNoncesThatBothOpen) {
    const auto plaintext = bytesOf("secret");
    const auto first = Envelope::seal(plaintext, masterKey, context);
    const auto second = Envelope::seal(plaintext, masterKey, context);
    // Bytes 2 to 33 are the salt and 34 to 45 the nonce. Each is compared on its own, since a
    // difference in one would otherwise hide a repeat in the other.
    EXPECT_FALSE(std::equal(first.begin() + 2, first.begin() + 34, second.begin() + 2));
    EXPECT_FALSE(std::equal(first.begin() + 34, first.begin() + 46, second.begin() + 34));
    EXPECT_EQ(Envelope::open(first, masterKey, context), plaintext);
    EXPECT_EQ(Envelope::open(second, masterKey, context), plaintext);
}

// Each call but the seal with masterKey and the open with longKey carries more than one fault, and
// the expected failure tells which check ran first. The size is reported in bits: 16 bytes give
// 128 and 33 bytes give 264.
TEST(EnvelopeTest, ChecksKeySizeThenContextBeforeLookingAtTheEnvelope) {
    const SymmetricKey shortKey(std::vector<std::uint8_t>(16, 1));
    const SymmetricKey longKey(std::vector<std::uint8_t>(33, 1));
    const std::vector<std::uint8_t> garbage{0x09};
    EXPECT_EQ(failureOf<Failure>([&] { Envelope::seal({}, shortKey, ""); }),
              Failure::invalidKeySize(128));
    EXPECT_EQ(failureOf<Failure>([&] { Envelope::open(garbage, shortKey, ""); }),
              Failure::invalidKeySize(128));
    EXPECT_EQ(failureOf<Failure>([&] { Envelope::open(storedEnvelope, longKey, context); }),
              Failure::invalidKeySize(264));
    EXPECT_EQ(failureOf<Failure>([&] { Envelope::seal({}, masterKey, ""); }),
              Failure::emptyContext());
    EXPECT_EQ(failureOf<Failure>([&] { Envelope::open(garbage, masterKey, ""); }),
              Failure::emptyContext());
}

// Version and suite are judged as soon as two bytes are present, before the minimum length: {0x02,
// 0x01} is an unsupported version, while {0x01, 0x01} passes both checks and is then malformed for
// being shorter than 62 bytes.
TEST(EnvelopeTest, RefusesMalformedFramingBeforeDecrypting) {
    auto shortByOne = storedEnvelope;
    // 61 bytes keep a valid header but are one short of the smallest envelope.
    shortByOne.resize(61);
    auto wrongVersion = storedEnvelope;
    wrongVersion[0] = 0x02;
    auto wrongSuite = storedEnvelope;
    wrongSuite[1] = 0x07;
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        Failure expected;
    } cases[] = {
        {"empty", {}, Failure::malformed()},
        {"one byte", {0x01}, Failure::malformed()},
        {"version 2", {0x02, 0x01}, Failure::unsupportedVersion(2)},
        {"suite 7", {0x01, 0x07}, Failure::unsupportedSuite(7)},
        {"header bytes alone", {0x01, 0x01}, Failure::malformed()},
        {"61 bytes", shortByOne, Failure::malformed()},
        {"changed version", wrongVersion, Failure::unsupportedVersion(2)},
        {"changed suite", wrongSuite, Failure::unsupportedSuite(7)},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(failureOf<Failure>(
                      [&] { Envelope::open(test.bytes, masterKey, context, associatedData); }),
                  test.expected)
            << test.name;
    }
}

TEST(EnvelopeTest, AnyChangeFromTheSaltOnAndAnyWrongInputFailAuthentication) {
    const auto authenticationFailed = Failure::authenticationFailed();
    // Starts at bit 16 because the version and suite bytes have failures of their own. Bit 17, for
    // example, is byte 17 / 8 = 2 with mask 1 << 1 = 0x02, in the salt; the last bit lies in the
    // tag.
    for (std::size_t bit = 2 * 8; bit < storedEnvelope.size() * 8; ++bit) {
        auto changed = storedEnvelope;
        changed[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        EXPECT_EQ(failureOf<Failure>(
                      [&] { Envelope::open(changed, masterKey, context, associatedData); }),
                  authenticationFailed)
            << "bit " << bit;
    }
    EXPECT_EQ(failureOf<Failure>(
                  [&] { Envelope::open(storedEnvelope, otherKey, context, associatedData); }),
              authenticationFailed);
    EXPECT_EQ(failureOf<Failure>([&] {
                  Envelope::open(storedEnvelope, masterKey, "history.row.v1:43", associatedData);
              }),
              authenticationFailed);
    EXPECT_EQ(failureOf<Failure>(
                  [&] { Envelope::open(storedEnvelope, masterKey, context, bytesOf("row-43")); }),
              authenticationFailed);
    // Leaving out the associated data counts as a mismatch like a wrong value does; it is not
    // reported separately.
    EXPECT_EQ(failureOf<Failure>([&] { Envelope::open(storedEnvelope, masterKey, context); }),
              authenticationFailed);
    // The format stores no length, so a surplus byte passes the framing checks and only
    // authentication can refuse it.
    auto extended = storedEnvelope;
    extended.push_back(0);
    EXPECT_EQ(
        failureOf<Failure>([&] { Envelope::open(extended, masterKey, context, associatedData); }),
        authenticationFailed);
}

TEST(EnvelopeTest, EveryTruncationIsRefusedWithoutPlaintext) {
    for (std::size_t length = 0; length < storedEnvelope.size(); ++length) {
        const std::span<const std::uint8_t> truncated(storedEnvelope.data(), length);
        // Lengths 0 to 61 cannot hold an empty envelope and are malformed. Lengths 62 to 78 look
        // like envelopes of a shorter plaintext, so they get as far as authentication and fail
        // there.
        const auto expected =
            length < Envelope::overhead ? Failure::malformed() : Failure::authenticationFailed();
        EXPECT_EQ(failureOf<Failure>(
                      [&] { Envelope::open(truncated, masterKey, context, associatedData); }),
                  expected)
            << length;
    }
}

TEST(EnvelopeTest, OpensASliceOfALargerBufferAsACopy) {
    // The 0xee bytes on both sides would spoil the result if open read outside the span it is
    // given.
    std::vector<std::uint8_t> larger(7 + storedEnvelope.size() + 5, 0xee);
    std::copy(storedEnvelope.begin(), storedEnvelope.end(), larger.begin() + 7);
    const std::span<const std::uint8_t> slice(larger.data() + 7, storedEnvelope.size());
    EXPECT_EQ(Envelope::open(slice, masterKey, context, associatedData),
              bytesOf("ls -la ~/projects"));
}

TEST(EnvelopeTest, SuitesAndFailuresAreEnumeratedComparedAndHashed) {
    ASSERT_EQ(Envelope::allSuites.size(), 1u);
    EXPECT_EQ(static_cast<int>(Envelope::allSuites[0]), 1);
    EXPECT_EQ(Envelope::infoLabel.size(), 18u);
    EXPECT_EQ(Envelope::infoLabel.back(), '|');
    EXPECT_FALSE(Failure::unsupportedVersion(2) == Failure::unsupportedVersion(3));
    // The same number under two different cases must not compare equal, so equality has to cover
    // the case as well as the value.
    EXPECT_FALSE(Failure::unsupportedVersion(2) == Failure::unsupportedSuite(2));
    const std::unordered_set<Failure> failures{Failure::malformed(), Failure::malformed(),
                                               Failure::invalidKeySize(128)};
    // Three values go in and the repeated one collapses, which needs equal failures to have equal
    // hashes.
    EXPECT_EQ(failures.size(), 2u);
    EXPECT_STRNE(Failure::authenticationFailed().what(), "");
}

}  // namespace
