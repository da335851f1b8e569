// Rows placed in bulk against the same rows placed cell by cell (restoreCell): every hostile or
// unusual word must either be refused by the bulk copy or give exactly the per-cell result.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "page/PageRestoreCell.h"
#include "snapshot/PageRecordFormat.h"
#include "snapshot/SnapshotValues.h"
#include "snapshot/StoredRowCopy.h"
#include "support/FailingAllocator.h"
#include "support/PagePayloadBuilder.h"

namespace zaririrovi {
namespace {

using namespace testing;

// Encoding 2 stores a cell in four bytes and encoding 3 in eight. The lower bits of the flags byte
// stay clear here, so a test can add its own.
constexpr uint8_t u32Row = 2 << PageRecordFormat::encodingShift;
constexpr uint8_t u64Row = 3 << PageRecordFormat::encodingShift;
// Twenty cells take 80 bytes in the narrow encoding and 160 in the wide one, so both are longer
// than the 64-byte input buffer of a streamed decode.
constexpr uint16_t cols = 20;

// These helpers build raw cell words to be combined with |. A field that is not named stays zero,
// so text('a') alone is a narrow cell without style or semantic mark.
uint64_t text(uint32_t codepoint) { return uint64_t{codepoint} << Cell::codepointShift; }
uint64_t styled(uint64_t word, uint16_t id) { return word | uint64_t{id} << Cell::styleIdShift; }
uint64_t kind(WidthKind k) { return static_cast<uint64_t>(k) << Cell::widthKindShift; }
uint64_t semantic(uint64_t value) { return value << Cell::semanticContentShift; }

StoredStyle::Bytes styleWith(Style::Flag flag) {
    Style s;
    s.set(flag, true);
    return SnapshotValues::encodeStyle(s);
}

// A row of `cols` words: `words`, then plain letters, so that a streamed decode (64-byte input
// buffer) never holds the whole row and places it cell by cell.
std::vector<uint64_t> fullRow(std::vector<uint64_t> words) {
    while (words.size() < cols) words.push_back(text('a' + words.size() % 26));
    // Filler depends on the column: four given words are followed by 'e' at index 4 up to 't' at
    // index 19, and an empty list gives 'a' to 't'.
    return words;
}

// Compares raw words rather than decoded fields, so a stray bit shows up. The reference counts
// matter as much as the cells: a bulk copy could write the right ids and still count their uses
// wrongly, and a style would then be released too early or never.
void expectSamePages(const Page& bulk, const Page& perCell) {
    for (uint16_t y = 0; y < bulk.rows; ++y) {
        EXPECT_EQ(bulk.row(y).raw, perCell.row(y).raw) << "row " << y;
        for (uint16_t x = 0; x < bulk.cols; ++x) {
            EXPECT_EQ(bulk.cell(x, y).raw, perCell.cell(x, y).raw) << "cell " << x << "," << y;
        }
    }
    // Starts at 1 because id 0 is what cells without a style carry.
    for (uint16_t id = 1; id < bulk.styles.itemsCapacity; ++id) {
        EXPECT_EQ(bulk.styles.refCount(bulk.memory, id), perCell.styles.refCount(perCell.memory, id))
            << "style " << id;
    }
    EXPECT_EQ(bulk.styles.liveCount, perCell.styles.liveCount);
    EXPECT_EQ(bulk.hyperlinkSet.liveCount, perCell.hyperlinkSet.liveCount);
}

struct RowCase {
    const char* name;
    uint8_t encoding;
    std::vector<uint64_t> words;
    // Whether the bulk copy takes the row (false: it must leave it to the per-cell restore).
    bool bulk;
    // The width kinds the spacer repair leaves, when they differ from the stored ones.
    std::vector<WidthKind> repaired = {};
};

// The gaps are deliberate test input: ids 1 and 2 keep their numbers on the page, 7 and 9 are
// renumbered, and ids such as 3 or 8 have no record at all.
const std::pair<uint16_t, Style::Flag> storedStyles[] = {
    {1, Style::italic}, {2, Style::bold}, {7, Style::faint}, {9, Style::inverse}};

// The row as restoreCell places it word by word, on a page with the record's styles added in
// record order (so its ids are those the decoder gives them).
std::unique_ptr<TestPage> placedCellByCell(const PageCapacity& capacity, const RowCase& c,
                                           const std::vector<uint64_t>& words) {
    auto page = std::make_unique<TestPage>(capacity);
    Page& p = **page;
    // Ids without a record stay at 0, so cells that name them end up unstyled.
    std::vector<uint16_t> remap(StoredIdRemaps::size, 0);
    for (const auto& [stored, flag] : storedStyles) {
        Style style;
        style.set(flag, true);
        remap[stored] = *p.addStyle(style);
    }
    Row& row = p.row(1);
    row.set_soft_wrapped(true);
    // A four-byte row stores only the low half of a word, so the reference must drop the upper
    // half as well.
    const uint64_t mask = c.encoding == u32Row ? 0xFFFFFFFF : ~uint64_t{0};
    for (uint16_t x = 0; x < words.size(); ++x) {
        restoreCell(p, row, p.cells(row), x, words[x] & mask, {remap.data(), nullptr});
    }
    // restoreCell looks at one word at a time, so the pair repair is applied by hand. In "broken
    // wide pairs" the tail in column 0 has no wide cell before it, and the wide cells in columns 1
    // and 5 are followed by text; these become narrow, while the pair in columns 3 and 4 stays.
    for (size_t x = 0; x < c.repaired.size(); ++x) p.cell(x, 1).set_width_kind(c.repaired[x]);
    // Gives back the references taken by addStyle, so that the counts cover the cells alone. This
    // comes after the placing, so that each style is held while cells are being assigned to it.
    for (const auto& [stored, flag] : storedStyles) p.releaseStyle(remap[stored]);
    return page;
}

TEST(StoredRowCopy, HostileRowsGiveThePerCellResultOrAreLeftToIt) {
    using W = WidthKind;
    const uint64_t a = text('a');
    const uint64_t wide = text(0x4E2D) | kind(W::wide);
    const uint64_t tail = kind(W::spacerTail);
    std::vector<uint64_t> wideAtTheEnd = fullRow({});
    // The last column leaves no room for a spacer tail, so the cell is expected to become narrow.
    wideAtTheEnd.back() = wide;
    const std::vector<RowCase> cases = {
        {"plain text", u64Row, {a, text('b'), 0, text(0xD7FF)}, true},
        {"styles mapped to themselves", u64Row, {styled(a, 1), styled(a, 1), styled(a, 2), a}, true},
        {"styles renumbered", u64Row, {styled(a, 7), styled(a, 9), styled(a, 7)}, true},
        {"an id without a record just past those mapped to themselves", u64Row,
         {styled(a, 1), styled(a, 3)}, true},
        {"style ids without a record", u64Row, {styled(a, 3), styled(a, 0xFFFF), styled(a, 8)}, true},
        {"style ids in u32 cells", u32Row, {styled(a, 1), styled(a, 7), styled(a, 63)}, true},
        {"broken wide pairs", u64Row, {tail, wide, a, wide, tail, wide}, true,
         {W::narrow, W::narrow, W::narrow, W::wide, W::spacerTail, W::narrow}},
        {"a wide cell in the last column", u64Row, wideAtTheEnd, true,
         std::vector<W>(cols, W::narrow)},
        {"semantic prompt cells", u64Row, {a | semantic(2), a | semantic(1)}, true},
        {"semantic content 3", u64Row, {a | semantic(3), a}, false},
        {"grapheme tag without grapheme data", u64Row, {a | 1, a}, false},
        {"hyperlink flag without an id", u64Row, {a | Cell::hasHyperlinkMask}, false},
        {"hyperlink id without a record", u64Row, {a | Cell::hasHyperlinkMask | uint64_t{4} << 48}, false},
        {"background cells with stray bits", u64Row, {2 | text(0x3FFFFF), 3 | (uint64_t{1} << 45)}, false},
        {"stray bits 23-25 on text", u32Row, {a | uint64_t{1} << 24}, false},
        {"surrogate", u64Row, {text(0xD800)}, false},
        {"past the last code point", u32Row, {text(0x1FFFFF)}, false},
        {"kitty placeholder", u64Row, {text(Cell::kittyPlaceholder), a}, false},
        {"private use code point", u64Row, {text(0xE0B0)}, false},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint64_t> words = fullRow(c.words);
        PayloadBuilder b;
        // All four styles are written for each case, in the order placedCellByCell adds them, or
        // the page ids would differ between the two pages.
        for (const auto& [stored, flag] : storedStyles) b.style(stored, styleWith(flag));
        Bytes stored;
        for (uint64_t w : words) {
            if (c.encoding == u32Row) {
                appendLe(stored, static_cast<uint32_t>(w));
            } else {
                appendLe(stored, w);
            }
        }
        // Row 1 is put together by hand: a flags byte, a two-byte cell count, then the cells. Bit
        // 0 matches the soft wrap set on the reference row, whose raw word is compared too.
        b.rows[1] = Bytes{std::byte{static_cast<uint8_t>(c.encoding | 1)}};
        appendLe(b.rows[1], static_cast<uint16_t>(words.size()));
        appendBytes(b.rows[1], stored);
        FailingAllocator allocator(heapAllocator());
        {
            // false asks for a decode that is not streamed, which makes the whole row available to
            // the bulk copy.
            DecodedPage decoded = decodePage(b.record(), false, allocator);
            // A row refused by the bulk copy is no decoding error: the per-cell path takes it over
            // and the page still decodes.
            ASSERT_EQ(decoded.status, Status::success()) << errorName(decoded.status.error());
            EXPECT_EQ((**decoded.page).verifyIntegrity(), Status::success());
            // Only the "semantic prompt cells" case begins with this word.
            EXPECT_EQ(decoded.promptMarks, c.words[0] == (a | semantic(2)));
            // The reference page takes the decoded page's capacity, so both have the same
            // dimensions and style table size.
            expectSamePages(**decoded.page, **placedCellByCell((**decoded.page).capacity, c, words));
        }
        // The inner block has ended and destroyed the decoded page, so a block still live here
        // would be a leak.
        EXPECT_EQ(allocator.liveBlocks(), 0u);

        // The gate itself: a row the bulk copy refuses is left untouched.
        TestPage page(PageCapacity::standard());
        Row& row = (*page).row(0);
        Cell* cells = (*page).cells(row);
        const size_t width = c.encoding == u32Row ? 4 : 8;
        // Called directly on a new page with empty remaps, so acceptance is judged on the stored
        // words and not on the style records.
        const StoredRowContent copied =
            copyStoredRow(*page, row, cells, stored.data(), words.size(), width, {});
        EXPECT_EQ(copied.placed(), c.bulk);
        if (!c.bulk) {
            // The per-cell restore starts from these cells, so a refusal may not leave the first
            // part of a row behind.
            EXPECT_TRUE(std::all_of(cells, cells + cols, [](Cell x) { return x.isZero(); }));
        }
    }
}

// Marks can come from a cell's semantic value 2 or from the row's flags, where kind 1 counts and
// kind 3 does not. Both placing paths have to notice them.
TEST(StoredRowCopy, PromptMarksAreFoundWhileDecoding) {
    const struct {
        const char* name;
        uint8_t flags;
        uint64_t word;
        bool marked;
    } cases[] = {
        {"none", u64Row, text('a') | semantic(1), false},
        {"a prompt cell placed in bulk", u64Row, text('a') | semantic(2), true},
        {"a prompt cell placed cell by cell", u64Row, text(0xE0B0) | semantic(2), true},
        {"semantic content 3 is no prompt", u64Row, text('a') | semantic(3), false},
        {"a prompt row", u64Row | 1 << PageRecordFormat::promptShift, text('a'), true},
        {"prompt kind 3 is no prompt", u64Row | 3 << PageRecordFormat::promptShift, text('a'), false},
    };
    for (const auto& c : cases) {
        // A streamed decode places the row cell by cell, so even words fit for the bulk copy also
        // test the other path. 0xE0B0 goes cell by cell in both modes.
        for (bool streamed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (streamed ? " (streamed)" : ""));
            PayloadBuilder b;
            b.row(2, c.flags, fullRow({c.word}));
            DecodedPage decoded = decodePage(b.record(), streamed);
            ASSERT_EQ(decoded.status, Status::success());
            EXPECT_EQ(decoded.promptMarks, c.marked);
        }
    }
}

TEST(StoredRowCopy, RowsRunningPastThePayloadAreRefusedLikeCellByCell) {
    // The last row declares more cells than the record holds: the bulk copy never reads past the
    // payload, and both paths report the same error.
    for (uint16_t missing : {1, 7, 19}) {
        SCOPED_TRACE(missing);
        PayloadBuilder b;
        b.row(2, u64Row, fullRow({}));
        Bytes payload = b.payload();
        // Removes 4 bytes of grapheme count plus 8 per missing cell: for 7 that is 60 bytes,
        // leaving 13 of the 20 declared cells.
        payload.resize(payload.size() - 4 - 8 * missing);  // the grapheme count and some cells
        // Framed after the cut, so that the shortfall lies in the row data and not in the record
        // around it.
        const Bytes record = frame(3, payload);
        FailingAllocator allocator(heapAllocator());
        const Status bulk = decodePage(record, false, allocator).status;
        const Status perCell = decodePage(record, true, allocator).status;
        EXPECT_EQ(bulk, Status(CoreError::endOfStream)) << errorName(bulk.error());
        EXPECT_EQ(perCell, bulk);
        // Both temporary results are gone by now, so this also checks that a decode failing
        // halfway releases its page.
        EXPECT_EQ(allocator.liveBlocks(), 0u);
    }
}

}  // namespace
}  // namespace zaririrovi
