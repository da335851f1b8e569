/*
 * Checks envelopes sealed to an X-Wing public key: four header bytes (version, suite and a
 * big-endian key length), the encapsulated key, then ciphertext and tag. The fixture class makes
 * two private keys and one sealed envelope for the whole suite, and tests that need a damaged
 * envelope change a copy. Framing faults are reported in detail, while whatever goes wrong after
 * the framing is accepted gives the single failure openFailed.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "VarekSecurity/hybrid/HybridEnvelope.h"
#include "VarekSecurity/tests/support/FailureOf.h"
#include "VarekSecurity/tests/support/Fixtures.h"

namespace {

using VarekSecurity::HybridEnvelope;
using VarekSecurity::XWing;
using VarekSecurity::Testing::bytesOf;
using VarekSecurity::Testing::failureOf;
using VarekSecurity::Testing::field;
using VarekSecurity::Testing::fixtureCases;
using Bytes = std::vector<std::uint8_t>;
using Failure = HybridEnvelope::Failure;

constexpr std::string_view context = "archive:7";

class HybridEnvelopeTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The recipient's key has to exist before the envelope below is sealed to its public half.
        recipient_ = new XWing::PrivateKey(HybridEnvelope::generatePrivateKey());
        other_ = new XWing::PrivateKey(HybridEnvelope::generatePrivateKey());
        sealed_ = new Bytes(HybridEnvelope::seal(bytesOf("tar cf - ."), recipient_->publicKey(),
                                                 context, bytesOf("ad")));
    }
    static void TearDownTestSuite() {
        delete recipient_;
        delete other_;
        delete sealed_;
    }
    // The accessors return const references, so no test can change what the others share.
    static const XWing::PrivateKey& recipient() { return *recipient_; }
    static const XWing::PrivateKey& other() { return *other_; }
    static const Bytes& sealed() { return *sealed_; }

  private:
    // Pointers, so that the keys are generated when the suite starts and not during static
    // initialization.
    static inline XWing::PrivateKey* recipient_ = nullptr;
    static inline XWing::PrivateKey* other_ = nullptr;
    static inline Bytes* sealed_ = nullptr;
};

TEST_F(HybridEnvelopeTest, OpensEnvelopesSealedByTheIndependentImplementation) {
    for (const auto& fixture : fixtureCases("hybrid.json")) {
        const XWing::PrivateKey privateKey(field(fixture, "privateKey"));
        const auto contextText = fixture.at("context").get<std::string>();
        EXPECT_EQ(HybridEnvelope::open(field(fixture, "sealed"), privateKey, contextText,
                                       field(fixture, "associatedData")),
                  field(fixture, "plaintext"));
    }
}

// The length field 0x0460 is 1,120, and 4 + 1,120 + 0 + 16 gives the 1,140 bytes. Opening returns
// an empty result for an empty plaintext; a refusal would throw instead.
TEST_F(HybridEnvelopeTest, EmptyPlaintextSealsToTheFormat) {
    const auto empty = HybridEnvelope::seal({}, recipient().publicKey(), context);
    ASSERT_EQ(empty.size(), 1'140u);
    EXPECT_EQ(Bytes(empty.begin(), empty.begin() + 4), (Bytes{0x01, 0x02, 0x04, 0x60}));
    EXPECT_TRUE(HybridEnvelope::open(empty, recipient(), context).empty());
    EXPECT_EQ(HybridEnvelope::open(sealed(), recipient(), context, bytesOf("ad")),
              bytesOf("tar cf - ."));
}

// The caller passes no randomness, so seal has to draw fresh randomness for each call; equal bytes
// would reveal that the same message was sent twice.
TEST_F(HybridEnvelopeTest, SealingTwiceGivesDifferentBytes) {
    EXPECT_NE(HybridEnvelope::seal(bytesOf("x"), recipient().publicKey(), context),
              HybridEnvelope::seal(bytesOf("x"), recipient().publicKey(), context));
}

TEST_F(HybridEnvelopeTest, EmptyContextIsCheckedBeforeAnythingElse) {
    EXPECT_EQ(failureOf<Failure>([&] { HybridEnvelope::seal({}, recipient().publicKey(), ""); }),
              Failure::emptyContext());
    // The single byte 0x09 would be refused by itself, so the expected failure proves that the
    // context is checked first.
    EXPECT_EQ(failureOf<Failure>([&] { HybridEnvelope::open(Bytes{0x09}, recipient(), ""); }),
              Failure::emptyContext());
}

TEST_F(HybridEnvelopeTest, RefusesMalformedFramingBeforeDecapsulating) {
    auto atEnd = sealed();
    // k = total - 4: the header would take the whole buffer.
    const auto k = atEnd.size() - 4;
    // The shared envelope is 1,150 bytes, so k is 1,146 or 0x047a, stored as 0x04 and 0x7a.
    // Nothing would be left for the ciphertext and tag, and that already counts as bad framing.
    atEnd[2] = static_cast<std::uint8_t>(k >> 8);
    atEnd[3] = static_cast<std::uint8_t>(k & 0xff);
    auto beyond = sealed();
    beyond[2] = 0xff;
    beyond[3] = 0xff;
    // Fewer than four bytes are malformed. With a full header, version and suite are judged before
    // the length, and at least one byte must follow the encapsulated key. The last case meets that
    // with a key length of 0 and one byte after it, so the framing is accepted and the failure
    // becomes openFailed.
    const struct {
        const char* name;
        Bytes bytes;
        Failure expected;
    } cases[] = {
        {"empty", {}, Failure::malformed()},
        {"three bytes", {0x01, 0x02, 0x04}, Failure::malformed()},
        {"version 5", {0x05, 0x02, 0x00, 0x00}, Failure::unsupportedVersion(5)},
        {"suite 1", {0x01, 0x01, 0x00, 0x00}, Failure::unsupportedSuite(1)},
        {"header alone", {0x01, 0x02, 0x00, 0x00}, Failure::malformed()},
        {"length at the end", atEnd, Failure::malformed()},
        {"length beyond the end", beyond, Failure::malformed()},
        {"no encapsulated key", {0x01, 0x02, 0x00, 0x00, 0x07}, Failure::openFailed()},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(failureOf<Failure>([&] {
                      HybridEnvelope::open(test.bytes, recipient(), context, bytesOf("ad"));
                  }),
                  test.expected)
            << test.name;
    }
}

TEST_F(HybridEnvelopeTest, AnyChangedByteOrWrongInputFailsToOpen) {
    const auto openFailed = Failure::openFailed();
    // Every byte from the length field on, one bit each: the length, the encapsulated key (both
    // parts), the ciphertext and the tag.
    for (std::size_t position = 2; position < sealed().size(); ++position) {
        auto changed = sealed();
        changed[position] ^= static_cast<std::uint8_t>(1u << (position % 8));
        // A changed length that reaches the end is malformed, not openFailed, so it is left out.
        // Here 0x0460 becomes 0x0060 at byte 2 and 0x0468 at byte 3; with the header that is 100
        // and 1,132 bytes, both under 1,150, so both are tried.
        if (position < 4 && (std::size_t{changed[2]} << 8 | changed[3]) + 4 >= changed.size())
            continue;
        EXPECT_EQ(failureOf<Failure>(
                      [&] { HybridEnvelope::open(changed, recipient(), context, bytesOf("ad")); }),
                  openFailed)
            << "byte " << position;
    }
    // A wrong key, context or associated data gives the same failure as damaged bytes, so a caller
    // cannot learn from it which input was wrong.
    EXPECT_EQ(failureOf<Failure>(
                  [&] { HybridEnvelope::open(sealed(), other(), context, bytesOf("ad")); }),
              openFailed);
    EXPECT_EQ(failureOf<Failure>(
                  [&] { HybridEnvelope::open(sealed(), recipient(), "archive:8", bytesOf("ad")); }),
              openFailed);
    EXPECT_EQ(failureOf<Failure>(
                  [&] { HybridEnvelope::open(sealed(), recipient(), context, bytesOf("ae")); }),
              openFailed);
    EXPECT_EQ(failureOf<Failure>([&] { HybridEnvelope::open(sealed(), recipient(), context); }),
              openFailed);
}

TEST_F(HybridEnvelopeTest, EveryTruncationIsRefused) {
    // The header with its encapsulated key is 1,124 bytes; up to there the framing is wrong.
    for (std::size_t length = 0; length < sealed().size(); ++length) {
        const std::span<const std::uint8_t> truncated(sealed().data(), length);
        // At 1,124 bytes the key ends exactly at the end of the input, which is refused as
        // framing. From 1,125 on something follows the key, and even a rest shorter than the
        // 16-byte tag is reported as openFailed.
        const auto expected = length <= 1'124 ? Failure::malformed() : Failure::openFailed();
        EXPECT_EQ(failureOf<Failure>([&] {
                      HybridEnvelope::open(truncated, recipient(), context, bytesOf("ad"));
                  }),
                  expected)
            << length;
    }
}

TEST_F(HybridEnvelopeTest, OpensASliceOfALargerBufferAndHashesFailures) {
    // The 0xee bytes around the envelope must not be read; open has to keep to the 1,150 bytes of
    // the subspan.
    Bytes larger(3 + sealed().size() + 3, 0xee);
    std::copy(sealed().begin(), sealed().end(), larger.begin() + 3);
    EXPECT_EQ(
        HybridEnvelope::open(std::span<const std::uint8_t>(larger).subspan(3, sealed().size()),
                             recipient(), context, bytesOf("ad")),
        bytesOf("tar cf - ."));
    EXPECT_EQ(HybridEnvelope::infoLabel.size(), 14u);
    EXPECT_EQ(static_cast<int>(HybridEnvelope::allSuites[0]), 2);
    // The number 1 appears under two cases, so the set keeps two entries only if the case takes
    // part in the comparison.
    const std::unordered_set<Failure> failures{
        Failure::unsupportedSuite(1), Failure::unsupportedSuite(1), Failure::unsupportedVersion(1)};
    EXPECT_EQ(failures.size(), 2u);
}

}  // namespace
