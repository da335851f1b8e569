#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "page/CellScan.h"
#include "parser/SimdVariant.h"
#include "support/TestRandom.h"
#include "terminal/print/BulkPrint.h"

namespace zaririrovi::testing {
namespace {

// Runs body once in every SIMD variant the processor has.
void forEachVariant(const std::function<void()>& body) {
    int variants = 0;
    for (SimdVariant variant : allSimdVariants) {
        if (!forceSimdVariant(variant)) continue;
        SCOPED_TRACE(std::string(simdVariantName(variant)));
        ++variants;
        body();
    }
    resetSimdVariant();
    EXPECT_GE(variants, 1);
}

// A cell with random bits where the scans must not look: codepoint or colour, a background
// tag, protection and semantic content.
Cell noisyCell(testsupport::TestRandom& rng, uint16_t style) {
    static constexpr std::array<ContentTag, 3> tags = {
        ContentTag::text, ContentTag::backgroundPalette, ContentTag::backgroundRgb};
    Cell cell;
    cell.set_content_tag(rng.pick(tags));
    cell.raw |= (rng.next() << Cell::codepointShift) & Cell::rgbMask;
    cell.set_style_id(style);
    cell.set_protected(rng.chance(30));
    cell.set_semantic_content(static_cast<SemanticContent>(rng.below(3)));
    return cell;
}

size_t referenceUniformRun(const Cell* cells, size_t count) {
    size_t i = 0;
    while (i < count && overwritable(cells[i]) && cells[i].style_id() == cells[0].style_id()) ++i;
    return i;
}

size_t referenceSameStyleRun(const Cell* cells, size_t count) {
    size_t i = 0;
    while (i < count && cells[i].style_id() == cells[0].style_id()) ++i;
    return i;
}

// Every length up to 70 from every alignment in a vector, with each kind of cell that ends an
// overwritable run at every position (or none), against the plain loops; only a change of style
// ends a run of one style.
TEST(CellScan, LeadingRunsMatchPlainLoops) {
    using Breaker = void (*)(Cell&);
    // The last two change the style only.
    static constexpr std::array<Breaker, 7> breakers = {
        [](Cell& c) { c.set_width_kind(WidthKind::wide); },
        [](Cell& c) { c.set_width_kind(WidthKind::spacerTail); },
        [](Cell& c) { c.set_width_kind(WidthKind::spacerHead); },
        [](Cell& c) { c.set_has_hyperlink(true); },
        [](Cell& c) { c.set_content_tag(ContentTag::textWithGrapheme); },
        [](Cell& c) { c.set_style_id(static_cast<uint16_t>(c.style_id() + 1)); },
        [](Cell& c) { c.set_style_id(static_cast<uint16_t>(c.style_id() ^ 0x8000)); },
    };
    testsupport::TestRandom rng(21);
    forEachVariant([&] {
        for (size_t align = 0; align < 8; ++align) {
            for (size_t length = 0; length <= 70; ++length) {
                for (size_t stop = 0; stop <= length; stop += (length < 20 ? 1 : 5)) {
                    for (size_t b = 0; b < breakers.size(); ++b) {
                        const uint16_t style = rng.chance(50) ? 0 : static_cast<uint16_t>(rng.next());
                        std::vector<Cell> row(align + length + 1);
                        for (Cell& cell : row) cell = noisyCell(rng, style);
                        Cell* cells = row.data() + align;
                        if (stop < length) breakers[b](cells[stop]);
                        // The cell after the range always differs: the scan must not read it.
                        breakers[b](cells[length]);
                        const size_t run = simd::uniformOverwritableRun(cells, length);
                        ASSERT_EQ(run, referenceUniformRun(cells, length))
                            << "align " << align << " length " << length << " stop " << stop
                            << " breaker " << b;
                        // A first cell of another style sets the style of the run instead.
                        const bool restyledFirst = stop == 0 && b >= 5 && length > 0;
                        ASSERT_EQ(run, restyledFirst ? 1 : stop);
                        const size_t sameStyle = simd::sameStyleRun(cells, length);
                        ASSERT_EQ(sameStyle, referenceSameStyleRun(cells, length));
                        ASSERT_EQ(sameStyle, b < 5 ? length : run);
                    }
                }
            }
        }
    });
}

// Every length up to 70 from every alignment with one styled cell at every position (or none)
// among unstyled cells whose other bits are set; then the run of its style, of random length.
TEST(CellScan, FindStyledCellAndItsRunMatchPlainLoops) {
    testsupport::TestRandom rng(22);
    forEachVariant([&] {
        for (size_t align = 0; align < 8; ++align) {
            for (size_t length = 0; length <= 70; ++length) {
                for (size_t at = 0; at <= length; ++at) {
                    std::vector<Cell> row(align + length + 1);
                    for (Cell& cell : row) {
                        cell = noisyCell(rng, 0);
                        cell.set_width_kind(static_cast<WidthKind>(rng.below(4)));
                        cell.set_has_hyperlink(rng.chance(20));
                    }
                    Cell* cells = row.data() + align;
                    const uint16_t style = static_cast<uint16_t>(1u << rng.below(16));
                    if (at < length) cells[at].set_style_id(style);
                    cells[length].set_style_id(1);  // past the end: never found
                    ASSERT_EQ(simd::findStyledCell(cells, length), at)
                        << "align " << align << " length " << length << " style " << style;
                    // The run of that style: the styled cell, widened to a run ending at a
                    // random cell of another style (or at the end).
                    if (at < length) {
                        const size_t runEnd = at + 1 + rng.below(static_cast<uint32_t>(length - at));
                        for (size_t k = at; k < runEnd; ++k) cells[k].set_style_id(style);
                        if (runEnd < length) {
                            cells[runEnd].set_style_id(rng.chance(50) ? 0 : style ^ 0x8001);
                        }
                        size_t end = 0;
                        ASSERT_EQ(simd::findStyleRun(cells, length, &end), at);
                        ASSERT_EQ(end, runEnd) << "align " << align << " length " << length;
                    } else {
                        size_t end = 0;
                        ASSERT_EQ(simd::findStyleRun(cells, length, &end), length);
                        ASSERT_EQ(end, length);
                    }
                }
            }
        }
    });
}

}  // namespace
}  // namespace zaririrovi::testing
