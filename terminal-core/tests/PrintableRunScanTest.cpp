#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrintableRunScan.h"
#include "SimdVariant.h"
#include "support/TestRandom.h"

namespace zaririrovi::testing {
namespace {

size_t referencePrintableRun(const uint8_t* bytes, size_t length) {
    size_t i = 0;
    while (i < length && bytes[i] >= 0x20 && bytes[i] <= 0x7E) ++i;
    return i;
}

// Every length up to 70 from several alignments, with a stopping byte at every position (or
// none) among random printable bytes, in every variant the processor has; the byte after the
// range always stops, so a scan that read past the end would report it.
TEST(PrintableRunScan, MatchesAPlainLoopAtEveryLengthAndAlignment) {
    static constexpr uint8_t stops[] = {0x00, 0x0A, 0x1B, 0x1F, 0x7F, 0x80, 0xC3, 0xFF};
    static constexpr size_t alignments[] = {0, 1, 2, 3, 5, 7, 8, 15, 16, 31};
    testsupport::TestRandom rng(31);
    int variants = 0;
    for (SimdVariant variant : allSimdVariants) {
        if (!forceSimdVariant(variant)) continue;
        SCOPED_TRACE(std::string(simdVariantName(variant)));
        ++variants;
        for (size_t align : alignments) {
            for (size_t length = 0; length <= 70; ++length) {
                std::vector<uint8_t> buffer(align + length + 1);
                for (size_t at = 0; at <= length; ++at) {
                    for (uint8_t stop : stops) {
                        for (uint8_t& b : buffer) b = static_cast<uint8_t>(0x20 + rng.below(0x5F));
                        uint8_t* bytes = buffer.data() + align;
                        bytes[length] = stop;
                        if (at < length) bytes[at] = stop;
                        const size_t got = simd::findPrintableRunEnd(bytes, length);
                        ASSERT_EQ(got, referencePrintableRun(bytes, length));
                        ASSERT_EQ(got, at) << "align " << align << " length " << length
                                           << " stop " << int{stop};
                    }
                }
            }
        }
    }
    resetSimdVariant();
    EXPECT_GE(variants, 1);
}

// Each byte value alone, at the start and in the second vector, tells printable from not.
TEST(PrintableRunScan, EveryByteValue) {
    int variants = 0;
    for (SimdVariant variant : allSimdVariants) {
        if (!forceSimdVariant(variant)) continue;
        SCOPED_TRACE(std::string(simdVariantName(variant)));
        ++variants;
        for (unsigned value = 0; value < 256; ++value) {
            for (size_t at : {size_t{0}, size_t{40}}) {
                std::vector<uint8_t> bytes(64, 'a');
                bytes[at] = static_cast<uint8_t>(value);
                const bool printable = value >= 0x20 && value <= 0x7E;
                ASSERT_EQ(simd::findPrintableRunEnd(bytes.data(), bytes.size()),
                          printable ? bytes.size() : at)
                    << "byte " << value;
            }
        }
    }
    resetSimdVariant();
    EXPECT_GE(variants, 1);
}

}  // namespace
}  // namespace zaririrovi::testing
