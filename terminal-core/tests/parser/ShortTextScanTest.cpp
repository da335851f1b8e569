/*
 * Compares printableAsciiPrefix with a plain byte loop over every stop byte, place, length up to
 * 24 and eight alignments, then pins its result on long, short and empty text. The random bytes
 * come from a fixed seed.
 */
#include <gtest/gtest.h>

#include <string>

#include "parser/ShortTextScan.h"
#include "support/StreamCorpus.h"

namespace zaririrovi::testing {
namespace {

// Expected answer: the count of leading bytes in 0x20..0x7E, capped at shortTextLookahead, so a
// longer printable text gives the cap and not n.
size_t scalarPrefix(const uint8_t* p, size_t n) {
    const size_t end = n < shortTextLookahead ? n : shortTextLookahead;
    for (size_t i = 0; i < end; ++i) {
        if (p[i] < 0x20 || p[i] > 0x7E) return i;
    }
    return end;
}

// Every byte value at every place of the look, at every length and alignment, with random bytes
// after it (they must not change where the run ends).
TEST(ShortTextScan, PrefixMatchesScalarForEveryStopByteAndPlace) {
    ombry::corpus::Random random(11);
    uint8_t buffer[64];
    for (size_t align = 0; align < 8; ++align) {
        for (size_t length = 0; length <= 24; ++length) {
            for (size_t place = 0; place <= length; ++place) {
                for (unsigned value = 0; value < 256; ++value) {
                    uint8_t* p = buffer + align;
                    // 95 values from 0x20 end at 0x7E, so nothing before place can stop the run
                    // early.
                    for (size_t i = 0; i < place; ++i) p[i] = static_cast<uint8_t>(0x20 + random.below(95));
                    for (size_t i = place; i < length; ++i) p[i] = static_cast<uint8_t>(random.below(256));
                    if (place < length) p[place] = static_cast<uint8_t>(value);
                    ASSERT_EQ(printableAsciiPrefix(p, length), scalarPrefix(p, length))
                        << "length " << length << " place " << place << " value " << value;
                    // With place == length no stop byte is planted, so value has no effect and one
                    // pass replaces 256.
                    if (place == length) break;
                }
            }
        }
    }
}

TEST(ShortTextScan, LooksNoFurtherThanTheLookahead) {
    const std::string text(40, 'x');
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    EXPECT_EQ(printableAsciiPrefix(p, text.size()), shortTextLookahead);
    EXPECT_EQ(printableAsciiPrefix(p, 5), 5u);
    EXPECT_EQ(printableAsciiPrefix(p, 0), 0u);
}

}  // namespace
}  // namespace zaririrovi::testing
