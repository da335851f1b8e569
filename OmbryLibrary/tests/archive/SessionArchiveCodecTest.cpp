/*
 * Checks the sealed file format of session archives from both sides. encode validates a payload,
 * writes its fields in a fixed order, and seals them in an envelope behind a five-byte header;
 * decode goes back through the same layers. The helpers rebuild that format by hand, so the tests
 * can seal plaintexts that encode would refuse to write. Failures come from two layers, the codec
 * and the envelope, and the tests pin which one reports a fault and which fault wins when there
 * are several.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include "OmbryLibrary/archive/SessionArchiveCodec.h"
#include "OmbryLibrary/tests/support/FailureCaseOf.h"
#include "VarekSecurity/envelope/Envelope.h"

namespace OmbryLibrary {
namespace {

using Codec = SessionArchiveCodec;
using Case = SessionArchiveCodecFailureCase;
using EnvelopeCase = VarekSecurity::Envelope::FailureCase;
using Bytes = std::vector<std::uint8_t>;
using VarekAICore::UUID;

// Fills all 32 bytes with one value, so different fills give different keys of the accepted size.
OmbryCrypto::SymmetricKey keyOf(std::uint8_t fill) {
    return OmbryCrypto::SymmetricKey(Bytes(32, fill));
}

// engineBuild has one byte because an empty one is refused. The date's fraction of .25 is exact in
// binary, so a date cut to whole seconds would show up in the comparison.
SessionArchivePayload smallest() {
    SessionArchivePayload payload;
    payload.capturedAt = 789'000'000.25;
    payload.engineBuild = "x";
    return payload;
}

template <typename Body>
std::optional<Case> codecFailureOf(Body&& body) {
    return Testing::failureCaseOf<Codec::Failure>(body);
}

// Kept apart from codecFailureOf so that a test states which layer refused the file.
template <typename Body>
std::optional<EnvelopeCase> envelopeFailureOf(Body&& body) {
    return Testing::failureCaseOf<VarekSecurity::Envelope::Failure>(body);
}

// A file around any plaintext, sealed as the codec seals: for plaintexts the codec never writes.
Bytes sealedFile(const Bytes& plaintext, const UUID& identifier,
                 const OmbryCrypto::SymmetricKey& key) {
    // The same five bytes go in front of the envelope and into seal, and the context repeats the
    // identifier and version 1. All of these must match what decode uses, or the file fails
    // authentication before its plaintext is looked at.
    const Bytes header{'O', 'Q', 'S', 'A', 1};
    auto sealed = VarekSecurity::Envelope::seal(plaintext, key,
                                                Codec::envelopeContext(identifier, 1), header);
    Bytes file(header.size() + sealed.size());
    std::memcpy(file.data(), header.data(), header.size());
    std::memcpy(file.data() + header.size(), sealed.data(), sealed.size());
    return file;
}

// Lowest byte first: 257 is written as 01 01 00 00.
void appendU32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(std::uint8_t(value >> shift));
}

// The length counts bytes, not characters. An empty field is still written, as four zero bytes.
void appendField(Bytes& out, std::string_view text) {
    appendU32(out, std::uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Lays out the date and the five fields in file order, without checking anything, so that NaN
// dates, overlong fields and invalid UTF-8 can be written. plaintextOf(1, "b") is 8 bytes of date,
// five lengths of 4 bytes and one byte of text: 29 in all.
Bytes plaintextOf(double date, std::string_view engineBuild, std::string_view title = "",
                  std::string_view directory = "", std::string_view state = "",
                  std::string_view fallback = "") {
    Bytes out;
    // Writes the bit pattern of the double, lowest byte first, so a date keeps its exact value and
    // even NaN can be stored.
    const auto bits = std::bit_cast<std::uint64_t>(date);
    for (int shift = 0; shift < 64; shift += 8) out.push_back(std::uint8_t(bits >> shift));
    for (auto field : {engineBuild, title, directory, state, fallback}) appendField(out, field);
    return out;
}

TEST(SessionArchiveCodecTest, smallestPayloadIs96BytesAndRoundTrips) {
    const auto id = UUID::random();
    const auto file = Codec::encode(smallest(), id, keyOf(1));
    // The plaintext is 8 + 5 * 4 + 1 = 29 bytes and the header 5, which leaves 62 bytes for the
    // envelope's own overhead. A change in this number means that the file format has changed.
    EXPECT_EQ(file.size(), 96u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 5), (Bytes{'O', 'Q', 'S', 'A', 1}));
    const auto decoded = Codec::decode(file, id, keyOf(1));
    EXPECT_EQ(decoded, smallest());
    EXPECT_FALSE(decoded.directory.has_value());
}

TEST(SessionArchiveCodecTest, contextNamesTheVersionAndTheUpperCaseIdentifier) {
    const auto id = *UUID::parse("0f8e3a2c-1b4d-4e5f-9a6b-7c8d9e0f1a2b");
    // The identifier was parsed from lower case but enters the context in upper case. The context
    // takes part in sealing, so a different spelling would stop existing files from opening.
    EXPECT_EQ(Codec::envelopeContext(id, 1),
              std::string(Codec::contextLabel) + "1|0F8E3A2C-1B4D-4E5F-9A6B-7C8D9E0F1A2B");
}

// Every field at its limit round-trips byte for byte; one byte more is refused. The limits count
// UTF-8 bytes: "é" is two.
TEST(SessionArchiveCodecTest, fieldLimitsCountBytes) {
    struct Row {
        const char* field;
        std::function<void(SessionArchivePayload&, std::size_t)> fill;
        std::size_t limit;
    };
    // Fills with the two-byte "é" and adds a one-byte "a" when the size is odd. text(256) is 128
    // characters and text(257) is 129, so a limit that counted characters would wrongly accept the
    // second.
    const auto text = [](std::size_t bytes) {
        std::string out;
        while (out.size() + 2 <= bytes) out += "\xc3\xa9";
        if (out.size() < bytes) out += "a";
        return out;
    };
    const std::vector<Row> rows{
        {"engineBuild", [&](auto& p, std::size_t n) { p.engineBuild = text(n); }, 256},
        {"title", [&](auto& p, std::size_t n) { p.title = text(n); }, 4'096},
        {"directory", [&](auto& p, std::size_t n) { p.directory = text(n); }, 16'384},
        {"terminalState",
         [](auto& p, std::size_t n) {
             // The pattern varies from byte to byte, so shifted or reordered bytes would not
             // compare equal.
             p.terminalState.resize(n);
             for (std::size_t i = 0; i < n; ++i) p.terminalState[i] = std::uint8_t(i * 7 + 3);
         },
         16'777'216},
        {"fallbackText", [&](auto& p, std::size_t n) { p.fallbackText = text(n); }, 1'048'576},
    };
    const auto id = UUID::random();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        auto payload = smallest();
        row.fill(payload, row.limit);
        const auto file = Codec::encode(payload, id, keyOf(2));
        EXPECT_LE(file.size(), Codec::maximumArchiveBytes);
        EXPECT_EQ(Codec::decode(file, id, keyOf(2)), payload);
        // fill replaces the field's earlier value, so only this field is over its limit while the
        // others stay small.
        row.fill(payload, row.limit + 1);
        EXPECT_EQ(codecFailureOf([&] { Codec::encode(payload, id, keyOf(2)); }),
                  Case::sizeLimitExceeded);
    }
    // The other end of the range: one byte is enough for engineBuild and for a directory that is
    // present.
    auto one = smallest();
    one.engineBuild = "e";
    one.directory = "/";
    EXPECT_EQ(Codec::decode(Codec::encode(one, id, keyOf(2)), id, keyOf(2)), one);
}

TEST(SessionArchiveCodecTest, everyFieldAtItsLimitAtOnceFitsTheFile) {
    // The fields add up to 17,846,528 bytes before lengths, header and envelope. The whole file
    // must still stay under the archive maximum, or a payload that passes each field limit could
    // not be read back.
    SessionArchivePayload payload;
    payload.capturedAt = -1.5;
    payload.engineBuild = std::string(256, 'b');
    payload.title = std::string(4'096, 't');
    payload.directory = std::string(16'384, 'd');
    payload.terminalState.assign(Codec::maximumTerminalStateBytes, 0xfe);
    payload.fallbackText = std::string(Codec::maximumFallbackTextBytes, 'f');
    const auto id = UUID::random();
    const auto file = Codec::encode(payload, id, keyOf(3));
    EXPECT_LT(file.size(), Codec::maximumArchiveBytes);
    EXPECT_EQ(Codec::decode(file, id, keyOf(3)), payload);
}

TEST(SessionArchiveCodecTest, metadataIsCheckedWhenEncoding) {
    const auto id = UUID::random();
    // A date must be finite; negative dates are fine, as the -1.5 above shows.
    for (double date :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        auto payload = smallest();
        payload.capturedAt = date;
        EXPECT_EQ(codecFailureOf([&] { Codec::encode(payload, id, keyOf(1)); }),
                  Case::invalidMetadata);
    }
    auto noBuild = smallest();
    noBuild.engineBuild.clear();
    EXPECT_EQ(codecFailureOf([&] { Codec::encode(noBuild, id, keyOf(1)); }), Case::invalidMetadata);
    // An empty directory field in the file decodes as no directory, so a present but empty one
    // could not round-trip and is refused. No directory is expressed by an empty optional.
    auto emptyDirectory = smallest();
    emptyDirectory.directory = "";
    EXPECT_EQ(codecFailureOf([&] { Codec::encode(emptyDirectory, id, keyOf(1)); }),
              Case::invalidMetadata);
    // Metadata comes before the limits.
    emptyDirectory.title = std::string(5'000, 't');
    EXPECT_EQ(codecFailureOf([&] { Codec::encode(emptyDirectory, id, keyOf(1)); }),
              Case::invalidMetadata);
    // Text that is not UTF-8 counts as malformed, not as invalid metadata.
    auto broken = smallest();
    broken.title = "\xff\xfe";
    EXPECT_EQ(codecFailureOf([&] { Codec::encode(broken, id, keyOf(1)); }), Case::malformed);
}

TEST(SessionArchiveCodecTest, everyChangedByteIsRefused) {
    const auto id = UUID::random();
    auto payload = smallest();
    payload.title = "build log";
    payload.fallbackText = "make: ok\n";
    // The two 9-byte texts bring the smallest file from 96 to 114 bytes, so trying one decode for
    // each byte stays cheap.
    const auto file = Codec::encode(payload, id, keyOf(4));
    for (std::size_t i = 0; i < file.size(); ++i) {
        SCOPED_TRACE(i);
        auto changed = file;
        // Flips the lowest bit, so the version byte at index 4 goes from 1 to 0. Bytes 0 to 3 are
        // the codec's magic, and 5 and 6 are the envelope's version and suite, which are
        // recognised before authentication. From 7 on, a change shows only as an authentication
        // failure.
        changed[i] ^= 0x01;
        const auto decode = [&] { Codec::decode(changed, id, keyOf(4)); };
        if (i < 4) {
            EXPECT_EQ(codecFailureOf(decode), Case::malformed);
        } else if (i == 4) {
            try {
                decode();
                ADD_FAILURE();
            } catch (const Codec::Failure& failure) {
                // Compares the whole failure, since it carries the version number found as well as
                // the case.
                EXPECT_EQ(failure, Codec::Failure::unsupportedVersion(0));
            }
        } else if (i == 5) {
            EXPECT_EQ(envelopeFailureOf(decode), EnvelopeCase::unsupportedVersion);
        } else if (i == 6) {
            EXPECT_EQ(envelopeFailureOf(decode), EnvelopeCase::unsupportedSuite);
        } else {
            EXPECT_EQ(envelopeFailureOf(decode), EnvelopeCase::authenticationFailed);
        }
    }
}

TEST(SessionArchiveCodecTest, anotherIdentifierOrKeyNeverOpens) {
    const auto id = UUID::random();
    const auto file = Codec::encode(smallest(), id, keyOf(5));
    // The identifier is part of the envelope context, so a file filed under another identifier
    // fails just as it does with a wrong key.
    EXPECT_EQ(envelopeFailureOf([&] { Codec::decode(file, UUID::random(), keyOf(5)); }),
              EnvelopeCase::authenticationFailed);
    EXPECT_EQ(envelopeFailureOf([&] { Codec::decode(file, id, keyOf(6)); }),
              EnvelopeCase::authenticationFailed);
    // A 16-byte key is refused for its size, which is told apart from a 32-byte key that does not
    // match.
    EXPECT_EQ(envelopeFailureOf(
                  [&] { Codec::decode(file, id, OmbryCrypto::SymmetricKey(Bytes(16, 5))); }),
              EnvelopeCase::invalidKeySize);
}

TEST(SessionArchiveCodecTest, framingIsCheckedBeforeDecryption) {
    const auto id = UUID::random();
    auto file = Codec::encode(smallest(), id, keyOf(7));
    // A wrong key would fail authentication: these fail earlier.
    const auto wrongKey = keyOf(8);
    auto version2 = file;
    version2[4] = 2;
    try {
        Codec::decode(version2, id, wrongKey);
        ADD_FAILURE();
    } catch (const Codec::Failure& failure) {
        EXPECT_EQ(failure, Codec::Failure::unsupportedVersion(2));
        EXPECT_EQ(failure.versionFound(), 2);
    }
    // A complete header with no envelope behind it is the codec's own fault to report, as are an
    // empty file and a cut magic.
    EXPECT_EQ(codecFailureOf([&] {
                  Codec::decode(Bytes{'O', 'Q', 'S', 'A', 1}, id, wrongKey);
              }),
              Case::malformed);
    EXPECT_EQ(codecFailureOf([&] { Codec::decode(Bytes{}, id, wrongKey); }), Case::malformed);
    EXPECT_EQ(codecFailureOf([&] {
                  Codec::decode(Bytes{'O', 'Q', 'S'}, id, wrongKey);
              }),
              Case::malformed);
    // Too long wins over every other fault, even a wrong magic.
    Bytes tooLong(Codec::maximumArchiveBytes + 1, 0);
    EXPECT_EQ(codecFailureOf([&] { Codec::decode(tooLong, id, wrongKey); }),
              Case::sizeLimitExceeded);
    // Cut short: the envelope finds it malformed or unauthenticated, never a partial payload.
    for (std::size_t length : {std::size_t(6), std::size_t(66), file.size() - 1}) {
        const Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(length));
        EXPECT_ANY_THROW(Codec::decode(cut, id, keyOf(7)));
    }
    auto padded = file;
    padded.push_back(0);
    EXPECT_EQ(envelopeFailureOf([&] { Codec::decode(padded, id, keyOf(7)); }),
              EnvelopeCase::authenticationFailed);
}

// Plaintexts the codec never writes, sealed validly: the fields are checked in file order.
TEST(SessionArchiveCodecTest, openedPlaintextIsCheckedInOrder) {
    const auto id = UUID::random();
    const auto key = keyOf(9);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string tooLongBuild(257, 'b');
    // These three start from the same 29 bytes. The extra byte makes 30, and decode must refuse
    // what is left over after the last field. Cutting two bytes leaves half of the last length,
    // which starts at offset 25. The overrun changes the low byte of that same length.
    auto extra = plaintextOf(1, "b");
    extra.push_back(0);
    auto shortLength = plaintextOf(1, "b", "", "", "");
    shortLength.resize(shortLength.size() - 2);  // ends inside fallbackText's length
    auto overrun = plaintextOf(1, "b");
    overrun[overrun.size() - 4] = 9;  // fallbackText claims 9 bytes, none follow
    // Keeps 21 bytes: the date, engineBuild with its length, and two empty lengths for title and
    // directory. The claimed length is one over the limit with no data behind it, yet the expected
    // case is sizeLimitExceeded: the limit is checked before the bytes are looked for.
    auto hugeState = plaintextOf(1, "b");
    hugeState.resize(hugeState.size() - 2 * 4);  // up to the terminal state's length
    appendU32(hugeState, 16'777'217);
    // The second engineBuild row has two faults and pins their order: the overlong field wins over
    // the NaN date, although the date comes first in the file. Among the UTF-8 rows, "\xc3" is a
    // lead byte without its continuation, and "\xed\xa0\x80" encodes a surrogate, which UTF-8 does
    // not allow.
    struct Row {
        const char* name;
        Bytes plaintext;
        Case expected;
    } const rows[] = {
        {"an extra byte", extra, Case::malformed},
        {"ends inside a length", shortLength, Case::malformed},
        {"a length past the end", overrun, Case::malformed},
        {"only a date", Bytes(8, 0), Case::malformed},
        {"empty plaintext", Bytes{}, Case::malformed},
        {"engineBuild too long", plaintextOf(1, tooLongBuild), Case::sizeLimitExceeded},
        {"too long before the date", plaintextOf(nan, tooLongBuild), Case::sizeLimitExceeded},
        {"not-a-number date", plaintextOf(nan, "b"), Case::invalidMetadata},
        {"infinite date", plaintextOf(INFINITY, "b"), Case::invalidMetadata},
        {"empty engineBuild", plaintextOf(1, ""), Case::invalidMetadata},
        {"title too long", plaintextOf(1, "b", std::string(4'097, 't')), Case::sizeLimitExceeded},
        {"directory too long", plaintextOf(1, "b", "", std::string(16'385, 'd')),
         Case::sizeLimitExceeded},
        {"terminal state too long", hugeState, Case::sizeLimitExceeded},
        {"fallback too long", plaintextOf(1, "b", "", "", "", std::string(1'048'577, 'f')),
         Case::sizeLimitExceeded},
        {"invalid UTF-8 title", plaintextOf(1, "b", "\xc3"), Case::malformed},
        {"invalid UTF-8 fallback", plaintextOf(1, "b", "", "", "", "\xed\xa0\x80"),
         Case::malformed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = sealedFile(row.plaintext, id, key);
        EXPECT_EQ(codecFailureOf([&] { Codec::decode(file, id, key); }), row.expected);
    }
    // The explicit length of 2 keeps the zero byte, which would otherwise end the string view. An
    // empty directory field must come back as no directory, while the terminal state may hold
    // arbitrary bytes.
    const auto zeroDirectory =
        sealedFile(plaintextOf(2, "b", "t", "", std::string_view("\x00\x01", 2), "f"), id, key);
    const auto decoded = Codec::decode(zeroDirectory, id, key);
    EXPECT_FALSE(decoded.directory.has_value());
    EXPECT_EQ(decoded.terminalState, (Bytes{0, 1}));
}

// Random plaintexts built from plausible pieces, sealed validly: each decodes whole or fails with
// a codec failure; nothing else escapes.
TEST(SessionArchiveCodecTest, hostilePlaintextsFailCleanly) {
    const auto id = UUID::random();
    const auto key = keyOf(10);
    // With a fixed seed mt19937 gives the same sequence on each run, so a failing round can be
    // repeated.
    std::mt19937 random(1234);
    // Small lengths may match the bytes that follow; 256 and 257 straddle the engineBuild limit
    // and 4,096 is the title's. The two largest would overflow an offset kept in 32 bits or a
    // signed length.
    const std::uint32_t lengths[] = {0, 1, 2, 7, 256, 257, 4'096, 0xffffffff, 0x80000000};
    for (int round = 0; round < 400; ++round) {
        Bytes plaintext;
        // Zero pieces is possible, which gives an empty plaintext. The last kind of piece is a
        // complete field, so some inputs get further into the layout than random bytes would.
        const int pieces = int(random() % 12);
        for (int piece = 0; piece < pieces; ++piece) {
            switch (random() % 3) {
                case 0:
                    appendU32(plaintext, lengths[random() % std::size(lengths)]);
                    break;
                case 1:
                    for (std::uint32_t n = random() % 16; n > 0; --n)
                        plaintext.push_back(std::uint8_t(random()));
                    break;
                default:
                    appendField(plaintext, "ok");
            }
        }
        const auto file = sealedFile(plaintext, id, key);
        try {
            const auto payload = Codec::decode(file, id, key);
            // Whatever decodes must still keep the codec's rules, and a non-empty engineBuild is
            // one of them.
            EXPECT_FALSE(payload.engineBuild.empty());
        } catch (const Codec::Failure&) {
        }
    }
}

// The composed "é" is one code point, and the other is "e" followed by a combining accent:
// different bytes but canonically equal text, so title and directory compare equal.
TEST(SessionArchivePayloadTest, equalityIsCanonicalForTextAndExactForBytes) {
    auto composed = smallest();
    composed.title = "caf\xc3\xa9";
    composed.directory = "/tmp/caf\xc3\xa9";
    auto decomposed = composed;
    decomposed.title = "cafe\xcc\x81";
    decomposed.directory = "/tmp/cafe\xcc\x81";
    EXPECT_EQ(composed, decomposed);
    // No directory differs from having one; terminal state is compared byte for byte.
    auto noDirectory = composed;
    noDirectory.directory.reset();
    EXPECT_NE(composed, noDirectory);
    auto otherState = composed;
    otherState.terminalState = {1};
    EXPECT_NE(composed, otherState);
    // NaN does not equal itself, so a payload with such a date differs even from itself.
    auto nanDate = composed;
    nanDate.capturedAt = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(nanDate, nanDate);
}

}  // namespace
}  // namespace OmbryLibrary
