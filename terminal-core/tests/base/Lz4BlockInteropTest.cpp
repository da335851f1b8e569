// Interoperability with the system's liblz4: it decodes every block our encoder makes, and our
// decoder reads the blocks it makes (fast, default and high-compression modes).
#include <gtest/gtest.h>
#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Lz4Block.h"
#include "support/ScrollbackCorpus.h"
#include "support/TestRandom.h"

namespace zaririrovi {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::ScrollbackCorpus;
using testsupport::TestRandom;

struct Input {
    std::string name;
    Bytes bytes;
};

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// liblz4's input pointer: never null, not even for no bytes (its optimal parser reads it).
const char* inputOf(const Bytes& bytes) {
    static const char none = 0;
    return bytes.empty() ? &none : reinterpret_cast<const char*>(bytes.data());
}

// Runs whose repeat distance is 1 to 20 bytes, one after another, with a random byte between.
Bytes periodicRuns() {
    TestRandom rng(17);
    Bytes out;
    for (std::size_t period = 1; period <= 20; ++period) {
        const Bytes pattern = rng.bytes(period);
        for (std::size_t i = 0; i < 3'000; ++i) out.push_back(pattern[i % period]);
        out.push_back(rng.byte());
    }
    return out;
}

// Random text with repeats at distances around the 65,535 offset limit.
Bytes farRepeats() {
    TestRandom rng(23);
    Bytes out = rng.bytes(200'000);
    for (const std::size_t distance : {65'534u, 65'535u, 65'536u, 70'000u}) {
        const std::size_t from = rng.below(50'000);
        std::copy_n(out.begin() + static_cast<std::ptrdiff_t>(from), 300,
                    out.begin() + static_cast<std::ptrdiff_t>(from + distance));
    }
    return out;
}

std::vector<Input> inputs() {
    std::vector<Input> out;
    TestRandom rng(1);
    out.push_back({"empty", {}});
    for (std::size_t n : {1u, 4u, 5u, 11u, 12u, 13u, 16u, 17u, 18u, 19u, 31u})
        out.push_back({"tiny " + std::to_string(n), rng.bytes(n)});
    out.push_back({"tiny text", bytesOf("ls -l\r\n")});
    out.push_back({"random 1000", rng.bytes(1'000)});
    out.push_back({"random 300000", rng.bytes(300'000)});
    out.push_back({"zero page", Bytes(ScrollbackCorpus::pageBytes, 0)});
    out.push_back({"run of one byte", Bytes(100'000, 'x')});
    out.push_back({"periodic runs", periodicRuns()});
    out.push_back({"repeats near the offset limit", farRepeats()});
    out.push_back({"shell output", bytesOf(ScrollbackCorpus::shellOutput(3'000, 1))});
    out.push_back({"coloured listing", bytesOf(ScrollbackCorpus::colouredListing(3'000, 2))});
    out.push_back({"source code", bytesOf(ScrollbackCorpus::sourceCode(3'000, 3))});
    const std::string session = ScrollbackCorpus::scrollback(3'000, 4);
    out.push_back({"mixed session", bytesOf(session)});
    const auto pages = ScrollbackCorpus::packPages(session, 120);
    for (std::size_t i = 0; i < pages.size() && i < 4; ++i)
        out.push_back({"page " + std::to_string(i), pages[i]});
    out.push_back({"last page, mostly empty", pages.back()});
    return out;
}

int bound(const Bytes& input) {
    return LZ4_compressBound(static_cast<int>(input.size()));
}

TEST(Lz4BlockInterop, Liblz4DecodesOurBlocks) {
    for (const Input& input : inputs()) {
        SCOPED_TRACE(input.name);
        Bytes block(static_cast<std::size_t>(bound(input.bytes)));
        const auto length = Lz4Block::encode(input.bytes, block);
        ASSERT_TRUE(length.has_value());
        block.resize(*length);

        Bytes decoded(input.bytes.size() + 1);  // room to notice surplus output
        const int produced =
            LZ4_decompress_safe(inputOf(block), reinterpret_cast<char*>(decoded.data()),
                                static_cast<int>(block.size()), static_cast<int>(decoded.size()));
        ASSERT_EQ(produced, static_cast<int>(input.bytes.size()));
        decoded.resize(input.bytes.size());
        EXPECT_EQ(decoded, input.bytes);

        Bytes ours(input.bytes.size());
        ASSERT_EQ(Lz4Block::decode(block, ours), Status::success());
        EXPECT_EQ(ours, input.bytes);
    }
}

// liblz4's encoders under test: how each makes a block into `out`, returning its length.
struct Liblz4Encoder {
    const char* name;
    int (*encode)(const char* in, char* out, int inLength, int outCapacity);
};

const Liblz4Encoder liblz4Encoders[] = {
    {"default", [](const char* in, char* out, int n,
                   int cap) { return LZ4_compress_default(in, out, n, cap); }},
    {"fast 8", [](const char* in, char* out, int n,
                  int cap) { return LZ4_compress_fast(in, out, n, cap, 8); }},
    {"high compression",
     [](const char* in, char* out, int n, int cap) {
         return LZ4_compress_HC(in, out, n, cap, LZ4HC_CLEVEL_MAX);
     }},
};

TEST(Lz4BlockInterop, OurDecoderReadsLiblz4Blocks) {
    for (const Input& input : inputs()) {
        for (const Liblz4Encoder& encoder : liblz4Encoders) {
            SCOPED_TRACE(input.name + ", " + encoder.name);
            Bytes block(static_cast<std::size_t>(bound(input.bytes)));
            const int length = encoder.encode(
                inputOf(input.bytes), reinterpret_cast<char*>(block.data()),
                static_cast<int>(input.bytes.size()), static_cast<int>(block.size()));
            ASSERT_GT(length, 0);
            block.resize(static_cast<std::size_t>(length));

            Bytes decoded(input.bytes.size(), 0xAA);
            ASSERT_EQ(Lz4Block::decode(block, decoded), Status::success());
            EXPECT_EQ(decoded, input.bytes);
        }
    }
}

// Short repeats (4 to 12 bytes, some 4-byte only) between literal runs of 0 to 70 random
// bytes: many short sequences, as colour-dense pages have.
Bytes shortSequences(std::size_t length, std::uint64_t seed) {
    TestRandom rng(seed);
    Bytes out;
    while (out.size() < length) {
        const std::size_t literals = rng.below(71);
        for (std::size_t i = 0; i < literals; ++i) out.push_back(rng.byte());
        if (out.size() >= 16) {
            const std::size_t from = out.size() - 1 - rng.below(std::min<std::size_t>(
                                                           out.size() - 12, 4'000));
            const std::size_t repeat = 4 + rng.below(9);
            for (std::size_t i = 0; i < repeat; ++i) out.push_back(out[from + i]);
        }
    }
    out.resize(length);
    return out;
}

TEST(Lz4BlockInterop, BlocksDoNotDependOnTheRoomLeftInTheOutput) {
    // Literal runs are copied in wide steps only where the output has room past the sequence;
    // the block is the same with room and without, never written past its output, and liblz4
    // reads it. Random inputs of the same lengths do not fit the page limit.
    for (std::size_t length = 12; length < 2'200; length += length < 200 ? 1 : 97) {
        SCOPED_TRACE(length);
        const Bytes input = shortSequences(length, length);
        Bytes roomy(static_cast<std::size_t>(bound(input)) + 64);
        const auto size = Lz4Block::encode(input, roomy);
        ASSERT_TRUE(size.has_value());
        roomy.resize(*size);

        const std::size_t guard = 32;
        Bytes tight(*size + guard, 0xA5);
        EXPECT_EQ(Lz4Block::encode(input, std::span(tight).first(*size)), size);
        EXPECT_TRUE(std::equal(roomy.begin(), roomy.end(), tight.begin()));
        EXPECT_EQ(Bytes(tight.end() - guard, tight.end()), Bytes(guard, 0xA5));

        Bytes decoded(input.size() + 1);
        ASSERT_EQ(LZ4_decompress_safe(inputOf(roomy), reinterpret_cast<char*>(decoded.data()),
                                      static_cast<int>(roomy.size()),
                                      static_cast<int>(decoded.size())),
                  static_cast<int>(input.size()));
        decoded.resize(input.size());
        EXPECT_EQ(decoded, input);

        if (length > 33) {
            TestRandom rng(length);
            const Bytes random = rng.bytes(length);
            Bytes limited(length - 33);
            EXPECT_FALSE(Lz4Block::encode(random, limited).has_value());
        }
    }
}

TEST(Lz4BlockInterop, TerminalPagesCompressWellWithinTheLimit) {
    // Page memory of real terminal text must fit the page-compression limit of L - 33 with
    // room to spare; otherwise compressing scrollback would achieve nothing.
    const auto pages = ScrollbackCorpus::packPages(ScrollbackCorpus::scrollback(2'000, 9), 120);
    for (const auto& page : pages) {
        Bytes block(page.size() - 33);
        const auto length = Lz4Block::encode(page, block);
        ASSERT_TRUE(length.has_value());
        EXPECT_LT(*length, page.size() / 8);
    }
}

}  // namespace
}  // namespace zaririrovi
