/*
 * Feeds raw 64-bit cell words to restoreCell on a fresh page and checks the cell, the row flags
 * and the page's reference counts that result. The words are put together by hand from a
 * codepoint, a style id and a hyperlink id, so a test can store values that no valid cell holds.
 * Stored ids reach the page only through remap tables, which turn them into ids the page itself
 * handed out.
 */
#include <gtest/gtest.h>

#include <vector>

#include "page/PageRestoreCell.h"
#include "support/TestPage.h"

namespace zaririrovi {
namespace {

using testing::TestPage;

// The codepoint starts at bit 2, which leaves the two low tag bits zero: 'e' (0x65) becomes 0x194.
// Callers OR the tag, style id or link id on top.
uint64_t text(uint32_t codepoint) { return static_cast<uint64_t>(codepoint) << 2; }

TEST(RestoreCell, StoredWordsAreMadeValidForThePage) {
    struct Case {
        const char* name;
        uint64_t stored;
        Cell expected;
    };
    Cell wideProtected = Cell::text('A');
    wideProtected.set_protected(true);
    wideProtected.set_semantic_content(SemanticContent::input);
    const Cell prompt = [] {
        Cell c = Cell::text('p');
        c.set_semantic_content(SemanticContent::prompt);
        return c;
    }();
    // 0x1FFFFF fills all 21 codepoint bits, 2 to 22, so the first unused bit of a text cell is 23,
    // where the 7 is placed. Invalid codepoints become U+FFFD, while stray bits are dropped and
    // the character stays.
    for (const Case& c : {
             Case{"zero", 0, Cell{}},
             Case{"surrogate", text(0xD9AB), Cell::text(0xFFFD)},
             Case{"above the code space", text(0x1FFFFF), Cell::text(0xFFFD)},
             Case{"grapheme tag", text('e') | 1, Cell::text('e')},
             Case{"unused bits of a text cell", text('e') | (uint64_t{7} << 23), Cell::text('e')},
             Case{"semantic content 3", text('s') | Cell::semanticContentMask, Cell::text('s')},
             Case{"stored hyperlink bit", text('h') | Cell::hasHyperlinkMask, Cell::text('h')},
             Case{"attributes kept", wideProtected.raw, wideProtected},
             Case{"prompt kept", prompt.raw, prompt},
             Case{"palette background keeps its index", Cell::backgroundPalette(9).raw | (uint64_t{0xFFFF} << 10),
                  Cell::backgroundPalette(9)},
             Case{"rgb background", Cell::backgroundRgb(1, 2, 3).raw, Cell::backgroundRgb(1, 2, 3)},
         }) {
        TestPage page;
        Row& row = page->row(0);
        restoreCell(*page, row, page->cells(row), 3, c.stored, {});
        EXPECT_EQ(page->cell(3, 0), c.expected) << c.name;
        EXPECT_FALSE(row.has_kitty_placeholder()) << c.name;
        EXPECT_EQ(page->verifyIntegrity(), Status::success()) << c.name;
    }
}

TEST(RestoreCell, TheKittyPlaceholderMarksItsRow) {
    TestPage page;
    Row& row = page->row(2);
    restoreCell(*page, row, page->cells(row), 0, text(Cell::kittyPlaceholder), {});
    EXPECT_TRUE(row.has_kitty_placeholder());
}

TEST(RestoreCell, StyleAndHyperlinkIdsAreRemappedWithOneReferenceEach) {
    TestPage page;
    Style style;
    style.set(Style::bold, true);
    const uint16_t styleId = *page->addStyle(style);
    const uint16_t linkId =
        *page->internHyperlink(HyperlinkSpec{"https://x", HyperlinkIdKind::implicit, {}, 1});
    // Both tables start zero-filled, and 0 means no id, so only the entries set below map to
    // anything.
    std::vector<uint16_t> styles(StoredIdRemaps::size), links(StoredIdRemaps::size);
    styles[40] = styleId;
    links[5] = linkId;
    // Holds bare pointers into the two vectors, which must outlive it and not be resized.
    const StoredIdRemaps remaps{styles.data(), links.data()};
    Row& row = page->row(0);
    const uint64_t styled = text('a') | (uint64_t{40} << Cell::styleIdShift);
    const uint64_t linked = text('b') | Cell::hasHyperlinkMask | (uint64_t{5} << 48);
    restoreCell(*page, row, page->cells(row), 0, styled, remaps);
    restoreCell(*page, row, page->cells(row), 1, linked, remaps);
    // Restoring over a linked cell must not count it twice: the link ends at 2 references, one
    // from interning and one from this cell.
    restoreCell(*page, row, page->cells(row), 1, linked, remaps);  // the same cell again
    restoreCell(*page, row, page->cells(row), 2, text('c') | (uint64_t{41} << Cell::styleIdShift), remaps);
    EXPECT_EQ(page->cell(0, 0).style_id(), styleId);
    EXPECT_TRUE(row.has_styles());
    EXPECT_EQ(page->cell(2, 0).style_id(), 0);  // an id with no entry
    EXPECT_EQ(page->hyperlinkOf(page->cell(1, 0)), linkId);
    EXPECT_TRUE(page->cell(1, 0).has_hyperlink());
    EXPECT_TRUE(row.has_hyperlinks());
    // One reference for the add, one per cell.
    EXPECT_EQ(page->styles.refCount(page->memory, styleId), 2u);
    EXPECT_EQ(page->hyperlinkSet.refCount(page->memory, linkId), 2u);
}

TEST(RestoreCell, WithoutRemapTablesIdsMapToNothing) {
    TestPage page;
    Row& row = page->row(0);
    const uint64_t stored = text('a') | (uint64_t{3} << Cell::styleIdShift) |
                            Cell::hasHyperlinkMask | (uint64_t{5} << 48);
    restoreCell(*page, row, page->cells(row), 0, stored, {});
    EXPECT_EQ(page->cell(0, 0), Cell::text('a'));
    EXPECT_FALSE(row.has_styles());
    // Clearing the cell's bit would not be enough; the map must hold no entry for it either.
    EXPECT_EQ(page->hyperlinkMap.liveCount(page->memory), 0u);
}

TEST(RestoreCell, AFullHyperlinkMapLeavesTheCellWithoutItsLink) {
    TestPage page(PageCapacity{0, 2048, 40, 2, 0, 192, 16});
    const uint16_t linkId =
        *page->internHyperlink(HyperlinkSpec{"https://x", HyperlinkIdKind::implicit, {}, 1});
    std::vector<uint16_t> links(StoredIdRemaps::size);
    links[1] = linkId;
    Row& row = page->row(0);
    // The link bit is left out on purpose: a mapped id in the top 16 bits is enough to link the
    // cell, whereas the bit alone links nothing.
    const uint64_t linked = text('l') | (uint64_t{1} << 48);
    for (uint16_t x = 0; x < 40; ++x) {
        restoreCell(*page, row, page->cells(row), x, linked, {nullptr, links.data()});
    }
    size_t withLink = 0;
    for (uint16_t x = 0; x < 40; ++x) withLink += page->cell(x, 0).has_hyperlink();
    EXPECT_EQ(withLink, page->hyperlinkMap.maxLive());
    // The extra one is the reference from interning. Cells the full map turned away must not keep
    // one.
    EXPECT_EQ(page->hyperlinkSet.refCount(page->memory, linkId), withLink + 1);
    // Drops the interning reference, so only the linked cells hold the link when integrity is
    // checked.
    page->releaseHyperlink(linkId);
    EXPECT_EQ(page->verifyIntegrity(), Status::success());
}

}  // namespace
}  // namespace zaririrovi
