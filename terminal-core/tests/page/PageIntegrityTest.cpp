/*
 * Proves that the page's integrity check notices each kind of damage it has an error for. A small
 * page is built through the normal calls and must pass; then one detail is corrupted and the check
 * must return the matching error. The rules covered are that row flags agree with their cells,
 * that reference counts equal the number of users, that map entries belong to marked cells, and
 * that spacer cells stand only where they may.
 */
#include <gtest/gtest.h>

#include <functional>

#include "page/Page.h"
#include "support/TestPage.h"

namespace zaririrovi {
namespace {

using testing::TestPage;

// A small page holding a bit of everything:
//   row 0: styled 'a', a wide character and its tail, 'e' with a combining mark, a linked 'l'
//   row 1: soft-wrapped, ending in a spacer head
//   row 2: known blank
struct Fixture {
    // In order: grapheme bytes, string bytes, columns, rows, styles, hyperlink bytes and hyperlink
    // cells. With 10 columns, column 9 is the last, the one place for a spacer head. Row 3 stays
    // unused by the fixture so that tests can fill it.
    static constexpr PageCapacity capacity{1024, 512, 10, 4, 16, 192, 16};
    TestPage page{capacity};
    uint16_t styleId = 0;
    uint16_t linkId = 0;

    Fixture() {
        Page& p = *page;
        Style bold;
        bold.set(Style::bold, true);
        // The returned id already carries one reference, which cell (0, 0) takes over below.
        // Calling useStyle as well would count two users for one cell, which is exactly what the
        // mismatchedStyleRef case does. The link id works the same way.
        styleId = *p.addStyle(bold);
        linkId = *p.internHyperlink({"https://l.example", HyperlinkIdKind::implicit, {}, 1});

        Row& row0 = p.row(0);
        p.cell(0, 0) = Cell::text('a');
        p.cell(0, 0).set_style_id(styleId);
        // Needed by hand because set_style_id sees only the cell and can't mark its row.
        // appendGrapheme and setHyperlink receive the row and mark it themselves.
        row0.set_has_styles(true);
        p.cell(1, 0) = Cell::text(0x4E2D);
        p.cell(1, 0).set_width_kind(WidthKind::wide);
        p.cell(2, 0).set_width_kind(WidthKind::spacerTail);
        p.cell(3, 0) = Cell::text('e');
        EXPECT_TRUE(p.appendGrapheme(row0, p.cell(3, 0), 0x301).ok());
        p.cell(4, 0) = Cell::text('l');
        EXPECT_TRUE(p.setHyperlink(row0, p.cell(4, 0), linkId).ok());

        Row& row1 = p.row(1);
        // A spacer head is accepted only in the last column of a soft-wrapped row, so this cell
        // and the flag below belong together.
        p.cell(9, 1).set_width_kind(WidthKind::spacerHead);
        row1.set_soft_wrapped(true);

        p.row(2).set_known_blank(true);
    }
};

TEST(PageIntegrity, AConsistentPagePasses) {
    Fixture f;
    EXPECT_EQ(f.page->verifyIntegrity(), Status::success());
}

TEST(PageIntegrity, EachBrokenInvariantIsNamed) {
    struct Case {
        CoreError expected;
        std::function<void(Fixture&)> corrupt;
    };
    // Some corruptions break more than one rule, and the order of checks decides which error is
    // returned. Style id 9 on cell (0, 0), for example, also leaves the bold style with a
    // reference nobody uses, but the missing style is reported first.
    const Case cases[] = {
        {CoreError::unmarkedGraphemeRow, [](Fixture& f) { f.page->row(0).set_has_graphemes(false); }},
        {CoreError::missingGraphemeData,
         [](Fixture& f) { f.page->cell(5, 0).set_content_tag(ContentTag::textWithGrapheme); }},
        {CoreError::invalidGraphemeCount,
         [](Fixture& f) {
             // One cell has extra codepoints, so a count of 2 disagrees with the single entry in
             // the map.
             f.page->graphemeMap.setLiveCount(f.page->memory, 2);
         }},
        {CoreError::unmarkedGraphemeCell,
         [](Fixture& f) { f.page->cell(3, 0).set_content_tag(ContentTag::text); }},
        {CoreError::missingStyle, [](Fixture& f) { f.page->cell(0, 0).set_style_id(9); }},
        {CoreError::missingStyle,
         [](Fixture& f) {
             f.page->releaseStyle(f.styleId);  // a dead entry is no style
         }},
        {CoreError::unmarkedStyleRow, [](Fixture& f) { f.page->row(0).set_has_styles(false); }},
        {CoreError::mismatchedStyleRef, [](Fixture& f) { f.page->useStyle(f.styleId); }},
        {CoreError::invalidStyleCount, [](Fixture& f) { f.page->styles.liveCount += 1; }},
        {CoreError::missingHyperlinkData,
         [](Fixture& f) { f.page->cell(6, 0).set_has_hyperlink(true); }},
        {CoreError::missingHyperlinkData,
         [](Fixture& f) { *f.page->hyperlinkMap.get(f.page->memory, f.page->offsetOf(f.page->cell(4, 0))) = 2; }},
        {CoreError::mismatchedHyperlinkRef, [](Fixture& f) { f.page->useHyperlink(f.linkId); }},
        {CoreError::mismatchedHyperlinkRef,
         [](Fixture& f) { f.page->cell(4, 0).set_has_hyperlink(false); }},
        {CoreError::unmarkedHyperlinkCell,
         [](Fixture& f) {
             // The cell lost its bit and its reference but its map entry stayed behind.
             f.page->cell(4, 0).set_has_hyperlink(false);
             // Without this release the count would be 1 with no cell using the link, and the
             // check would report mismatchedHyperlinkRef, as in the case above. Releasing brings
             // both to 0, so only the leftover map entry is wrong.
             f.page->releaseHyperlink(f.linkId);
         }},
        {CoreError::unmarkedHyperlinkRow, [](Fixture& f) { f.page->row(0).set_has_hyperlinks(false); }},
        {CoreError::invalidSpacerTailLocation,
         [](Fixture& f) { f.page->cell(1, 0).set_width_kind(WidthKind::narrow); }},
        {CoreError::invalidSpacerTailLocation,
         [](Fixture& f) { f.page->cell(0, 3).set_width_kind(WidthKind::spacerTail); }},
        {CoreError::invalidSpacerHeadLocation,
         [](Fixture& f) { f.page->cell(4, 1).set_width_kind(WidthKind::spacerHead); }},
        {CoreError::unwrappedSpacerHead, [](Fixture& f) { f.page->row(1).set_soft_wrapped(false); }},
        {CoreError::blankRowHasContent, [](Fixture& f) { f.page->cell(7, 2) = Cell::text('x'); }},
        {CoreError::blankRowHasContent,
         [](Fixture& f) { f.page->cell(0, 2) = Cell::backgroundPalette(1); }},
    };
    for (const Case& c : cases) {
        // Built anew for each case, since a corruption is never undone.
        Fixture f;
        c.corrupt(f);
        Status status = f.page->verifyIntegrity();
        EXPECT_EQ(status, Status(c.expected))
            << "expected " << errorName(c.expected) << ", got "
            << (status.ok() ? "success" : errorName(status.error()));
    }
}

TEST(PageIntegrity, TheCursorsReferencesAreUsers) {
    Fixture f;
    // Adds a second reference beside the cell's. The check agrees only when it is told of the
    // extra holder: with 0 in that place it counts one user against two references.
    f.page->useStyle(f.styleId);
    f.page->useHyperlink(f.linkId);
    EXPECT_EQ(f.page->verifyIntegrity({f.styleId, f.linkId}), Status::success());
    EXPECT_EQ(f.page->verifyIntegrity({0, f.linkId}), Status(CoreError::mismatchedStyleRef));
    EXPECT_EQ(f.page->verifyIntegrity({f.styleId, 0}), Status(CoreError::mismatchedHyperlinkRef));
}

TEST(PageIntegrity, OnlyRowsInUseAreChecked) {
    Fixture f;
    f.page->cell(5, 3) = Cell::text('x');
    f.page->cell(5, 3).set_style_id(12);
    EXPECT_EQ(f.page->verifyIntegrity(), Status(CoreError::missingStyle));
    // Rows 0 to 2 remain in use, so the unknown style in row 3 is no longer looked at. The memory
    // of row 3 is still there and can be written below.
    f.page->rows = 3;
    EXPECT_EQ(f.page->verifyIntegrity(), Status::success());
    // A map entry for a cell outside the rows in use belongs to no cell.
    f.page->cell(5, 3) = Cell::text('y');
    ASSERT_TRUE(f.page->appendGrapheme(f.page->row(3), f.page->cell(5, 3), 0x301).ok());
    EXPECT_EQ(f.page->verifyIntegrity(), Status(CoreError::unmarkedGraphemeCell));
}

}  // namespace
}  // namespace zaririrovi
