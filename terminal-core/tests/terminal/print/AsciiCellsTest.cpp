#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "parser/SimdVariant.h"
#include "support/TestRandom.h"
#include "terminal/print/AsciiCells.h"

namespace zaririrovi::testing {
namespace {

// The kernel against a plain loop, in every SIMD variant the processor has: every length up to
// 70 from every alignment, a stop byte (below 0x10) at every position, and the cells around the
// written ones untouched.
TEST(AsciiCells, WidenedCellsMatchAPlainLoopAtEveryLengthAlignmentAndStop) {
    testsupport::TestRandom rng(11);
    std::vector<uint8_t> bytes(160);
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
                    if (stop < length) source[align + stop] = static_cast<uint8_t>(stop % 0x10);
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
    EXPECT_GE(variants, 1);
}

using Stopper = void (*)(uint8_t&, Cell&);
using OverwriteKernel = size_t (*)(const uint8_t*, size_t, uint64_t, Cell*);

// What an overwrite kernel is checked with: the bytes it is given lie in
// [firstByte, firstByte + byteSpan); each stopper ends the walk at the position it is applied
// to, the last one by giving the cell another style.
struct OverwriteCase {
    OverwriteKernel kernel;
    const Stopper* stoppers;
    size_t stopperCount;
    uint8_t firstByte;
    uint32_t byteSpan;
    uint64_t seed;
};

// An overwrite kernel against a plain loop in every SIMD variant: every length up to 70 from
// every alignment, the walk ended at every position by each stopper; the cells from the stop on
// keep their words. Rows of plain text cells and rows with background cells among them.
void expectOverwriteMatchesPlainLoop(const OverwriteCase& test) {
    testsupport::TestRandom rng(test.seed);
    Cell word;
    word.set_style_id(0x1234);
    word.set_semantic_content(SemanticContent::input);
    int variants = 0;
    for (SimdVariant variant : allSimdVariants) {
        if (!forceSimdVariant(variant)) continue;
        SCOPED_TRACE(std::string(simdVariantName(variant)));
        ++variants;
        for (size_t align = 0; align < 8; ++align) {
            for (size_t length = 0; length <= 70; ++length) {
                for (size_t stop = 0; stop <= length; stop += (length < 20 ? 1 : 7)) {
                    for (size_t k = 0; k < test.stopperCount; ++k) {
                        for (const unsigned backgrounds : {0u, 20u}) {
                            // A first cell of another style sets the style of the run instead.
                            const bool restyledFirst = stop == 0 && k == test.stopperCount - 1;
                            const uint16_t oldStyle = static_cast<uint16_t>(rng.below(3));
                            std::vector<uint8_t> bytes(align + length + 1);
                            std::vector<Cell> row(align + length + 1);
                            for (size_t i = 0; i < row.size(); ++i) {
                                bytes[i] =
                                    static_cast<uint8_t>(test.firstByte + rng.below(test.byteSpan));
                                row[i].set_content_tag(!rng.chance(backgrounds) ? ContentTag::text
                                                       : rng.chance(50)
                                                           ? ContentTag::backgroundRgb
                                                           : ContentTag::backgroundPalette);
                                row[i].raw |= (rng.next() << Cell::codepointShift) & Cell::rgbMask;
                                row[i].set_style_id(oldStyle);
                                row[i].set_protected(rng.chance(30));
                            }
                            const uint8_t* in = bytes.data() + align;
                            Cell* cells = row.data() + align;
                            if (stop < length) test.stoppers[k](bytes[align + stop], cells[stop]);
                            const std::vector<Cell> before = row;
                            const size_t written = test.kernel(in, length, word.raw, cells);
                            ASSERT_EQ(written, restyledFirst ? std::min<size_t>(1, length) : stop)
                                << "align " << align << " length " << length << " stopper " << k;
                            for (size_t i = 0; i < written; ++i) {
                                Cell expected = word;
                                expected.set_codepoint(in[i]);
                                ASSERT_EQ(cells[i].raw, expected.raw) << "cell " << i;
                            }
                            for (size_t i = align + written; i < row.size(); ++i) {
                                ASSERT_EQ(row[i].raw, before[i].raw) << "cell " << i - align;
                            }
                        }
                    }
                }
            }
        }
    }
    resetSimdVariant();
    EXPECT_GE(variants, 1);
}

// Overwriting written cells: stopped by a control byte, a cell that cannot be overwritten or a
// cell of another style.
TEST(AsciiCells, OverwrittenCellsMatchAPlainLoopAtEveryLengthAlignmentAndStop) {
    static constexpr Stopper stoppers[] = {
        [](uint8_t& b, Cell&) { b = 0x0F; },
        [](uint8_t& b, Cell&) { b = 0x00; },
        [](uint8_t&, Cell& c) { c.set_width_kind(WidthKind::wide); },
        [](uint8_t&, Cell& c) { c.set_width_kind(WidthKind::spacerTail); },
        [](uint8_t&, Cell& c) { c.set_has_hyperlink(true); },
        [](uint8_t&, Cell& c) { c.set_content_tag(ContentTag::textWithGrapheme); },
        [](uint8_t&, Cell& c) { c.set_style_id(static_cast<uint16_t>(c.style_id() + 1)); },
    };
    expectOverwriteMatchesPlainLoop(
        {simd::overwriteAsciiCells, stoppers, std::size(stoppers), 0x10, 0xF0, 12});
}

// The printable-text overwrite: stopped as well by any byte outside 0x20-0x7E.
TEST(AsciiCells, PrintableOverwriteStopsAtTheFirstNonPrintableByteOrCell) {
    static constexpr Stopper stoppers[] = {
        [](uint8_t& b, Cell&) { b = 0x1F; },
        [](uint8_t& b, Cell&) { b = 0x10; },
        [](uint8_t& b, Cell&) { b = 0x7F; },
        [](uint8_t& b, Cell&) { b = 0x80; },
        [](uint8_t& b, Cell&) { b = 0xFF; },
        [](uint8_t&, Cell& c) { c.set_width_kind(WidthKind::wide); },
        [](uint8_t&, Cell& c) { c.set_has_hyperlink(true); },
        [](uint8_t&, Cell& c) { c.set_content_tag(ContentTag::textWithGrapheme); },
        [](uint8_t&, Cell& c) { c.set_style_id(static_cast<uint16_t>(c.style_id() + 1)); },
    };
    expectOverwriteMatchesPlainLoop(
        {simd::overwritePrintableCells, stoppers, std::size(stoppers), 0x20, 0x5F, 13});
}

}  // namespace
}  // namespace zaririrovi::testing
