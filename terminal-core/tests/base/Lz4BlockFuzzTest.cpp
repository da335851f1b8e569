// Hostile input for the decoder: random bytes and damaged valid blocks, into destinations of
// exactly the size given so that the sanitizer build catches any access outside them. liblz4
// serves as the oracle: whatever it decodes in full, ours decodes to the same bytes.
#include <gtest/gtest.h>
#include <lz4.h>

#include <memory>
#include <vector>

#include "base/Lz4Block.h"
#include "support/Lz4Sequences.h"
#include "support/ScrollbackCorpus.h"
#include "support/TestRandom.h"

namespace zaririrovi {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::ScrollbackCorpus;
using testsupport::TestRandom;

// liblz4's input pointer: never null, not even for no bytes.
const char* inputOf(const Bytes& bytes) {
    static const char none = 0;
    return bytes.empty() ? &none : reinterpret_cast<const char*>(bytes.data());
}

bool hasZeroOffset(const Bytes& block) {
    for (const testsupport::Lz4Sequence& s : testsupport::lz4Sequences(block))
        if (s.matchLength != 0 && s.offset == 0) return true;
    return false;
}

// Decodes `source` into a fresh buffer of exactly `size` bytes with both decoders and checks
// they agree whenever liblz4 fills the buffer. liblz4 lets an offset of 0 through (copying
// whatever the destination held); ours refuses it.
Status decodeAndCompare(const Bytes& source, std::size_t size) {
    // Separate exact-size heap copies: no slack for an overrun to hide in.
    const auto input = std::make_unique<std::uint8_t[]>(source.size());
    std::copy(source.begin(), source.end(), input.get());
    const auto ours = std::make_unique<std::uint8_t[]>(size);
    const Status status =
        Lz4Block::decode({input.get(), source.size()}, {ours.get(), size});

    Bytes reference(size);
    const int produced =
        LZ4_decompress_safe(inputOf(source), reinterpret_cast<char*>(reference.data()),
                            static_cast<int>(source.size()), static_cast<int>(size));
    if (produced >= 0 && static_cast<std::size_t>(produced) == size && !source.empty()) {
        EXPECT_EQ(status,
                  hasZeroOffset(source) ? CoreError::invalidOffset : Status::success());
        if (status == Status::success()) {
            EXPECT_TRUE(std::equal(reference.begin(), reference.end(), ours.get()));
        }
    }
    return status;
}

TEST(Lz4BlockFuzz, RandomBytesNeverEscapeTheBuffers) {
    TestRandom rng(0xF0221);
    for (int i = 0; i < 20'000; ++i) {
        Bytes source = rng.bytes(rng.below(i % 10 == 0 ? 2'000 : 48));
        // Bias some tokens towards short literal runs so that offsets get read and checked.
        if (!source.empty() && rng.chance(50)) source[0] &= 0x3F;
        (void)decodeAndCompare(source, rng.below(i % 10 == 0 ? 8'000 : 200));
    }
}

std::vector<Bytes> sampleInputs() {
    TestRandom rng(31);
    std::vector<Bytes> out;
    const std::string text = ScrollbackCorpus::scrollback(300, 6);
    out.emplace_back(text.begin(), text.begin() + 4'000);
    out.push_back(Bytes(600, 0));
    Bytes mixed = rng.bytes(700);
    for (std::size_t i = 0; i < 900; ++i) mixed.push_back(mixed[mixed.size() - 1 - i % 7]);
    out.push_back(mixed);
    const auto page = ScrollbackCorpus::packPages(text, 80).front();
    out.emplace_back(page.begin(), page.begin() + 12'000);
    return out;
}

TEST(Lz4BlockFuzz, DamagedBlocksAreRefusedOrDecodedSafely) {
    TestRandom rng(0xDA7A);
    for (const Bytes& input : sampleInputs()) {
        Bytes block(input.size() + input.size() / 255 + 16);
        block.resize(Lz4Block::encode(input, block).value());

        // Every strict prefix of a block is refused: the destination cannot be full yet.
        for (std::size_t cut = 0; cut < block.size(); ++cut)
            EXPECT_NE(decodeAndCompare(Bytes(block.begin(), block.begin() + cut), input.size()),
                      Status::success())
                << "cut at " << cut;

        for (int i = 0; i < 3'000; ++i) {
            Bytes damaged = block;
            const std::size_t edits = 1 + rng.below(4);
            for (std::size_t e = 0; e < edits; ++e) {
                switch (rng.below(4)) {
                    case 0:
                        damaged[rng.below(damaged.size())] ^=
                            static_cast<std::uint8_t>(1 + rng.below(255));
                        break;
                    case 1:
                        damaged[rng.below(damaged.size())] = rng.chance(50) ? 0xFF : 0x00;
                        break;
                    case 2:
                        damaged.resize(rng.below(damaged.size()) + 1);
                        break;
                    default:
                        damaged.push_back(rng.byte());
                        break;
                }
            }
            std::size_t size = input.size();
            if (rng.chance(20)) size = rng.below(input.size() + 64);
            (void)decodeAndCompare(damaged, size);
        }
    }
}

}  // namespace
}  // namespace zaririrovi
