/*
 * Fills a page with seeded random text, styles, marks and links, sets a copy aside, and checks two
 * pages for equality. fillPage works through the page's own calls and keeps within budgets derived
 * from the page's capacity. A Snapshot taken afterwards holds the bytes as they were, and
 * expectSamePage compares it with a page that has been worked on since. Both functions use fatal
 * assertions, which return from the helper alone, so a test that must stop there has to ask
 * HasFatalFailure itself.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "page/Page.h"
#include "support/TestRandom.h"

// Pages filled the way printing fills them, kept aside, and compared cell for cell.
namespace zaririrovi::testsupport {

// The foreground is set unconditionally, so a style carries at least one colour even when the
// other draws all miss. Two calls may give equal styles.
inline Style randomStyle(TestRandom& rng) {
    Style style;
    style.set_fg_color(rng.chance(50) ? StyleColor::palette(rng.byte())
                                      : StyleColor::rgb(rng.byte(), rng.byte(), rng.byte()));
    if (rng.chance(40)) style.set_bg_color(StyleColor::palette(rng.byte()));
    style.set(Style::bold, rng.chance(30));
    style.set(Style::italic, rng.chance(20));
    style.set(Style::strikethrough, rng.chance(10));
    return style;
}

// How many distinct items a page's set takes before it refuses more.
inline size_t setRoom(const PageLayout::Set& set) {
    // Rounds down, so a capacity of 16 gives 16 * 9 / 10 = 14.
    return set.itemsCapacity == 0 ? 0 : std::min(set.itemsCapacity - 1, set.itemsCapacity * 9 / 10);
}

// Fills a page through the page API the way printing would: text on most rows with soft wraps,
// runs of styled cells over many distinct styles, combining marks and emoji sequences, wide
// characters with their tails, and hyperlinked cells with implicit and explicit ids.
inline void fillPage(Page& page, uint64_t seed) {
    TestRandom rng(seed);
    const PageLayout layout = Page::layout(page.capacity);
    const size_t styleBudget = setRoom(layout.styleSet);
    const size_t linkBudget = setRoom(layout.hyperlinkSet);
    std::vector<Style> styles;
    // Duplicates only lower the number of distinct styles, so whichever entries the rows pick,
    // they stay within the set's room.
    for (size_t i = 0; i < styleBudget; ++i) styles.push_back(randomStyle(rng));
    std::vector<std::string> uris;
    for (size_t i = 0; i < linkBudget; ++i)
        uris.push_back("https://host" + std::to_string(i) + ".example/path");
    size_t linkedCells = 0;
    size_t graphemeCells = 0;

    for (uint16_t y = 0; y < page.rows; ++y) {
        Row& row = page.row(y);
        if (rng.chance(10)) continue;  // blank row
        const uint16_t length = static_cast<uint16_t>(rng.below(page.cols) + 1);
        const bool styled = !styles.empty() && rng.chance(40);
        const Style style = styled ? styles[rng.below(styles.size())] : Style{};
        for (uint16_t x = 0; x < length; ++x) {
            Cell& cell = page.cell(x, y);
            // The test on length keeps the tail inside the row's text. A wide pair skips the
            // style, mark and link steps below, and the extra ++x steps over the tail so that it
            // isn't overwritten.
            if (x + 1 < length && rng.chance(3)) {
                cell = Cell::text(0x4E00 + static_cast<uint32_t>(rng.below(0x500)));
                cell.set_width_kind(WidthKind::wide);
                page.cell(x + 1, y).set_width_kind(WidthKind::spacerTail);
                ++x;
                continue;
            }
            // Printable ASCII without the space: '!' is 33, so draws of 0 to 93 give 33 to 126,
            // which is '~'.
            cell = Cell::text(static_cast<uint32_t>('!' + rng.below(94)));
            if (styled) {
                cell.set_style_id(*page.addStyle(style));
                row.set_has_styles(true);
            }
            // Allows one cell with marks per 64 bytes of grapheme capacity: 512 bytes allow 8 such
            // cells, each with one to three marks.
            if (graphemeCells < page.capacity.grapheme_bytes / 64 && rng.chance(2)) {
                const size_t marks = 1 + rng.below(3);
                for (size_t m = 0; m < marks; ++m) {
                    ASSERT_TRUE(page.appendGrapheme(row, cell,
                                                    0x300 + static_cast<uint32_t>(rng.below(0x70)))
                                    .ok());
                }
                ++graphemeCells;
            }
            if (!uris.empty() && linkedCells < page.capacity.hyperlink_cells / 2 && rng.chance(3)) {
                const size_t link = rng.below(uris.size());
                const std::string explicitId = "id" + std::to_string(link);
                // The link number alone decides the spec, so cells that draw the same link ask for
                // the same entry: link 4 is implicit with number 4, link 5 explicit with "id5".
                const HyperlinkSpec spec =
                    link % 2 == 0
                        ? HyperlinkSpec{uris[link],
                                        HyperlinkIdKind::implicit,
                                        {},
                                        static_cast<uint32_t>(link)}
                        : HyperlinkSpec{uris[link], HyperlinkIdKind::explicit_, explicitId, 0};
                Result<uint16_t> id = page.internHyperlink(spec);
                ASSERT_TRUE(id.ok()) << errorName(id.error());
                ASSERT_TRUE(page.setHyperlink(row, cell, *id).ok());
                ++linkedCells;
            }
        }
        // A row wraps when its text reaches the last column, except the bottom row, which has no
        // row to continue on.
        row.set_soft_wrapped(length == page.cols && y + 1 < page.rows);
    }
    ASSERT_EQ(page.verifyIntegrity(), Status::success());
}

// The page as it is now, in memory of its own: a page header over a copy of its block.
struct Snapshot {
    std::vector<uint8_t> block;
    Page page;

    explicit Snapshot(const Page& original)
        : block(reinterpret_cast<const uint8_t*>(original.memory),
                reinterpret_cast<const uint8_t*>(original.memory) + original.memorySize),
          page(original) {
        // Until this line the copied header still points at the original's memory. From here on,
        // block must keep its storage for as long as page is in use.
        page.memory = reinterpret_cast<std::byte*>(block.data());
    }
};

// Cell for cell, with what each cell refers to, then the whole block byte for byte.
inline void expectSamePage(const Page& actual, const Page& expected) {
    ASSERT_EQ(actual.rows, expected.rows);
    ASSERT_EQ(actual.cols, expected.cols);
    size_t styled = 0, graphemes = 0, links = 0;
    for (uint16_t y = 0; y < expected.rows; ++y) {
        ASSERT_EQ(actual.row(y), expected.row(y)) << "row " << y;
        for (uint16_t x = 0; x < expected.cols; ++x) {
            const Cell& a = actual.cell(x, y);
            const Cell& e = expected.cell(x, y);
            ASSERT_EQ(a, e) << "cell " << x << "," << y;
            if (e.hasStyling()) {
                ASSERT_EQ(actual.style(a.style_id()), expected.style(e.style_id()));
                ++styled;
            }
            const auto ag = actual.grapheme(a);
            const auto eg = expected.grapheme(e);
            // The four-iterator form also fails when the lengths differ.
            ASSERT_TRUE(std::equal(ag.begin(), ag.end(), eg.begin(), eg.end()));
            graphemes += eg.empty() ? 0 : 1;
            ASSERT_EQ(actual.hyperlinkOf(a), expected.hyperlinkOf(e));
            // The ids were just found equal, so one id looks up the link in both pages.
            if (auto id = expected.hyperlinkOf(e)) {
                const StoredHyperlink& al = actual.hyperlink(*id);
                const StoredHyperlink& el = expected.hyperlink(*id);
                ASSERT_EQ(actual.uri(al), expected.uri(el));
                ASSERT_EQ(actual.explicitId(al), expected.explicitId(el));
                ++links;
            }
        }
    }
    // Equality isn't enough: a page without a styled cell, a mark or a link fails here, so seed
    // and capacity have to produce all three.
    EXPECT_GT(styled, 0u);
    EXPECT_GT(graphemes, 0u);
    EXPECT_GT(links, 0u);
    // Comes last, because a cell mismatch above names its position, while this tells only that
    // some byte differs, perhaps one that no cell refers to.
    EXPECT_EQ(std::memcmp(actual.memory, expected.memory, expected.memorySize), 0);
    EXPECT_EQ(actual.verifyIntegrity(), Status::success());
}

}  // namespace zaririrovi::testsupport
