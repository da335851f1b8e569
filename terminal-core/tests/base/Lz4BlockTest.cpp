// The encoder's exact output on inputs small enough to work out by hand, its limit handling,
// the hash-table and skip rules seen through the sequences it emits, and the decoder's errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Lz4Block.h"
#include "support/Lz4Sequences.h"
#include "support/TestRandom.h"

namespace zaririrovi {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::TestRandom;

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes encodeOrDie(const Bytes& input) {
    Bytes out(input.size() + input.size() / 255 + 16);
    const auto length = Lz4Block::encode(input, out);
    EXPECT_TRUE(length.has_value());
    out.resize(length.value_or(0));
    return out;
}

bool hasMatchAt(const Bytes& block, std::size_t start, std::size_t offset, std::size_t length) {
    for (const testsupport::Lz4Sequence& s : testsupport::lz4Sequences(block))
        if (s.offset != 0 && s.matchStart == start)
            return s.offset == offset && s.matchLength == length;
    return false;
}

struct ExactCase {
    const char* name;
    Bytes input;
    Bytes expected;
};

TEST(Lz4BlockEncode, ProducesTheFixedOutputForSmallInputs) {
    const Bytes hello = bytesOf("hello");
    const std::vector<ExactCase> cases = {
        // Empty input: one token with no literals.
        {"empty", {}, {0x00}},
        // Under 12 bytes nothing is scanned: literals only.
        {"tiny", hello, concat({{0x50}, hello})},
        // 15 literals take the nibble 15 and an extension byte of 0.
        {"fifteen literals", bytesOf("ABCDEFGHIJKLMNO"),
         concat({{0xF0, 0x00}, bytesOf("ABCDEFGHIJKLMNO")})},
        // Position 4 matches position 0 (offset 4) and runs to L - 5; the last 5 bytes stay
        // literals.
        {"repeat", bytesOf("abcdabcdabcdabcdabcd"),
         concat({{0x47}, bytesOf("abcd"), {0x04, 0x00, 0x50}, bytesOf("dabcd")})},
        // A run: one literal, then offset 1 for 294 bytes (code 290 = 15 + 255 + 20).
        {"run", Bytes(300, 'a'),
         concat({{0x1F, 'a', 0x01, 0x00, 0xFF, 0x14, 0x50}, Bytes(5, 'a')})},
        // "aahk" hashes like "abcd": at position 9 the newest slot (5) fails its 4-byte test and
        // the previous one (0) is taken because its fifth byte agrees too.
        {"previous candidate, five bytes", bytesOf("abcdXaahkabcdX0123456789"),
         concat({{0x91}, bytesOf("abcdXaahk"), {0x09, 0x00, 0xA0}, bytesOf("0123456789")})},
        // Same, but the fifth byte differs: no match, everything is literal.
        {"previous candidate, four bytes", bytesOf("abcdXaahkabcdY0123456789"),
         concat({{0xF0, 0x09}, bytesOf("abcdXaahkabcdY0123456789")})},
    };
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodeOrDie(c.input), c.expected);
    }
}

TEST(Lz4BlockEncode, ZeroPageIsOneLiteralOneMatchAndFiveLiterals) {
    const Bytes zeros(397'312, 0);
    const Bytes block = encodeOrDie(zeros);
    ASSERT_EQ(block.size(), 1568u);
    // Match of 397,306 bytes: code 397,302 = 15 + 1557 * 255 + 252.
    const Bytes head = {0x1F, 0x00, 0x01, 0x00};
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 4), head);
    EXPECT_EQ(Bytes(block.begin() + 4, block.begin() + 1561), Bytes(1557, 0xFF));
    EXPECT_EQ(block[1561], 252);
    EXPECT_EQ(Bytes(block.begin() + 1562, block.end()), concat({{0x50}, Bytes(5, 0)}));

    Bytes decoded(zeros.size(), 0xAA);
    EXPECT_EQ(Lz4Block::decode(block, decoded), Status::success());
    EXPECT_EQ(decoded, zeros);
}

TEST(Lz4BlockEncode, RespectsTheOutputLimit) {
    TestRandom rng(7);
    const Bytes random = rng.bytes(397'312);
    Bytes out(random.size());
    EXPECT_FALSE(Lz4Block::encode(random, std::span(out).first(random.size() - 33)));

    // A block fits a limit of exactly its length and not one byte less, for matches and for
    // the final literals alike.
    for (const Bytes& input : {Bytes(300, 'a'), bytesOf("abcdXaahkabcdY0123456789")}) {
        const Bytes block = encodeOrDie(input);
        Bytes exact(block.size());
        EXPECT_EQ(Lz4Block::encode(input, exact), block.size());
        EXPECT_EQ(exact, block);
        Bytes shorter(block.size() - 1);
        EXPECT_FALSE(Lz4Block::encode(input, shorter));
    }
}

// A 4-byte repeat of the bytes at `source` placed at `target`, with the neighbours on both
// sides made different so no longer match exists.
void plantFourByteRepeat(Bytes& data, std::size_t source, std::size_t target) {
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(source), 4,
                data.begin() + static_cast<std::ptrdiff_t>(target));
    data[target - 1] = static_cast<std::uint8_t>(data[source - 1] ^ 0x55);
    data[target + 4] = static_cast<std::uint8_t>(data[source + 4] ^ 0x55);
}

TEST(Lz4BlockEncode, NeverStoresPositionsWhoseLowBitsAre0xFFFF) {
    // Zeros up to 65,000 end in one long match, so the scan then visits every position around
    // 65,535 one by one. A 4-byte repeat of 65,535 is not found; one of 65,536 is.
    for (const std::size_t source : {std::size_t{65'535}, std::size_t{65'536}}) {
        SCOPED_TRACE(source);
        TestRandom rng(11);
        Bytes data = concat({Bytes(65'000, 0), rng.bytes(5'000)});
        data[65'000] = 1;
        const std::size_t target = 65'900;
        plantFourByteRepeat(data, source, target);
        EXPECT_EQ(hasMatchAt(encodeOrDie(data), target, target - source, 4), source == 65'536);
    }
}

TEST(Lz4BlockEncode, SkipsAheadAfterLongLiteralRuns) {
    // Without matches the scan steps by one until 1,024 bytes past the anchor; 64 misses later
    // it steps by two, so position 1,087 is passed over while 1,086 and 1,088 are visited.
    for (const std::size_t target : {1'086u, 1'087u, 1'088u}) {
        SCOPED_TRACE(target);
        TestRandom rng(3);
        Bytes data = rng.bytes(2'000);
        plantFourByteRepeat(data, 200, target);
        EXPECT_EQ(hasMatchAt(encodeOrDie(data), target, target - 200, 4), target != 1'087);
    }
}

struct DecodeCase {
    const char* name;
    Bytes source;
    std::size_t destinationSize;
    Status expected;
};

TEST(Lz4BlockDecode, ReportsEachMalformedBlock) {
    using S = CoreError;
    const Status ok = Status::success();
    const std::vector<DecodeCase> cases = {
        {"literals only", {0x30, 'a', 'b', 'c'}, 3, ok},
        {"overlapping match", {0x12, 'a', 0x01, 0x00}, 7, ok},
        {"empty block, empty destination", {}, 0, ok},
        {"empty block", {}, 1, S::outputSizeMismatch},
        {"offset 0", {0x10, 'a', 0x00, 0x00}, 5, S::invalidOffset},
        {"offset before the output", {0x10, 'a', 0x02, 0x00}, 5, S::invalidOffset},
        {"offset before the output, first sequence", {0x00, 0x01, 0x00}, 4, S::invalidOffset},
        {"ends inside literals", {0x30, 'a', 'b'}, 3, S::truncatedInput},
        {"ends inside literal length", {0xF0}, 15, S::truncatedInput},
        {"ends inside literal length after 255", {0xF0, 0xFF}, 300, S::truncatedInput},
        {"one offset byte", {0x10, 'a', 0x01}, 5, S::truncatedInput},
        {"ends inside match length", {0x1F, 'a', 0x01, 0x00}, 40, S::truncatedInput},
        {"ends inside match length after 255",
         {0x1F, 'a', 0x01, 0x00, 0xFF},
         400,
         S::truncatedInput},
        {"literals past the end", {0x30, 'a', 'b', 'c'}, 2, S::outputTooSmall},
        {"match past the end", {0x10, 'a', 0x01, 0x00}, 4, S::outputTooSmall},
        {"long match past the end", {0x1F, 'a', 0x01, 0x00, 0x10}, 33, S::outputTooSmall},
        {"destination left short", {0x10, 'a', 0x01, 0x00}, 6, S::outputSizeMismatch},
        {"bytes after the last literals",
         {0x50, 'h', 'e', 'l', 'l', 'o', 0x00},
         5,
         S::truncatedInput},
        {"sequence after the destination is full",
         {0x50, 'h', 'e', 'l', 'l', 'o', 0x01, 0x00},
         5,
         S::outputTooSmall},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes destination(c.destinationSize);
        EXPECT_EQ(Lz4Block::decode(c.source, destination), c.expected);
    }
}

TEST(Lz4BlockDecode, RepeatsShortOffsetPatterns) {
    // "abcdefgh" then a 30-byte match at each offset 1..8: byte-by-byte copy semantics.
    for (std::uint8_t offset = 1; offset <= 8; ++offset) {
        SCOPED_TRACE(int{offset});
        const Bytes block = {0x8F, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', offset, 0x00, 11};
        Bytes expected = bytesOf("abcdefgh");
        for (int i = 0; i < 30; ++i) expected.push_back(expected[expected.size() - offset]);
        Bytes out(expected.size());
        ASSERT_EQ(Lz4Block::decode(block, out), Status::success());
        EXPECT_EQ(out, expected);
    }
}

TEST(Lz4BlockDecode, NeedsTheExactDestinationSize) {
    TestRandom rng(5);
    Bytes input = rng.bytes(3'000);
    std::copy_n(input.begin(), 1'000, input.begin() + 1'500);
    const Bytes block = encodeOrDie(input);
    Bytes shorter(input.size() - 1), longer(input.size() + 1);
    EXPECT_EQ(Lz4Block::decode(block, shorter), CoreError::outputTooSmall);
    EXPECT_EQ(Lz4Block::decode(block, longer), CoreError::outputSizeMismatch);
}

}  // namespace
}  // namespace zaririrovi
