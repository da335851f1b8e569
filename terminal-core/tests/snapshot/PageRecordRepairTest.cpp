/*
 * Feeds hand-built page records to PageRecordReader and pins down which damage is refused with an
 * error and which is repaired while decoding goes on. Tests of the reader's early checks drive it
 * step by step: RecordHeader::readNext, then open, then decodeInto on a page made with the
 * reader's own capacity. The content tests give runCases a table of cases; each one edits a
 * PayloadBuilder, and the resulting record is decoded whole and streamed, then checked for status,
 * page integrity and leaked blocks.
 */
#include <gtest/gtest.h>

#include <string>

#include "snapshot/PageRecordFormat.h"
#include "snapshot/SnapshotValues.h"
#include "support/FailingAllocator.h"
#include "support/PagePayloadBuilder.h"
#include "support/SnapshotTestSupport.h"

namespace zaririrovi {
namespace {

using namespace testing;

// A row's first byte holds its encoding number above the flag bits: 2 means four-byte cells, 3
// eight-byte cells. Flags can be or-ed in, as in u64Row | 1.
constexpr uint8_t u32Row = 2 << PageRecordFormat::encodingShift;
constexpr uint8_t u64Row = 3 << PageRecordFormat::encodingShift;

// Gives only the width bits, already in place; or-ed with nothing else they make a cell whose code
// point is 0.
uint64_t wideKind(WidthKind kind) { return static_cast<uint64_t>(kind) << Cell::widthKindShift; }

StoredStyle::Bytes italicStyle() {
    Style s;
    s.set(Style::italic, true);
    return SnapshotValues::encodeStyle(s);
}

// Stops after open, so a status from here comes from the record header or from the checks made
// before any cell is decoded.
Status openStatus(const Bytes& record) {
    InputOver input(record, false);
    Result<RecordHeader> header = RecordHeader::readNext(*input);
    if (!header) return header.error();
    PageRecordReader reader(heapAllocator());
    return reader.open(*input, *header);
}

TEST(PageRecordReader, StructuralDamageIsRefusedWithItsError) {
    PayloadBuilder ok;
    EXPECT_EQ(openStatus(ok.record(2)), Status(CoreError::unexpectedRecordTag));
    PayloadBuilder noCols;
    noCols.header.cols = 0;
    EXPECT_EQ(openStatus(noCols.record()), Status(CoreError::invalidDimensions));
    PayloadBuilder noRows;
    noRows.header.rows = 0;
    EXPECT_EQ(openStatus(noRows.record()), Status(CoreError::invalidDimensions));
    // The payload must hold at least an empty record per row the header declares: checked
    // before any page memory is sized from it.
    PayloadBuilder moreRows;
    // An empty row record takes three bytes, so 4000 rows need at least 12000 payload bytes, far
    // more than this payload has.
    moreRows.header.rows = 4000;
    EXPECT_EQ(openStatus(moreRows.record()), Status(CoreError::endOfStream));
    // Tag 3 is accepted, unlike the 2 above. The 19 payload bytes are zero, yet the result is
    // endOfStream and not invalidDimensions: running out of payload is reported before any value
    // in it is judged.
    EXPECT_EQ(openStatus(Bytes(frame(3, Bytes(19)))), Status(CoreError::endOfStream));
}

TEST(PageRecordReader, PagesAboveTheMaximumAreRefusedBeforeAnyAllocation) {
    PayloadBuilder big;
    // The widest page with the other storage claimed as zero, so that the row count alone moves
    // the page size across the limit.
    big.header.cols = 0xFFFF;
    big.header.styleCapacity = 0;
    big.header.hyperlinkBytes = 0;
    big.header.graphemeBytes = 0;
    big.header.stringBytes = 0;
    // The most rows whose page stays within the maximum.
    uint16_t rows = 1;
    // Tries one more row at a time and stops before the first count that is too large, so rows
    // ends as the last accepted value and rows + 1 as the first refused one.
    while (true) {
        PageRecordHeader next = big.header;
        next.rows = static_cast<uint16_t>(rows + 1);
        if (next.capacity().pageSize() > PageRecordReader::maxPageSize) break;
        rows += 1;
    }
    for (uint16_t r : {rows, static_cast<uint16_t>(rows + 1)}) {
        PayloadBuilder b = big;
        b.header.rows = r;
        // Three zero bytes are an empty row: the flags byte and a two-byte count of 0. With one
        // for each declared row the payload is long enough, which leaves the page size as the only
        // possible reason for a refusal.
        b.rows.assign(r, Bytes{std::byte{0}, std::byte{0}, std::byte{0}});
        FailingAllocator allocator(heapAllocator());
        const Bytes record = b.record();
        InputOver input(record, false);
        Result<RecordHeader> header = RecordHeader::readNext(*input);
        ASSERT_TRUE(header.ok());
        PageRecordReader reader(allocator);
        EXPECT_EQ(reader.open(*input, *header),
                  r == rows ? Status::success() : Status(CoreError::pageTooLarge));
        // Holds for the accepted size too: open only works out the capacity, and page memory is
        // the caller's to make afterwards.
        EXPECT_EQ(allocator.allocations(), 0u);
    }
}

// Grapheme and string room is what a page had, not what it holds: a record may claim gigabytes
// of it in a few bytes. The page gets no more than its payload could fill.
TEST(PageRecordReader, ClaimedRoomIsBoundedByThePayloadAndTheColumnsByTheScreen) {
    PayloadBuilder claims;
    claims.header.graphemeBytes = 0xF0000000u;
    claims.header.stringBytes = 0xE0000000u;
    const Bytes record = claims.record();
    InputOver input(record, false);
    Result<RecordHeader> header = RecordHeader::readNext(*input);
    ASSERT_TRUE(header.ok());
    FailingAllocator allocator(heapAllocator());
    PageRecordReader reader(allocator);
    ASSERT_EQ(reader.open(*input, *header), Status::success());
    // The bound grows with the payload but never falls below the standard capacity, so a tiny
    // record claiming 0xF0000000 bytes gets the larger of the standard room and this product.
    const uint64_t fill = header->length * PageRecordReader::capacityBytesPerPayloadByte;
    const PageCapacity standard = PageCapacity::standard();
    EXPECT_EQ(reader.capacity().grapheme_bytes, std::max<uint64_t>(standard.grapheme_bytes, fill));
    EXPECT_EQ(reader.capacity().string_bytes, std::max<uint64_t>(standard.string_bytes, fill));
    EXPECT_EQ(reader.header().graphemeBytes, 0xF0000000u);  // the record as stored
    // Built from the reader's capacity, not from the header's claims: decodeInto refuses a page
    // whose capacity differs.
    TestPage page(reader.capacity());
    EXPECT_EQ(reader.decodeInto(*page), Status::success());
    EXPECT_EQ((*page).verifyIntegrity(), Status::success());

    // Room a record claims below the bound is kept as it is.
    PayloadBuilder modest;
    // Both values are under the standard room, and that room is an upper bound, not a minimum: 16
    // and 32 must not be rounded up to it.
    modest.header.graphemeBytes = 16;
    modest.header.stringBytes = 32;
    const Bytes modestRecord = modest.record();
    InputOver modestInput(modestRecord, false);
    Result<RecordHeader> modestHeader = RecordHeader::readNext(*modestInput);
    PageRecordReader modestReader(heapAllocator());
    ASSERT_EQ(modestReader.open(*modestInput, *modestHeader), Status::success());
    EXPECT_EQ(modestReader.capacity().grapheme_bytes, 16u);
    EXPECT_EQ(modestReader.capacity().string_bytes, 32u);

    // A page of other columns than the screen's is refused before its page is made.
    InputOver again(record, false);
    // The first input has been read past its header and payload start, so the record is opened
    // again from a fresh one.
    Result<RecordHeader> againHeader = RecordHeader::readNext(*again);
    PageRecordReader screenReader(allocator);
    // The third argument is the column count the screen expects. Being off by one is enough for a
    // refusal, and the error differs from the one for zero columns.
    EXPECT_EQ(screenReader.open(*again, *againHeader, static_cast<uint16_t>(claims.header.cols + 1)),
              Status(CoreError::invalidPageDimensions));
}

TEST(PageRecordReader, ADestinationOfAnotherCapacityIsRefused) {
    PayloadBuilder b;
    const Bytes record = b.record();
    InputOver input(record, false);
    Result<RecordHeader> header = RecordHeader::readNext(*input);
    PageRecordReader reader(heapAllocator());
    ASSERT_TRUE(reader.open(*input, *header).ok());
    // Starts from the accepted capacity and changes one field, so the refusal can come from
    // nothing else.
    PageCapacity other = reader.capacity();
    other.hyperlink_cells += 16;  // only the derived field differs
    TestPage page(other);
    EXPECT_EQ(reader.decodeInto(*page), Status(CoreError::invalidDestinationCapacity));
}

// One row of a case table. build edits a default builder, expected is the status of the whole
// decode, and check looks at the page only when decoding succeeded; it may be null, as in the
// cases that expect an error.
struct DecodeCase {
    const char* name;
    std::function<void(PayloadBuilder&)> build;
    Status expected;
    std::function<void(Page&)> check;
};

// Runs each case twice, with the input whole and streamed, since both ways of reading must give
// the same status and the same repairs.
void runCases(const std::vector<DecodeCase>& cases) {
    for (const DecodeCase& c : cases) {
        for (bool streamed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (streamed ? " (streamed)" : ""));
            // Made anew for each run, because build changes it and a second pass over the same
            // builder would add its records twice.
            PayloadBuilder b;
            c.build(b);
            FailingAllocator allocator(heapAllocator());
            DecodedPage decoded = decodePage(b.record(), streamed, allocator);
            EXPECT_EQ(decoded.status, c.expected) << errorName(decoded.status.error());
            if (decoded.status.ok()) {
                EXPECT_EQ((**decoded.page).verifyIntegrity(), Status::success());
                if (c.check) c.check(**decoded.page);
            }
            // The page must go before the blocks are counted, or its own memory would show up as a
            // leak. After a refused decode the count shows that nothing was left behind.
            decoded.page.reset();
            EXPECT_EQ(allocator.liveBlocks(), 0u);
        }
    }
}

TEST(PageRecordReader, RowsAndCellsAreRepairedOrRefused) {
    runCases({
        {"count of cols + 1", [](PayloadBuilder& b) {
             // Flags 0, then the count 21 with its low byte first, on a page of 20 columns. All 21
             // cell bytes follow, so the count itself is the only fault.
             b.rows[0] = Bytes{std::byte{0}, std::byte{21}, std::byte{0}};
             b.rows[0].resize(3 + 21, std::byte{'a'});
         }, CoreError::invalidRowCellCount, nullptr},
        {"count of cols", [](PayloadBuilder& b) {
             b.rows[0] = Bytes{std::byte{0}, std::byte{20}, std::byte{0}};
             b.rows[0].resize(3 + 20, std::byte{'a'});
         }, Status::success(), [](Page& p) { EXPECT_EQ(p.cell(19, 0), Cell::text('a')); }},
        {"flags 0 and count 0 leave the row; prompt 3 is stored as 0", [](PayloadBuilder& b) {
             // 0x0F fills the four flag bits: both wrap flags and prompt kind 3. The wrap flags
             // survive while the unknown prompt kind falls back to none. Row 0 isn't touched by
             // this case and must end with no flags.
             b.row<uint8_t>(1, 0x0F, {'x'});
         }, Status::success(), [](Page& p) {
             EXPECT_TRUE(p.row(1).soft_wrapped());
             EXPECT_TRUE(p.row(1).continues_previous());
             EXPECT_EQ(p.row(1).prompt_kind(), PromptKind::none);
             EXPECT_EQ(p.row(0).raw & Row::flagsMask, 0u);
         }},
        {"narrow encodings", [](PayloadBuilder& b) {
             // One-byte and two-byte cells hold a bare code point, with no tag bits below it.
             // 0xD800 is a surrogate and becomes U+FFFD, while 0x2192 passes unchanged.
             b.row<uint8_t>(0, 0, {0xE9});
             b.row<uint16_t>(1, 1 << 4, {0xD800, 0x2192});
         }, Status::success(), [](Page& p) {
             EXPECT_EQ(p.cell(0, 0), Cell::text(0xE9));
             EXPECT_EQ(p.cell(0, 1), Cell::text(0xFFFD));
             EXPECT_EQ(p.cell(1, 1), Cell::text(0x2192));
         }},
        {"invalid code points in wide encodings", [](PayloadBuilder& b) {
             // Wider cells keep a two-bit tag below the code point, hence the shift. 0xDFFF is the
             // last surrogate and is replaced; 0x10EEEE is valid and stays, but its tag 1 is
             // cleared because no grapheme record backs it.
             b.row<uint32_t>(0, u32Row, {0xDFFF << 2, (0x10EEEE << 2) | 1, 0});
         }, Status::success(), [](Page& p) {
             EXPECT_EQ(p.cell(0, 0), Cell::text(0xFFFD));
             EXPECT_EQ(p.cell(1, 0), Cell::text(0x10EEEE));  // grapheme tag not carried
             // The record's row flags are zero, so this flag must have been worked out from the
             // decoded cells.
             EXPECT_TRUE(p.row(0).has_kitty_placeholder());
         }},
        {"trailing bytes", [](PayloadBuilder& b) { b.graphemes.push_back(std::byte{0}); },
         CoreError::payloadNotExhausted, nullptr},
    });
}

TEST(PageRecordReader, StylesAreRemappedAndBadOnesDropped) {
    const uint64_t style1 = uint64_t{1} << Cell::styleIdShift;
    runCases({
        {"a style with no record is the default style", [&](PayloadBuilder& b) {
             // The cell names style 1 but no such record exists: the text stays, and the dangling
             // id is reset so that the cell and row flags agree with the page's empty style set.
             b.row<uint32_t>(0, u32Row, {static_cast<uint32_t>(('a' << 2) | style1)});
         }, Status::success(), [](Page& p) {
             EXPECT_EQ(p.cell(0, 0), Cell::text('a'));
             EXPECT_FALSE(p.row(0).has_styles());
         }},
        {"colour kind 3 gives the default style", [&](PayloadBuilder& b) {
             StoredStyle::Bytes bad = italicStyle();
             // The first byte of an encoded style is a colour kind, and 3 isn't a valid one. The
             // style is dropped as a whole, italic included, and takes no place in the set.
             bad[0] = std::byte{3};
             b.style(1, bad);
             b.row<uint32_t>(0, u32Row, {static_cast<uint32_t>(('a' << 2) | style1)});
         }, Status::success(), [](Page& p) {
             EXPECT_EQ(p.cell(0, 0).style_id(), 0);
             EXPECT_EQ(p.styles.liveCount, 0u);
         }},
        {"the first record of an id wins; id 0 is skipped", [&](PayloadBuilder& b) {
             // Id 0 stands for the default style, so a record may not redefine it.
             b.style(0, italicStyle());
             b.style(5, italicStyle());
             StoredStyle::Bytes bold{};
             bold[12] = std::byte{1};
             b.style(5, bold);
             b.row<uint64_t>(0, u64Row, {('a' << 2) | (uint64_t{5} << Cell::styleIdShift),
                                         ('b' << 2) | (uint64_t{5} << Cell::styleIdShift)});
         }, Status::success(), [](Page& p) {
             // Ids in the page are given out afresh and need not equal the record's 5, so the
             // style is looked up through the cell.
             const uint16_t id = p.cell(0, 0).style_id();
             ASSERT_NE(id, 0);
             EXPECT_TRUE(p.style(id).has(Style::italic));
             EXPECT_EQ(p.styles.refCount(p.memory, id), 2u);
             // Three style records were written, but only one entered the set; its two references
             // are the two cells of the row.
             EXPECT_EQ(p.styles.liveCount, 1u);
         }},
        {"a style no cell uses ends unreferenced", [&](PayloadBuilder& b) { b.style(9, italicStyle()); },
         Status::success(), [](Page& p) { EXPECT_EQ(p.styles.liveCount, 0u); }},
    });
}

TEST(PageRecordReader, HyperlinksAreRemappedAndBadOnesDropped) {
    const uint64_t linked = uint64_t{1} << Cell::hasHyperlinkShift;
    // The link id sits in the top 16 bits of a cell, next to a separate flag bit that says it is
    // there. Only eight-byte cells have room for it, hence u64Row in these cases.
    auto cellWithLink = [&](uint16_t id) { return ('a' << 2) | linked | (uint64_t{id} << 48); };
    runCases({
        {"kind 0", [](PayloadBuilder& b) { b.hyperlink(1, 0, "", "x"); }, CoreError::invalidKind, nullptr},
        {"kind 3", [](PayloadBuilder& b) { b.hyperlink(1, 3, "", "x"); }, CoreError::invalidKind, nullptr},
        {"implicit and explicit", [&](PayloadBuilder& b) {
             // Kind 1 carries a number as its id, here 42, and kind 2 a string. Cells are linked
             // by the record id, the first argument.
             b.hyperlink(1, 1, "", "https://a", 42);
             b.hyperlink(2, 2, "id", "https://b");
             b.row<uint64_t>(0, u64Row, {cellWithLink(1), cellWithLink(2), cellWithLink(2)});
         }, Status::success(), [](Page& p) {
             const StoredHyperlink& a = p.hyperlink(*p.hyperlinkOf(p.cell(0, 0)));
             EXPECT_EQ(p.uri(a), "https://a");
             EXPECT_EQ(a.implicitId, 42u);
             const uint16_t b = *p.hyperlinkOf(p.cell(1, 0));
             EXPECT_EQ(p.explicitId(p.hyperlink(b)), "id");
             EXPECT_EQ(p.hyperlinkSet.refCount(p.memory, b), 2u);
             EXPECT_TRUE(p.row(0).has_hyperlinks());
         }},
        {"an empty explicit id drops the link and decoding goes on", [&](PayloadBuilder& b) {
             b.hyperlink(1, 2, "", "https://dropped");
             b.hyperlink(2, 1, "", "https://kept", 7);
             b.row<uint64_t>(0, u64Row, {cellWithLink(1), cellWithLink(2)});
         }, Status::success(), [](Page& p) {
             // Both must change: the map entry is absent and the cell's flag is cleared. A flag
             // without an entry would send later lookups nowhere.
             EXPECT_FALSE(p.hyperlinkOf(p.cell(0, 0)));
             EXPECT_FALSE(p.cell(0, 0).has_hyperlink());
             EXPECT_EQ(p.uri(p.hyperlink(*p.hyperlinkOf(p.cell(1, 0)))), "https://kept");
         }},
        {"id 0 and a repeated id are consumed without a link", [&](PayloadBuilder& b) {
             b.hyperlink(0, 1, "", "https://zero", 1);
             b.hyperlink(3, 1, "", "https://first", 2);
             b.hyperlink(3, 1, "", "https://second", 3);
             b.row<uint64_t>(0, u64Row, {cellWithLink(3)});
         }, Status::success(), [](Page& p) {
             EXPECT_EQ(p.uri(p.hyperlink(*p.hyperlinkOf(p.cell(0, 0)))), "https://first");
             EXPECT_EQ(p.hyperlinkSet.liveCount, 1u);
         }},
        {"an empty URI drops the link", [&](PayloadBuilder& b) {
             b.hyperlink(1, 1, "", "", 1);
             b.row<uint64_t>(0, u64Row, {cellWithLink(1)});
         }, Status::success(), [](Page& p) { EXPECT_FALSE(p.cell(0, 0).has_hyperlink()); }},
        {"strings beyond the string storage are skipped", [&](PayloadBuilder& b) {
             b.header.stringBytes = 32;
             b.hyperlink(1, 2, std::string(3000, 'i'), "https://x");
             b.hyperlink(2, 2, "id", std::string(3000, 'u'));
             b.hyperlink(3, 1, "", "https://fits", 9);
             b.row<uint64_t>(0, u64Row, {cellWithLink(1), cellWithLink(2), cellWithLink(3)});
         }, Status::success(), [](Page& p) {
             EXPECT_FALSE(p.cell(0, 0).has_hyperlink());
             EXPECT_FALSE(p.cell(1, 0).has_hyperlink());
             EXPECT_TRUE(p.cell(2, 0).has_hyperlink());
         }},
        {"a declared length beyond the record fails before allocating", [&](PayloadBuilder& b) {
             // Spells out one link record: id 1, kind 1, numeric id 1, then a URI length of nearly
             // 4 GiB with no such bytes behind it. The length has to be checked against what is
             // left of the record.
             b.header.hyperlinkRecords = 1;
             appendLe(b.body, uint16_t{1});
             b.body.push_back(std::byte{1});
             appendLe(b.body, uint32_t{1});
             appendLe(b.body, uint32_t{0xFFFFFFF0});
         }, CoreError::endOfStream, nullptr},
        {"no room in the hyperlink map", [&](PayloadBuilder& b) {
             b.header.hyperlinkBytes = 144;  // 48 cells: a 64-slot map that takes 51
             b.hyperlink(1, 1, "", "https://a", 1);
             // Three full rows make 60 linked cells, more than the 51 the map takes. Each row is
             // an encoding byte, a two-byte count and twenty eight-byte cells, 163 bytes in all.
             for (uint16_t y = 0; y < 3; ++y) {
                 b.rows[y].clear();
                 b.rows[y].push_back(std::byte{u64Row});
                 appendLe(b.rows[y], uint16_t{20});
                 for (int x = 0; x < 20; ++x) appendLe(b.rows[y], cellWithLink(1));
             }
         }, Status::success(), [](Page& p) {
             size_t linkedCells = 0;
             for (uint16_t y = 0; y < 3; ++y)
                 for (uint16_t x = 0; x < 20; ++x) linkedCells += p.cell(x, y).has_hyperlink();
             // Some cells keep their link and the rest lose only the link, without failing the
             // decode.
             EXPECT_GT(linkedCells, 0u);
             EXPECT_LT(linkedCells, 60u);
             // A cell that found no room in the map must not leave a reference behind, so the
             // count equals the cells still linked.
             EXPECT_EQ(p.hyperlinkSet.refCount(p.memory, 1), linkedCells);
         }},
    });
}

TEST(PageRecordReader, MisplacedSpacerCellsLoseTheirWidth) {
    // A wide cell is valid only with a spacer tail right after it, and a tail only right after a
    // wide cell. The cases below break one side of that pair or the other.
    const uint64_t a = 'a' << 2, wide = (0x4E2D << 2) | wideKind(WidthKind::wide);
    const uint64_t tail = wideKind(WidthKind::spacerTail), head = wideKind(WidthKind::spacerHead);
    auto kinds = [](Page& p, uint16_t y, uint16_t n) {
        std::vector<WidthKind> out;
        for (uint16_t x = 0; x < n; ++x) out.push_back(p.cell(x, y).width_kind());
        return out;
    };
    using W = WidthKind;
    runCases({
        {"spacer tail in column 0, wide before a narrow cell", [&](PayloadBuilder& b) {
             // The tail in column 0 follows nothing and the wide cell in column 1 is followed by
             // 'a', so both turn narrow. Columns 3 and 4 form a proper pair and stay.
             b.row<uint64_t>(0, u64Row, {tail, wide, a, wide, tail});
         }, Status::success(), [&](Page& p) {
             EXPECT_EQ(kinds(p, 0, 5), (std::vector<W>{W::narrow, W::narrow, W::narrow, W::wide, W::spacerTail}));
         }},
        {"wide in the last column and as the last stored cell", [&](PayloadBuilder& b) {
             std::vector<uint64_t> full(20, a);
             // Column 19 is the last of 20, so there is no column left for the tail.
             full[19] = wide;
             b.rows[0].clear();
             b.rows[0].push_back(std::byte{u64Row});
             appendLe(b.rows[0], uint16_t{20});
             for (uint64_t c : full) appendLe(b.rows[0], c);
             // Only two cells are stored. Column 2 exists but is empty, which doesn't count as a
             // tail.
             b.row<uint64_t>(1, u64Row, {a, wide});
         }, Status::success(), [&](Page& p) {
             EXPECT_EQ(p.cell(19, 0).width_kind(), W::narrow);
             EXPECT_EQ(p.cell(1, 1).width_kind(), W::narrow);
         }},
        {"spacer heads stay only at the end of a wrapped row", [&](PayloadBuilder& b) {
             std::vector<uint64_t> full(20, a);
             full[19] = head;
             full[5] = head;
             for (uint16_t y = 0; y < 2; ++y) {
                 b.rows[y].clear();
                 // Bit 0 marks row 0 as wrapped; row 1 holds the same cells without it. Of the
                 // four spacer heads only the one in column 19 of row 0 may stay.
                 b.rows[y].push_back(std::byte{static_cast<uint8_t>(u64Row | (y == 0 ? 1 : 0))});
                 appendLe(b.rows[y], uint16_t{20});
                 for (uint64_t c : full) appendLe(b.rows[y], c);
             }
         }, Status::success(), [&](Page& p) {
             EXPECT_EQ(p.cell(19, 0).width_kind(), W::spacerHead);
             EXPECT_EQ(p.cell(5, 0).width_kind(), W::narrow);
             EXPECT_EQ(p.cell(19, 1).width_kind(), W::narrow);
         }},
        {"a one-column page keeps a spacer head on a wrapped row", [&](PayloadBuilder& b) {
             // With one column, column 0 is also the last. A head is therefore allowed on the
             // wrapped row 0 but not on row 1, and the wide cell on row 2 has no room for a tail.
             b.header.cols = 1;
             b.row<uint64_t>(0, u64Row | 1, {head});
             b.row<uint64_t>(1, u64Row, {head});
             b.row<uint64_t>(2, u64Row, {wide});
         }, Status::success(), [&](Page& p) {
             EXPECT_EQ(p.cell(0, 0).width_kind(), W::spacerHead);
             EXPECT_EQ(p.cell(0, 1).width_kind(), W::narrow);
             EXPECT_EQ(p.cell(0, 2).width_kind(), W::narrow);
         }},
    });
}

TEST(PageRecordReader, GraphemeRecordsForUnsuitableCellsAreSkipped) {
    runCases({
        {"misplaced records", [](PayloadBuilder& b) {
             b.row<uint8_t>(0, 0, {'e', 0, 'z'});
             b.grapheme(0, 20, {0x301});      // column cols
             b.grapheme(3, 0, {0x301});       // row rows
             b.grapheme(0, 1, {0x301});       // a cell whose code point is 0
             b.grapheme(0, 5, {0x301});       // an empty cell
             // Bad code points are dropped one by one, not with their record: 0, a surrogate and a
             // value above 0x10FFFF go, and 0x301 and 0x302 remain in order.
             b.grapheme(0, 0, {0, 0x301, 0xD800, 0x110000, 0x302});
             b.grapheme(0, 0, {0x303});       // a second record for the cell
         }, Status::success(), [](Page& p) {
             const auto g = p.grapheme(p.cell(0, 0));
             EXPECT_EQ(std::vector<uint32_t>(g.begin(), g.end()), (std::vector<uint32_t>{0x301, 0x302}));
             // Of the six records only one made an entry; the repeated record neither replaced it
             // nor added 0x303 to it.
             EXPECT_EQ(p.graphemeMap.liveCount(p.memory), 1u);
             EXPECT_TRUE(p.row(0).has_graphemes());
         }},
        {"a full grapheme storage drops whole clusters", [](PayloadBuilder& b) {
             b.header.graphemeBytes = 1024;  // 64 chunks of four code points
             b.row<uint8_t>(0, 0, {'a', 'b', 'c', 'd', 'e'});
             for (uint16_t x = 0; x < 5; ++x) {
                 // The records are appended to the payload directly, so the count has to be raised
                 // by hand. Each is a row, a column, a length and then the code points.
                 b.graphemeCount += 1;
                 appendLe(b.graphemes, uint16_t{0});
                 appendLe(b.graphemes, x);
                 appendLe(b.graphemes, uint16_t{64});
                 for (uint32_t i = 0; i < 64; ++i) appendLe(b.graphemes, 0x300 + i);
             }
         }, Status::success(), [](Page& p) {
             size_t whole = 0;
             for (uint16_t x = 0; x < 5; ++x) {
                 const size_t n = p.grapheme(p.cell(x, 0)).size();
                 // A cluster is stored whole or not at all; a size between 0 and 64 would mean
                 // that a partly written one was kept.
                 EXPECT_TRUE(n == 0 || n == 64) << x << ": " << n;
                 whole += n == 64;
             }
             EXPECT_GT(whole, 0u);
             // Each cluster needs 64 / 4 = 16 chunks, so five need 80 while there are 64: at most
             // four can fit.
             EXPECT_LT(whole, 5u);
         }},
    });
}

}  // namespace
}  // namespace zaririrovi
