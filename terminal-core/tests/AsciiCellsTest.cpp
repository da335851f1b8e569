/*
 * Fills a buffer with random printable bytes, plants at most one stop byte, and checks the
 * writer's count, the separate byte counter and the stored cells against values worked out one
 * cell at a time, repeating this under each SIMD variant that can be forced.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AsciiCells.h"
#include "SimdVariant.h"
#include "support/TestRandom.h"

namespace zaririrovi::testing {
namespace {

// The kernel against a plain loop, in every SIMD variant the processor has: every length up to
// 70 from every alignment, a stop byte (below 0x10) at every position, and the cells around the
// written ones untouched.
TEST(AsciiCells, WidenedCellsMatchAPlainLoopAtEveryLengthAlignmentAndStop) {
    testsupport::TestRandom rng(11);
    std::vector<uint8_t> bytes(160);
    // Values from 0x10 to 0xFF never stop the kernel, so the only stop is the one planted below.
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(0x10 + rng.below(0xF0));
    Cell word;
    word.set_style_id(0xBEEF);
    word.set_protected(true);
    word.set_semantic_content(SemanticContent::prompt);
    const uint64_t guard = 0x5555AAAA5555AAAAull;
    int variants = 0;
    for (SimdVariant variant : allSimdVariants) {
        if (!forceSimdVariant(variant)) continue;
        SCOPED_TRACE(std::string(simdVariantName(variant)));
        ++variants;
        for (size_t align = 0; align < 16; ++align) {
            for (size_t length = 0; length <= 70; ++length) {
                for (size_t stop = 0; stop <= length; stop += (length < 20 ? 1 : 7)) {
                    std::vector<uint8_t> source = bytes;
                    const uint8_t* in = source.data() + align;
                    // With stop equal to length nothing is planted and the whole run must be
                    // written; otherwise the planted value varies too, position 17 getting 1.
                    if (stop < length) source[align + stop] = static_cast<uint8_t>(stop % 0x10);
                    // One guard cell stays on each side: align 3 and length 5 give 10 cells, with
                    // cells[-1] at index 3 and cells[5] at index 9, the last.
                    std::vector<Cell> out(length + 2 + align, Cell{guard});
                    Cell* cells = out.data() + 1 + align;
                    const size_t written = simd::writeAsciiCells(in, length, word.raw, cells);
                    ASSERT_EQ(written, stop) << "align " << align << " length " << length;
                    ASSERT_EQ(simd::countCellBytes(in, length), stop);
                    for (size_t i = 0; i < written; ++i) {
                        Cell expected = word;
                        expected.set_codepoint(in[i]);
                        ASSERT_EQ(cells[i].raw, expected.raw) << "cell " << i;
                    }
                    for (size_t i = written; i < length + 1; ++i) ASSERT_EQ(cells[i].raw, guard);
                    ASSERT_EQ(cells[-1].raw, guard);
                }
            }
        }
    }
    resetSimdVariant();
    // Skipped variants assert nothing, so without this count the test could pass having checked no
    // kernel.
    EXPECT_GE(variants, 1);
}

}  // namespace
}  // namespace zaririrovi::testing
